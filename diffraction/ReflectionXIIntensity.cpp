// A reflection's shift, its peaks' positions and intensities, and the two
// instrument factors of the intensity.
#include <cmath>
#include <stdexcept>

#include "crystal/ReflectionHKL.h"
#include "crystal/ReflectionHKLUser.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/CarrierExperimental.h"
#include "language/IPools.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Math::DiffractionMethods;

using Plinthos::NaN;

}  // namespace

// Reads the XPEAK already stored in the carrier, so that value must be set before this is called.
// A correction whose node is absent contributes zero.
double ReflectionXI::CalculeShiftAll(const CarrierExperimental& experimental) const
{
    const double x = carrier_.XPeak;
    // A reflection written by hand skips this term. For a cell reflection it comes from the script
    // object linked to it, if that has a shift.
    double hklShift = 0.0;
    if (!reflectionUser_)
        if (const Crystallography::ReflectionHKLUser* link = LinkObject(); link != nullptr && link->Shift() != nullptr)
            hklShift = Value(experimental, link->Shift());
    double polynomial = 0.0;
    if (experimental.nShiftTan) {
        // The coefficients are evaluated anew on each call, in list order, because their
        // expressions may read this reflection's hkl or XPEAK.
        std::vector<double> c;
        c.reserve(experimental.nShiftTan->size());
        for (Math::Nodes::Node* node : *experimental.nShiftTan) c.push_back(Value(experimental, node));
        polynomial = DiffractionMethods::ShiftPolynomialTan(c, x);
    }
    const double zero = experimental.nZero != nullptr ? Value(experimental, experimental.nZero) : 0.0;
    // The sample's displacement comes from the experimental's own value or,
    // failing that, from the capillary's; never both.
    double displacement = 0.0;
    if (experimental.nDisplacement != nullptr) {
        displacement = DiffractionMethods::Displacement(x, Value(experimental, experimental.nDisplacement));
    } else if (experimental.nDispL != nullptr) {
        const double V = experimental.nDispV != nullptr ? Value(experimental, experimental.nDispV) : 0.0;
        // The capillary form works in radians both ways, unlike the plain displacement above. At x
        // = 60 it receives 1.047, and a result of 0.0002 becomes 0.0115 degrees.
        displacement = DiffractionMethods::DisplacementCapillary(x * Plinthos::DegToRad,
                                                                 Value(experimental, experimental.nDispL), V) *
                       Plinthos::RadToDeg;
    }
    double absorption = 0.0;
    // The same µR node also feeds CalculeAbsorption, but under IsIntensityCorrect, so the shift
    // and the intensity correction are switched separately.
    if (experimental.nMuR != nullptr && experimental.IsShiftCorrect)
        absorption = DiffractionMethods::ShiftCapillaryMu(x, Value(experimental, experimental.nMuR));
    return ((hklShift + polynomial) + zero) + (displacement + absorption);
}

double ReflectionXI::CalculeXPeak(const CarrierExperimental& experimental, Math::Nodes::Node* x0, double shift) const
{
    // NaN is the request to compute the shift here. A caller that already has it passes it in and
    // saves evaluating all the correction nodes again.
    if (std::isnan(shift)) shift = CalculeShiftAll(experimental);
    return Value(experimental, x0) + shift;
}

double ReflectionXI::CalculePolarization(const CarrierExperimental& experimental, double twoTheta) const
{
    // Without a monochromator angle and without a polarization node the factor is exactly 1. If
    // one of the two is given, the other enters as 0.
    double twoThetaM = 0.0;
    if (experimental.nTwoThetaMono != nullptr)
        twoThetaM = Value(experimental, experimental.nTwoThetaMono);
    else if (experimental.nPK == nullptr)
        return 1.0;
    const double P = experimental.nPK != nullptr ? Value(experimental, experimental.nPK) : 0.0;
    return DiffractionMethods::LPFactor(twoTheta, twoThetaM, P);
}

