// A reflection's row of the results. The position, the two instrument
// factors and the intensity are computed by the very operations that gave the
// peaks their values, and their uncertainties are propagated numerically:
// through the expression nodes that enter them, and through the values (d,
// 2θ, scale, F²) whose uncertainties are known by then.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

#include "crystal/ReflectionHKL.h"
#include "crystal/ReflectionHKLUser.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/Constants.h"
#include "language/CarrierExperimental.h"
#include "language/IPools.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "language/nodes/NodeMethods.h"
#include "language/results/GetterResultsObjects.h"
#include "language/results/ResultsReflection.h"
#include "profiles/MicrostrainFourier.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethods.h"
#include "profiles/SizeDistribution.h"
#include "profiles/VoigtianSize.h"
#include "profiles/VoigtianStrain.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Math::DiffractionMethods;
using Math::Nodes::Node;
using Math::Nodes::NodeMethods;
using Plinthos::Numbers::NumberESD;
using Profiles::ProfileInfo;
using Profiles::ProfileMethods;

using Plinthos::NaN;
// Intensity below which GetResults writes no row.
constexpr double Tiny = 1e-12;

// A value with the record's text kept (a new record has none).
void Write(NumberESD& field, const char* format, double value, double esd)
{
    // A null format clears the one left by an earlier calculation, since records can be filled
    // again.
    if (format != nullptr)
        field.Format = format;
    else
        field.Format.reset();
    field.Value = value;
    field.ESD = esd;
    field.HasValue = true;
}

// The uncertainty a value v with uncertainty σ gives g, by the central
// difference at ±1e-4 of v.
double Term(const std::function<double(double)>& g, double v, double sigma)
{
    // The step is proportional to v, so v must not be zero. The result keeps the sign of the
    // slope, which is lost when Combine squares it.
    const double h = 0.0001 * v;
    const double slope = (g(v + h) - g(v - h)) / (2.0 * h);
    return slope * sigma;
}

// Adds independent contributions in quadrature: a node part of 3 and one term of 4 give 5. A
// single NaN term makes the whole result NaN, so callers must replace unknown uncertainties that
// should not count.
double Combine(double nodes, std::initializer_list<double> terms)
{
    double sum = nodes * nodes;
    for (double t : terms) sum += t * t;
    return std::sqrt(sum);
}

// Lets a row be rewritten without losing the uncertainty the caller stored in it; `none` is used
// when the field holds no value yet.
double EsdOf(const NumberESD& number, double none) { return number.HasValue ? number.ESD : none; }

// The profile carrier the figures of the row come from: the first peak's, else the reflection's own.
const CarrierProfile* RowCarrier(const ReflectionXI& reflection)
{
    // Without peaks there is no carrier at all, even if the reflection has one of its own.
    // GetResultsMicrostructure relies on this null to turn to the sub-reflections.
    if (reflection.Peaks().empty()) return nullptr;
    if (const CarrierProfile* own = reflection.Peaks().front()->get_CarrierProfile()) return own;
    return reflection.get_CarrierProfile();
}

// An absent list counts as empty.
std::size_t Count(const CarrierProfile::InfoSlot& list)
{
    return list ? list->size() : 0;
}

