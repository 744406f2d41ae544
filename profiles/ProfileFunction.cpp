/*
 * Evaluates peak shapes that the user writes as expressions, either over 2θ or over the Fourier
 * variable. In the 2θ form the steps build on one ProfileInfo record: CalculeH stores the width,
 * CalculeIntensity uses it to store the peak height and the side heights, and the two profile
 * methods read these back through Shape. The area integrates samples that must already be in the
 * record. A missing expression or an unusable grid gives NaN instead of an error, while VerifyInfo
 * reports a bad width. The Fourier form has no width parameter and works out its value from L
 * alone.
 */
#include "profiles/ProfileFunction.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <span>

#include "language/CarrierExperimental.h"
#include "foundation/NumberFormat.h"
#include "language/CarrierAlias.h"
#include "language/objects/PropertyDecimal.h"
#include "profiles/ProfileMethods.h"
#include "profiles/Split.h"

namespace Dovrakel::Objects::Profiles {

namespace {

using Plinthos::NaN;

// The expression at a point: 2θ x, width holder `width` (or none), Fourier variable xl.
double Evaluate(Math::Nodes::Node* node, const CarrierExperimental& experimental, const CarrierReflection* reflection,
                const Math::CarrierAliasProfile* width, double x, double xl = NaN)
{
    if (node == nullptr) return NaN;
    Math::CarrierAlias point(width, x);
    point.XL = xl;
    return node->GetValue(&experimental.CarrierToCalcule, reflection, &point);
}

// Trapezoid area of the record's samples over the grid they were taken on.
double SampledArea(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    std::span<const double> x;
    if (info.YGrid == SampleGrid::NumericalConvolution) {
        x = experimental.OffsetGrid;
    } else if (info.YGrid == SampleGrid::Data) {
        const auto& grids = experimental.CarrierToCalcule.XGrids;
        const auto segment = static_cast<std::size_t>(info.IndexSegment);
        // A negative segment index turns into a huge unsigned value in the cast, so this one test
        // rejects both ends of the range.
        if (segment >= grids.size()) return NaN;
        x = grids[segment];
    } else {
        return NaN;
    }
    // With fewer samples than grid points, the samples belong to the start of the grid: 5 samples
    // on an 8-point grid use its first 5 points.
    if (info.Y.size() < x.size()) x = x.first(info.Y.size());
    if (x.size() < 2) return NaN;
    // A step of 0 means that no uniform step is known, and it is handed on as NaN.
    return ProfileMethods::CalculeNumericArea(info.Y, x, info.Step == 0 ? NaN : info.Step);
}

// The flags are positional. As the dependence table below uses them, the fifth stands for the
// width and the first for the point, so PeakQuantities is AllButWidth with the point removed as
// well.
constexpr DependenceMask AnyQuantity{true, true, true, true, true, true, true, true, true};
constexpr DependenceMask AllButWidth{true, true, true, true, false, true, true, true, true};
constexpr DependenceMask PeakQuantities{false, true, true, true, false, true, true, true, true};

}  // namespace

// ---- PROFILEFUNCTION ----

const SignatureTable* ProfileFunction::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal},
                                      std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* ProfileFunction::ParametersIdentifier() const
{
    static const IdentifierTable table{{"Function"}, {"Function", "FWHM"}};
    return &table;
}

const ParameterTable<BoundEntry>* ProfileFunction::ParameterMin() const
{
    // The rows follow the order of the signatures: the one-parameter form has no width to bound,
    // hence the empty first row.
    static const ParameterTable<BoundEntry> table{std::nullopt, std::vector<BoundEntry>{{0.0, FwhmIndex, false}}};
    return &table;
}

const ParameterTable<DependenceEntry>* ProfileFunction::ParameterDependences() const
{
    // Without an explicit width the shape cannot read FWHM; the width itself
    // reads neither the point nor a width.
    static const ParameterTable<DependenceEntry> table{
        std::vector<DependenceEntry>{{AllButWidth, FunctionIndex}},
        std::vector<DependenceEntry>{{AnyQuantity, FunctionIndex}, {PeakQuantities, FwhmIndex}}};
    return &table;
}

bool ProfileFunction::HasFwhm() const { return Parameters && Parameters->size() >= 2; }