double ReflectionXI::CalculeAbsorption(const CarrierExperimental& experimental, double twoTheta) const
{
    if (experimental.nAlpha == nullptr && experimental.nMuT == nullptr && experimental.nMuR == nullptr &&
        experimental.nAbsFunction == nullptr && !experimental.VariableSlit)
        return 1.0;
    // NaN marks a quantity that was not given. µR leaves AL and AB at NaN when its intensity
    // correction is off, even though the node exists.
    const double alpha = experimental.nAlpha != nullptr ? Value(experimental, experimental.nAlpha) : NaN;
    const double muT = experimental.nMuT != nullptr ? Value(experimental, experimental.nMuT) : NaN;
    double AL = NaN, AB = NaN;
    if (experimental.nMuR != nullptr && experimental.IsIntensityCorrect) {
        const double muR = Value(experimental, experimental.nMuR);
        AL = DiffractionMethods::SabineAL(muR);
        AB = DiffractionMethods::SabineAB(muR);
    }
    // The user's absorption function multiplies the geometric result, so its neutral value is 1
    // rather than NaN.
    const double g = experimental.nAbsFunction != nullptr ? Value(experimental, experimental.nAbsFunction) : 1.0;
    return DiffractionMethods::Absorption(experimental.VariableSlit, twoTheta, alpha, muT, AL, AB) * g;
}

void ReflectionXI::calculeIPeaks(double scale, const CarrierExperimental& experimental)
{
    // Cleared before the early return, so that a cancelled pass cannot leave the factors of an
    // earlier one marked as valid.
    factors_.Valid = false;
    if (IsCancelled() || peaks_.empty()) return;
    // The first peak must have its position by now. Both instrument factors are taken at its angle
    // and shared by the other radiation lines.
    const double twoTheta = peaks_.front()->get_Position();
    const double LP = CalculePolarization(experimental, twoTheta);
    const double A = CalculeAbsorption(experimental, twoTheta);
    const double F2 = reflectionUser_ || !reflectionHKL_ ? 1.0 : reflectionHKL_->F2;
    const double M = static_cast<double>(Multiplicity());
    double P = poFactor;
    if (Math::Nodes::Node* inten = nI()) P *= Value(experimental, inten);
    // The grouping must stay the same as in IntensityWith, or the two would differ in the last
    // digits. With scale 2, LP 3, A 0.5, F2 100, M 8 and P 1 this gives 3 · 800 = 2400.
    const double I0 = ((scale * LP) * A) * ((F2 * M) * P);
    peaks_.front()->set_Intensity(I0);
    factors_ = {LP, A, M, P, true};

    const std::string source = reflectionUser_ ? reflectionUser_->ObjectClass()
                               : reflectionHKL_ ? std::string("ReflectionHKL")
                                                : std::string("ReflectionXI");
    // An infinite intensity would spread through the whole pattern: it is
    // refused like a missing one, under its own code.
    if (std::isnan(I0) || I0 == HUGE_VAL) {
        // Nothing is written while the pools already count problems with variables.
        if (pools_->VariablesProblemCount() != 0) return;
        std::string detail = "Peak (at " + Plinthos::Numbers::Format(twoTheta, "F3") + ") don't have Intensity (" +
                             Plinthos::Numbers::Format(I0, "G5") + ") information";
        if (const auto hkl = HKL())
            detail += " [" + std::to_string((*hkl)[0]) + " " + std::to_string((*hkl)[1]) + " " +
                      std::to_string((*hkl)[2]) + "]";
        pools_->ErrorsWrite(Line(), std::isnan(I0) ? 4120 : 2240, source, detail);
        return;
    }
    // Minus infinity also ends here, as the test above matches positive infinity alone. During a
    // problem search the return is silent.
    if (I0 < 0.0) {
        if (!pools_->get_IsSearchingProblems()) pools_->ErrorsWrite(Line(), 2220, source, "Intensity cant be negative");
        return;
    }
    if (experimental.Radiations.empty() || IsPeakXI()) return;
    if (peaks_.size() != experimental.Radiations.size())
        throw std::logic_error("A reflection holds one peak per radiation line");
    // Values[1] acts as the weight of a line relative to the first. With weights 1 and 0.5 and I0
    // = 2400, the second peak gets 1200.
    const double first = experimental.Radiations.front()->Values[1];
    for (std::size_t i = 1; i < peaks_.size(); ++i)
        peaks_[i]->set_Intensity(experimental.Radiations[i]->Values[1] * I0 / first);
}

}  // namespace Dovrakel::Objects::Diffraction