// Height, area, FWHM and β of a combined profile where its terms left them
// missing, from its real-space samples or else from its transform.
void CalculeNumericProfileGeometryResult(ProfileInfo& info, const CarrierExperimental& experimental,
                                         const CarrierProfile& carrier)
{
    // Fills in figures that are NaN or zero and keeps those the terms supplied. The order matters:
    // the width search needs the height, and β needs both area and height.
    const std::span<const std::complex<double>> ft = info.YFT.span();
    if (experimental.Radiations.empty()) return;
    std::vector<double> whole;
    const std::span<const double> y = info.WholeY(whole);
    const double lambda = experimental.Radiations.front()->Values[0];
    // Turns a width in s into degrees 2θ, λ·180/(π·cos θ), with info.X as 2θ in degrees. For λ =
    // 1.54 and X = 60 the factor is about 101.9, so a width of 0.001 becomes 0.102 degrees.
    const double toDegrees = lambda * 180.0 / (std::numbers::pi * std::cos(info.X / 2.0 * Plinthos::DegToRad));
    if (std::isnan(info.Height) || info.Height == 0.0) {
        if (!y.empty()) {
            // The middle sample stands for the peak's centre: index 2 of 5 samples.
            info.Height = y[(y.size() - 1) / 2];
        } else if (!ft.empty()) {
            const std::size_t n = ft.size();
            double h = ft[0].real();
            // The samples run from the centre upwards and wrap round, the negative side being at
            // the end. The climb goes outwards from sample 0 while the values rise, then does the
            // same from the last sample backwards. With n = 8 it can visit 1 to 3, then 7 down to
            // 5, and it stops at the first sample that is not higher.
            for (std::size_t i = 1; i < n / 2 && ft[i].real() > h; ++i) h = ft[i].real();
            for (std::size_t i = n - 1; i > n / 2 && ft[i].real() > h; --i) h = ft[i].real();
            info.Height = h;
        } else {
            return;
        }
    }
    if (y.empty() && ft.empty()) return;
    // With exactly one term in Infos the overloads that take the record itself are used; otherwise
    // the combined samples are integrated over the offset grid.
    const bool singleNumeric = Count(carrier.Infos) == 1;
    const std::vector<double>& grid = experimental.OffsetGrid;
    const double step = !experimental.CarrierToCalcule.Steps.empty() ? experimental.CarrierToCalcule.Steps.front() : NaN;
    if (std::isnan(info.Area) || info.Area == 0.0) {
        if (y.empty())
            info.Area = ProfileMethods::CalculeNumericArea(ft, experimental.SGrid) * toDegrees;
        else if (singleNumeric)
            info.Area = ProfileMethods::CalculeNumericArea(experimental, info);
        else
            info.Area = ProfileMethods::CalculeNumericArea(y, grid, step);
    }
    if (std::isnan(info.Fwhm) || info.Fwhm == 0.0 || std::isinf(info.Fwhm)) {
        if (y.empty()) {
            // A maximum away from sample 0, or an imaginary part there, tells the width search
            // that the profile is not centred at zero.
            const bool shifted = info.Height != ft[0].real() || ft[0].imag() != 0.0;
            info.Fwhm = ProfileMethods::CalculeNumericFwhm(ft, experimental.SGrid, shifted, info.Height) * toDegrees;
        } else if (singleNumeric) {
            info.Fwhm = ProfileMethods::CalculeNumericFwhm(info, experimental);
        } else {
            info.Fwhm = ProfileMethods::CalculeNumericFwhm(y, grid, info.Height);
        }
    }
    // Integral breadth, the width of a rectangle with the same area and height. It comes last
    // because it uses the values completed above.
    if (std::isnan(info.Beta) || info.Beta == 0.0) info.Beta = info.Area / info.Height;
}

// The s grid as 2θ offsets at the peak of the carrier.
Results::PeakOffsets CalculeXCFTResult(const CarrierExperimental& experimental, const CarrierProfile* carrier,
                                       const std::shared_ptr<const std::vector<double>>& s)
{
    // An empty result is returned when the s grid, the carrier or the radiation is lacking, as the
    // conversion needs all three.
    if (!s || carrier == nullptr || experimental.Radiations.empty()) return {};
    const double lambda = experimental.Radiations.front()->Values[0];
    const double cosTheta = std::cos(carrier->XPeak / 2.0 * Plinthos::DegToRad);
    return Results::PeakOffsets(s, lambda, cosTheta);
}