// The halves of a split get their widths by scaling H, and CalculeH leaves H at 0 without a second
// parameter, so there would be nothing to scale.
void ProfileFunction::VerifyProcess()
{
    if (get_Split() != nullptr && !HasFwhm())
        pools()->ErrorsWrite(Line(), 1143, ObjectClass(),
                             "Split can be assigned together an explicit fwhm (second parameter)");
}

void ProfileFunction::PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection)
{
    if (Split* split = get_Split()) split->PreCalcule(data, reflection);
    // The slot of the shape expression stays NaN, because its value depends on the point.
    // Resetting both slots first also means that an early return below leaves NaN and not the
    // width of an earlier pass.
    ParametersValue.assign(HasFwhm() ? 2 : 1, NaN);
    // A width that cannot be calculated in advance needs a reflection to be evaluated; without one
    // its slot stays NaN.
    if (!HasFwhm() || (!CanCalculateBefore && reflection == nullptr)) return;
    auto* width = dynamic_cast<PropertyDecimal*>((*Parameters)[FwhmIndex].get());
    if (width == nullptr || width->get_Value() == nullptr) return;
    width->PreCalcule(data, reflection, nullptr);
    ParametersValue[FwhmIndex] = width->get_Value()->GetValue(data, reflection, nullptr);
}

bool ProfileFunction::get_IsSymmetric() const
{
    const Split* split = get_Split();
    return split == nullptr || split->get_IsZero();
}

void ProfileFunction::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                               const CarrierReflection* reflection, ProfileInfo& info) const
{
    info.H = 0;
    if (!HasFwhm()) return;
    // A width that can be calculated in advance is taken from the slot PreCalcule filled, so
    // PreCalcule has to run first; otherwise H becomes NaN. Other widths are evaluated afresh for
    // the given reflection, outside any point.
    if (CanCalculateBefore) {
        info.H = ParametersValue.size() > FwhmIndex ? ParametersValue[FwhmIndex] : NaN;
        return;
    }
    Math::Nodes::Node* node = GetParameterNode(FwhmIndex);
    if (node == nullptr) return;
    const Math::CarrierAlias outside;
    info.H = node->GetValue(&experimental.CarrierToCalcule, reflection, &outside);
}

void ProfileFunction::CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase*,
                                       const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (!info.Alias) info.Alias = std::make_unique<Math::CarrierAliasProfile>();
    // H must be set before this call, since the expression reads it as its width at the peak.
    info.Alias->Fwhm = info.H;
    Math::Nodes::Node* function = GetParameterNode(FunctionIndex);
    info.Height = Evaluate(function, experimental, reflection, info.Alias.get(), info.X);
    if (info.Asymmetry == 0) return;
    // The asymmetry moves width from one side to the other and keeps the sum at 2H: H = 0.10 with
    // asymmetry 0.2 gives 0.08 on the left and 0.12 on the right.
    const Math::CarrierAliasProfile left{info.H * (1 - info.Asymmetry)};
    const Math::CarrierAliasProfile right{info.H * (1 + info.Asymmetry)};
    info.HeightLeft = Evaluate(function, experimental, reflection, &left, info.X);
    info.HeightRight = Evaluate(function, experimental, reflection, &right, info.X);
}

double ProfileFunction::Shape(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                              const ProfileInfo& info, double x, bool left) const
{
    Math::Nodes::Node* function = GetParameterNode(FunctionIndex);
    // The width the expression sees: the record's H (the value the height
    // was taken with), each half of a split shape with its own width and
    // scaled to meet the unsplit height at the peak.
    if (info.Asymmetry == 0) {
        const Math::CarrierAliasProfile width{info.H};
        return Evaluate(function, experimental, reflection, &width, x);
    }
    const double a = info.Asymmetry;
    // These widths must match the ones CalculeIntensity used for the side heights, or the halves
    // no longer meet. With Height 10 and HeightLeft 12.5, the left half at the peak gives 12.5 *
    // 10 / 12.5 = 10, and the right half is brought to 10 in the same way.
    const Math::CarrierAliasProfile width{info.H * (left ? 1 - a : 1 + a)};
    return Evaluate(function, experimental, reflection, &width, x) * info.Height /
           (left ? info.HeightLeft : info.HeightRight);
}

