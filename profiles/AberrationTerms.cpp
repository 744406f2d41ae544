/*
 * Works out, for each peak-broadening term, the width and cut-off figures that describe its shape
 * at one angle. Static tables state the accepted parameter lists, their names and their forbidden
 * values, one entry per signature and in the same order throughout. CalculeH reads the parameters
 * through ParameterValue and stores its result in the ProfileInfo: info.H for the box, circle and
 * inverse terms, info.ShapeValues for the exponential ones. info.X is handled as 2θ in degrees,
 * and terms worked out in radians are converted to degrees before they are stored.
 */
#include "profiles/AberrationTerms.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "language/objects/PropertyEnumerator.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::DegToRad;
using Plinthos::NaN;
using Plinthos::RadToDeg;

using P = PropertyType;

// One Decimal parameter.
const SignatureTable* OneDecimal()
{
    // A function-local static is built on the first call and lasts until the program ends, so the
    // returned pointer stays valid.
    static const SignatureTable table{std::vector<P>{P::Decimal}};
    return &table;
}

// One Decimal parameter, above 0 (exclusive).
const ParameterTable<BoundEntry>* FirstPositive()
{
    // The entry gives the bound, the parameter's index and whether the bound itself is allowed: 0
    // is refused, 0.001 passes.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}}};
    return &table;
}

// Parameter k may not be 0.
ValueEntry NotZero(std::int32_t k) { return ValueEntry{std::vector<double>{0.0}, k}; }

// One Decimal parameter, never 0.
const ParameterTable<ValueEntry>* FirstNotZero()
{
    // Only 0 itself is denied, so a negative value passes here though FirstPositive would refuse
    // it.
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{NotZero(0)}};
    return &table;
}

// The ConvolutionType property of every term, declared by a class that has
// its own property tables.
const std::vector<PropertyType>* ConvolutionTypeOnly()
{
    static const std::vector<PropertyType> types{P::Enumerator};
    return &types;
}

// Halves 2θ and converts it to radians for the standard trigonometric functions: X = 60 gives 30°,
// about 0.5236.
double Theta(const ProfileInfo& info) { return info.X / 2.0 * DegToRad; }

}  // namespace

// ---- the box-shaped terms ----

const SignatureTable* Box::ParametersType() const { return OneDecimal(); }
const IdentifierTable* Box::ParametersIdentifier() const
{
    static const IdentifierTable table{{"wBox"}};
    return &table;
}
const ParameterTable<BoundEntry>* Box::ParameterMin() const { return FirstPositive(); }
void Box::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                   ProfileInfo& info) const
{
    // The parameter is the width itself, with no angular dependence and no unit conversion.
    info.H = ParameterValue(0, e, r);
}

const SignatureTable* Defocusing::ParametersType() const { return OneDecimal(); }
const IdentifierTable* Defocusing::ParametersIdentifier() const
{
    static const IdentifierTable table{{"delr"}};
    return &table;
}
const ParameterTable<BoundEntry>* Defocusing::ParameterMin() const { return FirstPositive(); }
void Defocusing::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                          ProfileInfo& info) const
{
    info.H = ParameterValue(0, e, r);
}

const SignatureTable* ReceivingSlitWidth::ParametersType() const { return OneDecimal(); }
const IdentifierTable* ReceivingSlitWidth::ParametersIdentifier() const
{
    static const IdentifierTable table{{"wslitrec"}};
    return &table;
}
const ParameterTable<BoundEntry>* ReceivingSlitWidth::ParameterMin() const { return FirstPositive(); }
void ReceivingSlitWidth::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                                  ProfileInfo& info) const
{
    // The parameter acts as an angle in radians, so 0.001 becomes a width of about 0.0573°.
    info.H = ParameterValue(0, e, r) * RadToDeg;
}

const SignatureTable* TargetWidth::ParametersType() const { return OneDecimal(); }
const IdentifierTable* TargetWidth::ParametersIdentifier() const
{
    static const IdentifierTable table{{"wtar"}};
    return &table;
}
const ParameterTable<BoundEntry>* TargetWidth::ParameterMin() const { return FirstPositive(); }
void TargetWidth::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                           ProfileInfo& info) const
{
    info.H = ParameterValue(0, e, r) * RadToDeg;
}