// Writes the profile figures and the peak's height in the pattern. The uncertainty of Y is still
// unknown here; GetResults sets it once that of the intensity exists.
void GetResultsProfiles(const ReflectionXI& reflection, Results::ResultsReflection& record,
                        const CarrierExperimental& experimental, double intensity,
                        const ReflectionXI::ResultGrids& grids)
{
    const CarrierProfile* carrier = RowCarrier(reflection);
    if (carrier == nullptr || !carrier->Info) return;
    // This refers to the carrier's own record, so figures completed below stay there and
    // GetResults later reads the same height and area.
    ProfileInfo& info = *carrier->Info;
    const auto& lines = experimental.Radiations;
    // A wavelength already in the record is kept. Otherwise it is that of the carrier's radiation
    // line, with the index checked against the list first.
    if ((record.Lambda == 0.0 || std::isnan(record.Lambda)) && !lines.empty()) {
        const std::int32_t line = carrier->RadiationIndex;
        if (line >= 0 && static_cast<std::size_t>(line) < lines.size()) record.Lambda = lines[line]->Values[0];
    }
    if (!lines.empty()) {
        // Offsets and grid are filled in if the record lacks them, so a record used again keeps
        // those it has.
        if (!record.XCFT.has_value()) record.XCFT = CalculeXCFTResult(experimental, carrier, grids.S);
        if (!record.FTGrid) record.FTGrid = grids.Fourier;
        const std::size_t n = experimental.SGrid.size();
        if (n >= 2) {
            const double xMax = experimental.CarrierToCalcule.XMax.X * Plinthos::DegToRad;
            // Index n/2 − 1 is the last sample of the positive half of the s grid, the largest s.
            // It is converted to degrees 2θ at the angle of XMax, and needs the wavelength set
            // above.
            record.XCFTMax = experimental.SGrid[n / 2 - 1] * record.Lambda * 180.0 /
                             (std::numbers::pi * std::cos(xMax / 2.0));
        }
    }
    // The completion counts the terms of the reflection's own set first.
    if (Count(carrier->Infos) > 1 || Count(carrier->InfosFT) > 0)
        CalculeNumericProfileGeometryResult(
            info, experimental, reflection.get_CarrierProfile() ? *reflection.get_CarrierProfile() : *carrier);
    record.Profile.FWHM = NumberESD::Plain(info.Fwhm, NaN, "F4");
    record.Profile.Area = NumberESD::Plain(info.Area, NaN, "F4");
    record.Profile.Beta = NumberESD::Plain(info.Beta, NaN, "F4");
    record.Y.Text = std::string();
    // Height over area is the peak value of a profile of unit area, so the product is the peak's
    // height for this intensity. With intensity 1000, height 4 and area 0.25 it is 16000.
    Write(record.Y, "G6", intensity * info.Height / info.Area, NaN);
}

// The records among the lists whose term is of one of the classes; the first
// list's records first.
template <class... Terms>
std::vector<const ProfileInfo*> RecordsOf(std::initializer_list<const CarrierProfile::InfoSlot*> lists)
{
    // The pointers refer to records owned by the carrier and must not outlive it. A record without
    // a term is passed over.
    std::vector<const ProfileInfo*> found;
    for (const auto* list : lists) {
        if (!*list) continue;
        for (const auto& info : **list)
            if (info && info->Profile && (dynamic_cast<const Terms*>(info->Profile.get()) || ...))
                found.push_back(info.get());
    }
    return found;
}

void GetResultsMicrostructure(const ReflectionXI& reflection, Results::ResultsReflection& record)
{
    const CarrierProfile* carrier = RowCarrier(reflection);
    // A split reflection may have no profile carrier of its own, so its first sub-reflection
    // stands in for the family.
    if (carrier == nullptr && reflection.get_SubReflections() != nullptr && !reflection.get_SubReflections()->empty())
        carrier = RowCarrier(*reflection.get_SubReflections()->front());
    if (carrier == nullptr) return;

    const auto sizes = RecordsOf<Profiles::SizeDistribution, Profiles::VoigtianSize>(
        {&carrier->Read().InfosSize, &carrier->InfosFT});
    // Size is reported when exactly one term describes it. With none or several there is no single
    // value to give, and the record's fields are left as they were.
    if (sizes.size() == 1) {
        const ProfileInfo* info = sizes.front();
        std::pair<double, double> size{NaN, NaN}, apparent{NaN, NaN};
        if (const auto* voigt = dynamic_cast<const Profiles::VoigtianSize*>(info->Profile.get())) {
            size = voigt->GetSize(info);
            apparent = voigt->GetApparentSize(info);
        } else {
            // The cast needs no check because RecordsOf let through just the two classes named
            // above. The apparent size stays NaN on this path.
            size = static_cast<const Profiles::SizeDistribution&>(*info->Profile).GetSize();
        }
        record.AppSize = NumberESD::Plain(apparent.first, apparent.second, "G4");
        record.Size = NumberESD::Plain(size.first, size.second, "G4");
    }
    const auto strains = RecordsOf<Profiles::MicrostrainWUAH, Profiles::VoigtianStrain, Profiles::MicrostrainPAH>(
        {&carrier->Read().InfosStrain, &carrier->InfosFT});
    // The same rule as for sizes. The two microstrain classes that are not Voigtian are counted
    // too, but give NaN for both figures.
    if (strains.size() == 1) {
        const ProfileInfo* info = strains.front();
        std::pair<double, double> rms{NaN, NaN}, max{NaN, NaN};
        if (const auto* voigt = dynamic_cast<const Profiles::VoigtianStrain*>(info->Profile.get())) {
            rms = voigt->GetStrainRMS(info);
            max = voigt->GetStrainMax(info);
        }
        record.StrainRMS = NumberESD::Plain(rms.first, rms.second, "G4");
        record.StrainMax = NumberESD::Plain(max.first, max.second, "G4");
    }
}

}  // namespace

