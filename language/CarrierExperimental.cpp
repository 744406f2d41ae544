/*
 * Turns instrument nodes into plain numbers, finds the d range the data cover and orders the
 * radiation lines. Calcule evaluates the nodes and ends with GetdInterval, which takes the
 * wavelengths from Radiations, so the lines must hold their values before it runs.
 * ReorderRadiation is a separate step that also sets the data carrier's Lambda.
 */
#include "language/CarrierExperimental.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Objects::AllCarriers {
namespace {

using Plinthos::NaN;

// Ordering of doubles with NaN below every number and equal to NaN.
int Compare(double a, double b)
{
    // A plain < on values with NaN would break the strict weak ordering that std::stable_sort
    // requires; ranking NaN lowest puts a line of unknown intensity last.
    if (std::isnan(a)) return std::isnan(b) ? 0 : -1;
    if (std::isnan(b)) return 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

void CarrierExperimental::Calcule(const Math::CarrierReflection* reflection)
{
    // The value of an instrument node; a node that needs a peak is left to the
    // reflections, which evaluate it with their own context.
    const auto value = [&](Node* node) {
        if (!node || node->get_IsPeakDependent()) return NaN;
        return node->GetValue(&CarrierToCalcule, reflection, nullptr);
    };

    TwoThetaMono = value(nTwoThetaMono);
    Zero = value(nZero);

    if (!nShiftTan || nShiftTan->empty()) {
        ShiftTan.reset();
        nShiftTan.reset();
    } else {
        // The vector is replaced only when the number of coefficients changes; otherwise its
        // storage is reused.
        if (!ShiftTan || ShiftTan->size() != nShiftTan->size()) ShiftTan.emplace(nShiftTan->size());
        for (std::size_t i = 0; i < nShiftTan->size(); ++i) {
            Node* node = (*nShiftTan)[i];
            (*ShiftTan)[i] = node ? node->GetValue(&CarrierToCalcule, reflection, nullptr) : NaN;
        }
    }

    Displacement = value(nDisplacement);
    PK = value(nPK);
    Alpha = value(nAlpha);
    MuT = value(nMuT);

    MuR = value(nMuR);
    // A missing node or one that needs a peak leaves all three values NaN; the Sabine factors are
    // computed only from an evaluated MuR.
    if (nMuR && !nMuR->get_IsPeakDependent()) {
        MuRAL = Math::DiffractionMethods::SabineAL(MuR);
        MuRAB = Math::DiffractionMethods::SabineAB(MuR);
    } else {
        MuR = MuRAL = MuRAB = NaN;
    }

    DispL = value(nDispL);
    DispV = value(nDispV);
    AbsFunction = value(nAbsFunction);
    Cutoff = value(nCutoff);
    ProfileXMax = value(nProfileXMax);
    // Zero stands for no limit; NaN fails the comparison and stays NaN.
    if (ProfileXMax == 0.0) ProfileXMax = std::numeric_limits<double>::infinity();

    GetdInterval();
}

void CarrierExperimental::GetdInterval()
{
    const double xmin = CarrierToCalcule.XMin.X;
    const double xmax = CarrierToCalcule.XMax.X;
    if (std::isnan(xmin) || std::isnan(xmax)) return;
    std::vector<double> lambdas;
    lambdas.reserve(Radiations.size());
    for (const auto& line : Radiations) lambdas.push_back(line->Values[0]);
    std::tie(CarrierToCalcule.DMin, CarrierToCalcule.DMax) = DInterval(xmin, xmax, lambdas);
}

std::pair<double, double> CarrierExperimental::DInterval(double xmin, double xmax, std::span<const double> lambdas)
{
    double lambdaMin = std::numeric_limits<double>::max();
    double lambdaMax = -std::numeric_limits<double>::max();
    // Lines of 1.5406 and 1.5444 Å over 2θ from 20 to 120 degrees give d from about 0.889 to 4.447
    // Å. A NaN wavelength fails both comparisons and is passed over.
    for (const double lambda : lambdas) {
        if (lambda < lambdaMin) lambdaMin = lambda;
        if (lambda > lambdaMax) lambdaMax = lambda;
    }
    return {Math::DiffractionMethods::CalculeDBragg(xmax, lambdaMin),
            Math::DiffractionMethods::CalculeDBragg(xmin, lambdaMax)};
}

void CarrierExperimental::ReorderRadiation()
{
    if (Radiations.empty()) return;
    const double first = Radiations.front()->Values[1];
    const bool moreIntense = std::any_of(Radiations.begin() + 1, Radiations.end(),
                                         [first](const auto& line) { return line->Values[1] > first; });
    // Equal intensities leave the order as it stands. Intensities 0.5, 1, 0.5 do reorder: 1 comes
    // first, then the two of 0.5, shorter wavelength first.
    if (moreIntense) {
        std::vector<std::shared_ptr<CarrierRadiation>> ordered = Radiations;
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            const int byIntensity = Compare(a->Values[1], b->Values[1]);
            if (byIntensity != 0) return byIntensity > 0;
            return Compare(a->Values[0], b->Values[0]) < 0;
        });
        Radiations = std::move(ordered);
    }
    // Set even when no line moved, so that Lambda follows the first line's present wavelength.
    CarrierToCalcule.Lambda = Radiations.front()->Values[0];
}

}  // namespace Dovrakel::Objects::AllCarriers