const SignatureTable* Tilt::ParametersType() const { return OneDecimal(); }
const IdentifierTable* Tilt::ParametersIdentifier() const
{
    static const IdentifierTable table{{"delt"}};
    return &table;
}
const ParameterTable<BoundEntry>* Tilt::ParameterMin() const { return FirstPositive(); }
void Tilt::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                    ProfileInfo& info) const
{
    // The width shrinks as the angle grows. With X = 60 and a parameter of 0.01, cos 30° × 2 ×
    // 0.01 is 0.01732 rad, or about 0.992°.
    info.H = std::cos(Theta(info)) * 2.0 * ParameterValue(0, e, r) * RadToDeg;
}

// ---- the exponential-shaped terms ----

const SignatureTable* Exponential::ParametersType() const
{
    // Three signatures: a width, a width with its cut-off, or three coefficients of an angular
    // law. The name and deny tables below must keep this order.
    static const SignatureTable table{std::vector<P>{P::Decimal}, std::vector<P>{P::Decimal, P::Decimal},
                                      std::vector<P>{P::Decimal, P::Decimal, P::Decimal}};
    return &table;
}
const IdentifierTable* Exponential::ParametersIdentifier() const
{
    static const IdentifierTable table{{"wexp"}, {"wexp", "cutexp"}, {"mu0", "mu1", "mu2"}};
    return &table;
}
const ParameterTable<ValueEntry>* Exponential::ParameterDeny() const
{
    // The three-coefficient form has no denied values, because a single coefficient of 0 still
    // leaves a usable law; VerifyInfo checks the resulting width instead.
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{NotZero(0)},
                                                  std::vector<ValueEntry>{NotZero(0), NotZero(1)}, std::nullopt};
    return &table;
}
void Exponential::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                           ProfileInfo& info) const
{
    // Slot 0 takes the width and slot 1 the cut-off. An array that already has two slots is reused
    // without a new allocation.
    if (info.ShapeValues.size() != 2) info.ShapeValues.assign(2, 0.0);
    // This shape is described by ShapeValues alone, so H is marked as having no value.
    info.H = NaN;
    double w = NaN;
    double c = NaN;
    switch (ParameterCount()) {
    case 1:
        w = ParameterValue(0, e, r);
        // Without an explicit cut-off the shape ends at nine widths on the opposite side: w = 0.02
        // gives c = -0.18.
        c = -9.0 * w;
        break;
    case 2:
        w = ParameterValue(0, e, r);
        // The script gives the cut-off with the same sign as the width, and the negation puts it
        // on the opposite side, as the default of -9w does.
        c = -ParameterValue(1, e, r);
        break;
    case 3: {
        // The peak position is preferred to the current abscissa, so the width stays constant over
        // one reflection.
        const double x = r != nullptr ? r->XPeak : info.X;
        const double d = x - (ParameterValue(2, e, r) + 90.0);
        // A parabola around 90° shifted by mu2. With mu0 = 0.01, mu1 = 0.0001, mu2 = 0 and x =
        // 100, d is 10 and w is 0.02.
        w = ParameterValue(0, e, r) + ParameterValue(1, e, r) * d * d;
        c = -9.0 * w;
        break;
    }
    default:
        throw std::invalid_argument("Exponential profile must have 1, 2 or 3 parameters");
    }
    info.ShapeValues[0] = w;
    info.ShapeValues[1] = c;
}
void Exponential::VerifyInfo(ProfileInfo& info) const
{
    // Needs a ProfileInfo that CalculeH has filled, since it tests the computed width. That also
    // covers the three-coefficient form, where mu0 = mu1 = 0 yields 0 although no table denies it.
    if (info.ShapeValues.empty() || info.ShapeValues[0] != 0.0 || pools() == nullptr) return;
    std::optional<std::vector<Math::Nodes::Node*>> nodes = GetNodesFromParameters(ParameterCount());
    // In the shorter forms the width depends on the first parameter alone, so only its node is
    // reported; with three coefficients all nodes stay, as each of them enters the width.
    if (nodes && ParameterCount() < 3 && nodes->size() > 1) nodes->resize(1);
    pools()->AddErrorNode(TerminalLevel(), Line(), 2230, ClassName(), "wExp can not be 0",
                          nodes ? &*nodes : nullptr, false);
}