double ProfileFunction::CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase*,
                                       const CarrierReflection* reflection, const ProfileInfo& info, double x) const
{
    // The peak position itself counts as left; the scaling gives both halves the same height
    // there.
    return Shape(experimental, reflection, info, x, x <= info.X);
}

double ProfileFunction::CalculeProfileNC(const CarrierExperimental& experimental, const CarrierPhase*,
                                         const CarrierReflection* reflection, const ProfileInfo& info,
                                         double dx) const
{
    // The expression reads an absolute 2θ, so the offset is added to the peak position. The side
    // is taken from dx itself, which keeps rounding in the sum from moving a point across the
    // peak.
    return Shape(experimental, reflection, info, dx + info.X, dx <= 0);
}

void ProfileFunction::CalculeArea(const CarrierExperimental& experimental, const CarrierPhase*,
                                  const CarrierReflection*, ProfileInfo& info) const
{
    info.Area = SampledArea(experimental, info);
}

void ProfileFunction::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo& info) const
{
    // Beta is not derived for a free expression, even when area and height are known, so readers
    // of the record must accept NaN.
    info.Beta = NaN;
}

void ProfileFunction::CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo& info) const
{
    // Without the parameter H is 0, which only marks a missing width; NaN keeps it from being read
    // as a real width of zero.
    info.Fwhm = HasFwhm() ? info.H : NaN;
}

void ProfileFunction::VerifyInfo(ProfileInfo& info) const
{
    // NaN fails the comparison too, so it is reported along with zero and negative widths: NaN
    // gives 2210, while 0 or -0.05 gives 2220.
    if (!HasFwhm() || info.H > 0) return;
    Math::Nodes::Node* node = GetParameterNode(FwhmIndex);
    pools()->AddErrorNode(TerminalLevel(), Line(), std::isnan(info.H) ? 2210 : 2220, ObjectClass(),
                          "FWHM must be more than 0 (excluding): Current " + Plinthos::Numbers::Format(info.H, "G3") +
                              " for " + info.PeakToString(),
                          node);
}

// ---- PROFILEFUNCTIONFT ----

const DependenceMask& ProfileFunctionFT::Dependences() const { return AllButWidth; }

const SignatureTable* ProfileFunctionFT::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal},
                                      std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* ProfileFunctionFT::ParametersIdentifier() const
{
    static const IdentifierTable table{{"FunctionReal"}, {"FunctionReal", "FunctionImag"}};
    return &table;
}

// The expressions get neither a 2θ nor a width holder, only XL. A missing real expression makes
// the real part NaN.
ProfileBase::Complex ProfileFunctionFT::CalculeProfileFT(const CarrierExperimental& experimental,
                                                         const CarrierPhase*, const CarrierReflection* reflection,
                                                         const ProfileInfo&, double L) const
{
    // Evaluated at every L: the values cached without a point would read XL as NaN.
    const double re = Evaluate(GetParameterNode(0), experimental, reflection, nullptr, NaN, L);
    // A missing second parameter means a purely real transform, so the imaginary part is 0 here
    // and not the NaN that Evaluate returns for a null node.
    const double im = Parameters && Parameters->size() >= 2
                          ? Evaluate(GetParameterNode(1), experimental, reflection, nullptr, NaN, L)
                          : 0.0;
    return {re, im};
}

// H keeps whatever value the record already holds; unlike in the 2θ form, it is not reset to 0.
void ProfileFunctionFT::CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 ProfileInfo&) const
{
}

void ProfileFunctionFT::CalculeHS(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo&) const
{
}

void ProfileFunctionFT::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                         ProfileInfo& info) const
{
    // The holder is created once per record and then reused, with its width refreshed on each
    // call.
    if (!info.Alias) info.Alias = std::make_unique<Math::CarrierAliasProfile>();
    info.Alias->Fwhm = info.H;
    info.Height = NaN;
}

void ProfileFunctionFT::CalculeArea(const CarrierExperimental& experimental, const CarrierPhase*,
                                    const CarrierReflection*, ProfileInfo& info) const
{
    // Neither expression is evaluated here: the area comes from the samples in the record, so
    // these must be filled in beforehand.
    info.Area = SampledArea(experimental, info);
}

}  // namespace Dovrakel::Objects::Profiles