namespace {

// An empty grid becomes null, which is how GetResultsProfiles and CalculeXCFTResult recognise that
// there is none.
std::shared_ptr<const std::vector<double>> SharedCopy(const std::vector<double>& grid)
{
    return grid.empty() ? nullptr : std::make_shared<const std::vector<double>>(grid);
}

}  // namespace

// Copies both grids, so rows can go on referring to them after the experimental has changed or
// gone. Making this once per table avoids a copy for each row.
ReflectionXI::ResultGrids::ResultGrids(const CarrierExperimental& experimental)
    : S(SharedCopy(experimental.SGrid)), Fourier(SharedCopy(experimental.FourierGrid))
{
}

// The order of the steps follows the uncertainties: that of d enters the one of 2θ, which enters
// both instrument factors, and these steps come before the intensity. A cancellation between them
// leaves the row partly filled.
void ReflectionXI::GetResults(Results::ResultsReflection& record, const CarrierExperimental& experimental,
                              [[maybe_unused]] const CarrierPhase* phase, double scale, double scaleEsd,
                              const ResultGrids* grids)
{
    if (IsCancelled() || peaks_.empty()) return;
    // Position and intensity are read from the first peak, so the peaks must have been calculated
    // with the same scale that is passed in here.
    const double twoTheta = peaks_.front()->get_Position();
    const double intensity = peaks_.front()->get_Intensity();
    if (intensity < Tiny) return;
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    const bool hasLine = !experimental.Radiations.empty();
    const double lambda = hasLine ? experimental.Radiations.front()->Values[0] : NaN;

    if (!reflectionHKL_) {
        record.H.reset();
        record.K.reset();
        record.L.reset();
        // A spacing of zero means that there is none, and the field is emptied.
        if (d_ == 0.0)
            record.D = NumberESD{};
        else
            Write(record.D, "F4", d_, NaN);
    } else {
        const HKLTriple& hkl = reflectionHKL_->HKL();
        record.H = hkl[0];
        record.K = hkl[1];
        record.L = hkl[2];
        // The argument reads the old uncertainty before Write replaces it, which keeps the one the
        // caller stored.
        Write(record.D, "F4", d_, EsdOf(record.D, NaN));
        // Exactly 1 is taken as no structure factor and leaves the field empty. The same test on
        // F2 below also makes its uncertainty count as 0 in the intensity.
        if (reflectionHKL_->FResults == 1.0)
            record.F = NumberESD{};
        else
            Write(record.F, "F2", reflectionHKL_->FResults, NaN);
        if (reflectionHKL_->F2 == 1.0)
            record.F2 = NumberESD{};
        else
            Write(record.F2, "F2", reflectionHKL_->F2, EsdOf(record.F2, NaN));
        record.Equivalents.clear();
        if (reflectionHKL_->Equivalents) {
            // Sorted on a copy, because the cell reflection is shared and may only be read. From
            // (0 1 0) and (1 0 0) the record gets (1 0 0), (0 1 0), (-1 0 0), (0 -1 0): the family
            // in descending order, then its opposites.
            std::vector<HKLTriple> family(*reflectionHKL_->Equivalents);
            std::sort(family.begin(), family.end(), std::greater<>());
            record.Equivalents = family;
            for (const HKLTriple& t : family) record.Equivalents.push_back({-t[0], -t[1], -t[2]});
        }
    }

    GetResultsProfiles(*this, record, experimental, intensity,
                       grids != nullptr ? *grids : ResultGrids(experimental));
    GetResultsMicrostructure(*this, record);

    // Position. The reflection's own expressions are not among its phase's
    // nodes: their uncertainties are brought up to date here.
    if (IsCancelled()) return;
    // The two are exclusive: a reflection written by hand has a position node and no link, while a
    // cell reflection may have a link but takes its position from d.
    Node* x0 = reflectionUser_ ? reflectionUser_->get_X0() : nullptr;
    const Crystallography::ReflectionHKLUser* link = reflectionUser_ ? nullptr : LinkObject();
    for (Node* own : {x0, nI(), link != nullptr ? link->Shift() : nullptr})
        if (own != nullptr) own->CalculeESD(data, &carrier_, nullptr);
    // Kept as a function of d so that Term can vary d. The shift is included, and is evaluated at
    // the carrier's XPEAK rather than at the varied position.
    const auto braggPosition = [&](double d) { return DiffractionMethods::Calcule2ThetaBragg(d, lambda) + CalculeShiftAll(experimental); };
    const std::function<double()> position = [&] {
        return x0 != nullptr ? Value(experimental, x0) + CalculeShiftAll(experimental) : braggPosition(d_);
    };
    // A copy of the coefficient list, since the other nodes are appended and the experimental's
    // list must not change.
    std::vector<Node*> positionNodes;
    if (experimental.nShiftTan) positionNodes = *experimental.nShiftTan;
    // A written position is a source of its own: a refined x0 moves the peak.
    positionNodes.insert(positionNodes.end(), {link != nullptr ? link->Shift() : nullptr, experimental.nZero,
                                               experimental.nDisplacement, experimental.nDispL, experimental.nDispV,
                                               experimental.nMuR, x0});
    double twoThetaEsd = NodeMethods::CalculeESD(position, data, &carrier_, nullptr, &positionNodes, nullptr);
    // Without a written position, d is a further source of uncertainty that no node carries, so
    // its term is added here.
    if (x0 == nullptr) twoThetaEsd = Combine(twoThetaEsd, {Term(braggPosition, d_, record.D.ESD)});
    // A record that already holds this very position keeps its text and uncertainty.
    if (!(record.TwoTheta.HasValue && record.TwoTheta.Value == twoTheta))
        Write(record.TwoTheta, "F4", twoTheta, twoThetaEsd);
    // Read back from the record rather than from twoThetaEsd, so that a kept uncertainty is also
    // the one used for the factors and the intensity.
    const double sigma2Theta = record.TwoTheta.ESD;

    // For a written position the dependence runs the other way: d follows from x0. This applies
    // when d has no uncertainty yet, and needs a wavelength.
    if (x0 != nullptr && d_ != 0.0 && (record.D.ESD == 0.0 || std::isnan(record.D.ESD)) && hasLine) {
        double dEsd = 0.0;
        const double sx = x0->get_ESD();
        if (sx != 0.0) {
            const double x = x0->GetValue(data, &carrier_, nullptr);
            const double d0 = DiffractionMethods::CalculeDBragg(x, lambda);
            const double d1 = DiffractionMethods::CalculeDBragg(1.0001 * x, lambda);
            // A forward difference with a step of 1e-4 of x. At x = 30 and λ = 1.54 Bragg's law
            // gives about 0.097 per degree, so an uncertainty of 0.01 degrees in x0 gives about
            // 0.00097 in d.
            dEsd = std::fabs((d1 - d0) / (0.0001 * x)) * sx;
        }
        Write(record.D, "F6", d_, dEsd);
    }

    // The two instrument factors: a function of 2θ each, with the uncertainty
    // its nodes give and that of 2θ.
    const auto factor = [&](const std::function<double(double)>& f, std::vector<Node*> nodes, const char* format) {
        // f is evaluated at the first peak's angle, as in calculeIPeaks, so the row shows the
        // factors that entered the intensity.
        const double value = f(twoTheta);
        const double nodesEsd =
            NodeMethods::CalculeESD([&] { return f(twoTheta); }, data, &carrier_, nullptr, &nodes, nullptr);
        return NumberESD::Plain(value, Combine(nodesEsd, {Term(f, twoTheta, sigma2Theta)}), format);
    };
    if (IsCancelled()) return;
    const auto absorption = [&](double x) { return CalculeAbsorption(experimental, x); };
    record.Absorption = factor(absorption,
                               {experimental.nAlpha, experimental.nMuT, experimental.nMuR, experimental.nAbsFunction},
                               nullptr);
    if (IsCancelled()) return;
    const auto polarization = [&](double x) { return CalculePolarization(experimental, x); };
    record.Polarization = factor(polarization, {experimental.nTwoThetaMono, experimental.nPK}, "F5");

    if (IsCancelled()) return;
    record.Multiplicity = Multiplicity();
    // The uncertainty of a cell reflection is the one the caller stored beforehand; without a cell
    // reflection it is 0.
    record.POrientation = NumberESD::Plain(poFactor, reflectionHKL_ ? record.POrientation.ESD : 0.0, "F4");

    // Intensity.
    const double F2 = reflectionHKL_ ? reflectionHKL_->F2 : 1.0;
    const double M = static_cast<double>(Multiplicity());
    Node* inten = nI();
    // Serves for the uncertainties: each argument can be varied while the others stay fixed. The
    // value reported is the peak's own intensity, not the result of this function.
    const auto I = [&](double x, double s, double f2) {
        double value = s * polarization(x) * absorption(x) * f2 * M * poFactor;
        if (inten != nullptr) value *= Value(experimental, inten);
        return value;
    };
    std::vector<Node*> intensityNodes{inten, experimental.nAlpha, experimental.nMuT, experimental.nMuR,
                                      experimental.nAbsFunction, experimental.nTwoThetaMono, experimental.nPK};
    const double iNodes = NodeMethods::CalculeESD([&] { return I(twoTheta, scale, F2); }, data, &carrier_, nullptr,
                                                  &intensityNodes, nullptr);
    // An unknown uncertainty of F2 counts as 0. Left as NaN it would make that of the whole
    // intensity NaN.
    double f2Esd = record.F2.HasValue ? record.F2.ESD : 0.0;
    if (std::isnan(f2Esd)) f2Esd = 0.0;
    // The angle, the scale and F2 are not among the nodes, so each has its own term, added in
    // quadrature as independent.
    const double iEsd = Combine(iNodes, {Term([&](double x) { return I(x, scale, F2); }, twoTheta, sigma2Theta),
                                         Term([&](double s) { return I(twoTheta, s, F2); }, scale, scaleEsd),
                                         Term([&](double f) { return I(twoTheta, scale, f); }, F2, f2Esd)});
    record.I = NumberESD::Plain(intensity, iEsd, "G6");
    // Replaces the NaN that GetResultsProfiles left, using the same ratio of height to area as for
    // the value of Y.
    if (const CarrierProfile* carrier = RowCarrier(*this); carrier != nullptr && carrier->Info)
        record.Y.ESD = iEsd * carrier->Info->Height / carrier->Info->Area;

    // The terms written under the reflection's own script object.
    if (const Profiles::ProfileList* terms = Profiles(); terms != nullptr && !terms->empty()) {
        // One entry per term, in the terms' order. Each is replaced by a fresh one, so nothing
        // from an earlier calculation remains, and a null term leaves its entry blank.
        record.Objects.resize(terms->size());
        for (std::size_t k = 0; k < terms->size(); ++k) {
            Results::ResultsObjectsGeneral fresh;
            fresh.set_Name(std::string());
            record.Objects[k] = std::move(fresh);
            if ((*terms)[k]) (*terms)[k]->GetResults(record.Objects[k], nullptr);
        }
    }
    record.User = reflectionUser_ != nullptr;
    // Relies on the link's shift having had its uncertainty calculated before the position step. A
    // reflection written by hand has no link here and leaves the field alone.
    if (link != nullptr && link->Shift() != nullptr)
        record.Shift = Results::GetterResultsObjects::GetNumberESD(link->Shift(), "G9", {data, &carrier_, nullptr});
}

}  // namespace Dovrakel::Objects::Diffraction