const SignatureTable* Transparency::ParametersType() const
{
    static const SignatureTable table{std::vector<P>{P::Decimal}, std::vector<P>{P::Decimal, P::Decimal}};
    return &table;
}
const IdentifierTable* Transparency::ParametersIdentifier() const
{
    static const IdentifierTable table{{"mu"}, {"mu", "thikness"}};
    return &table;
}
const ParameterTable<BoundEntry>* Transparency::ParameterMin() const
{
    // With two parameters, both the coefficient and the thickness must be above 0; the last number
    // of each entry's pair of indexes names the parameter it limits.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}},
                                                  std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, false}}};
    return &table;
}
void Transparency::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                            ProfileInfo& info) const
{
    if (info.ShapeValues.size() != 2) info.ShapeValues.assign(2, 0.0);
    const double mu = ParameterValue(0, e, r);
    // sin 2θ / (2·mu), taken from radians to degrees: X = 90 and mu = 50 give 0.01 rad, about
    // 0.573°.
    info.ShapeValues[0] = std::sin(info.X * DegToRad) / (mu + mu) * RadToDeg;
    // The number of parameters present is taken from ParametersValue when CanCalculateBefore is
    // set and from ParameterCount otherwise; it decides whether a thickness can be read.
    const std::size_t count = CanCalculateBefore ? ParametersValue.size() : ParameterCount();
    // The thickness limits the tail to -2·t·cos θ: X = 60 and t = 0.01 give about -0.992°. Without
    // one, the tail ends at nine widths, as in Exponential.
    info.ShapeValues[1] =
        count >= 2 ? std::cos(Theta(info)) * -2.0 * ParameterValue(1, e, r) * RadToDeg : -9.0 * info.ShapeValues[0];
}

// ---- the circle-shaped terms ----

const SignatureTable* Circle::ParametersType() const
{
    static const SignatureTable table{std::vector<P>{P::Decimal}, std::vector<P>(3, P::Decimal),
                                      std::vector<P>(4, P::Decimal)};
    return &table;
}
const IdentifierTable* Circle::ParametersIdentifier() const
{
    static const IdentifierTable table{{"cutcir"}, {"mu0", "mu1", "mu2"}, {"mu0", "mu1", "mu2", "xmaxasy"}};
    return &table;
}
const ParameterTable<ValueEntry>* Circle::ParameterDeny() const
{
    // Only the single cut-off is barred from 0; the coefficient forms accept 0 for a term that is
    // not wanted.
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{NotZero(0)}, std::nullopt, std::nullopt};
    return &table;
}
const std::vector<PropertyType>* Circle::PropertiesType() const
{
    static const std::vector<PropertyType> types{P::Enumerator, P::Enumerator};
    return &types;
}
const std::vector<std::string>* Circle::PropertyNames() const
{
    static const std::vector<std::string> names{"ConvolutionType", "AngularDependency"};
    return &names;
}
const std::vector<ValueEntry>* Circle::PropertyDefault() const
{
    // The 1 is the property's index, so the default belongs to AngularDependency; ConvolutionType,
    // at index 0, has none.
    static const std::vector<ValueEntry> defaults{ValueEntry{EnumeratorProperty::SinLike, 1}};
    return &defaults;
}
const std::vector<ValueEntry>* Circle::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{ValueEntry{
        std::vector<EnumeratorProperty>{EnumeratorProperty::SinLike, EnumeratorProperty::QuadraticLike,
                                        EnumeratorProperty::FPALike},
        1}};
    return &possibilities;
}
void Circle::AfterProcess()
{
    ProfileBase::AfterProcess();
    const std::size_t count = ParameterCount();
    // Testing IsAssigned keeps the SinLike default from raising this error on a one-parameter
    // circle, where the angular law is not used.
    if (Properties.size() > 1 && Properties[1] && Properties[1]->IsAssigned() && count != 3 && count != 4)
        pools()->ErrorsWrite(Line(), 1144, ClassName(),
                             "The " + (*PropertyNames())[1] +
                                 " property can only be assigned when there are three or four object parameters");
}
void Circle::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                      ProfileInfo& info) const
{
    const std::size_t count = ParameterCount();
    if (count == 1) {
        info.H = ParameterValue(0, e, r);
        return;
    }
    if (count != 3 && count != 4) throw std::invalid_argument("Circle profile must have 1, 3 or 4 parameters");
    const double x = info.X;
    // The fourth parameter is the last angle at which the asymmetry applies. The comparison is
    // strict, so the law still holds at exactly that angle.
    if (count == 4 && x > ParameterValue(3, e, r)) {
        info.H = 0.0;
        return;
    }
    const double mu0 = ParameterValue(0, e, r);
    const double mu1 = ParameterValue(1, e, r);
    const double mu2 = ParameterValue(2, e, r);
    // A missing property, or one of another type, ends up as Null and reaches the throwing default
    // branch.
    const auto* law = Properties.size() > 1 ? dynamic_cast<const PropertyEnumerator*>(Properties[1].get()) : nullptr;
    switch (law != nullptr ? law->get_Value() : EnumeratorProperty::Null) {
    case EnumeratorProperty::SinLike: {
        const double sine = std::sin(Theta(info));
        // At X = 60 the sine is 0.5, so H = mu0 + 2·mu1 + 4·mu2.
        info.H = mu0 + mu1 / sine + mu2 / (sine * sine);
        break;
    }
    case EnumeratorProperty::QuadraticLike: {
        // mu2 moves the vertex away from 90°: with mu2 = 5 the parabola is centred on 95°.
        const double d = x - (mu2 + 90.0);
        info.H = mu0 + mu1 * d * d;
        break;
    }
    case EnumeratorProperty::FPALike:
        // The outer terms use the full 2θ and the middle one θ. At X = 60 the factors are about
        // 1.155, 0.760 and 1.732.
        info.H = mu0 / std::sin(x * DegToRad) + mu1 * std::sqrt(std::tan(Theta(info))) + mu2 * std::tan(x * DegToRad);
        break;
    default:
        throw std::invalid_argument("AngularDependency must be SinLike, QuadraticLike or FPALike");
    }
}

const SignatureTable* AxialDivergence::ParametersType() const { return OneDecimal(); }
const IdentifierTable* AxialDivergence::ParametersIdentifier() const
{
    static const IdentifierTable table{{"laxial"}};
    return &table;
}
const ParameterTable<BoundEntry>* AxialDivergence::ParameterMin() const { return FirstPositive(); }
const std::vector<PropertyType>* AxialDivergence::PropertiesType() const { return ConvolutionTypeOnly(); }
const std::vector<std::string>* AxialDivergence::PropertyNames() const
{
    static const std::vector<std::string> names{"ConvolutionType"};
    return &names;
}
const std::vector<ValueEntry>* AxialDivergence::PropertyDefault() const
{
    // ConvolutionType has no default.
    static const std::vector<ValueEntry> defaults;
    return &defaults;
}
void AxialDivergence::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                               ProfileInfo& info) const
{
    const double l = ParameterValue(0, e, r);
    // H is negative below 2θ = 90° and positive above it, because the tangent changes sign. With X
    // = 45 and l = 0.1 it is -0.005 rad, about -0.286°.
    info.H = (1.0 / (2.0 * std::tan(info.X * DegToRad))) * l * l * -RadToDeg;
}

// ---- the inverse-shaped terms ----

const SignatureTable* InverseProfile::ParametersType() const { return OneDecimal(); }
const IdentifierTable* InverseProfile::ParametersIdentifier() const
{
    static const IdentifierTable table{{"cutInv"}};
    return &table;
}
// A minimum would rule out negative cut-offs, which this term accepts; only 0 is refused.
const ParameterTable<ValueEntry>* InverseProfile::ParameterDeny() const { return FirstNotZero(); }
void InverseProfile::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                              ProfileInfo& info) const
{
    info.H = ParameterValue(0, e, r);
}

const SignatureTable* EquatorialDivergence::ParametersType() const { return OneDecimal(); }
const IdentifierTable* EquatorialDivergence::ParametersIdentifier() const
{
    static const IdentifierTable table{{"alphadiv"}};
    return &table;
}
const ParameterTable<BoundEntry>* EquatorialDivergence::ParameterMin() const { return FirstPositive(); }
void EquatorialDivergence::CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                                    ProfileInfo& info) const
{
    // Checked before ParameterValue(0) is called, since there would be no parameter to read; in
    // that case H keeps its previous value.
    const bool none = CanCalculateBefore ? ParametersValue.empty() : ParameterCount() == 0;
    if (none) {
        if (pools() != nullptr)
            pools()->ErrorsWrite(Line(), 4120, ClassName(),
                                 "EquatorialDivergence object only can have none parameter if Equatorial Divergence "
                                 "angle is informated in Diffractometer object");
        return;
    }
    const double alpha = ParameterValue(0, e, r);
    // Equals -alpha² / (2·tan θ) divided by RadToDeg, which yields degrees when alpha is in
    // degrees: X = 90 and alpha = 1 give about -0.00873°.
    info.H = -1.0 / ((2.0 * std::tan(Theta(info)) / (alpha * alpha)) * RadToDeg);
}

}  // namespace Dovrakel::Objects::Profiles
