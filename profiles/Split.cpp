/*
 * Computes the asymmetry of a peak from one to four parameters: a constant, a constant up to a 2θ
 * limit, or an angular law with or without such a limit. AfterProcess decides whether the
 * parameters can be evaluated once; if so, PreCalcule caches them in ParametersValue.
 * CalculeAsymmetry takes the cached or freshly evaluated values, writes the result to the
 * ProfileInfo and has VerifyInfo report anything outside −1 to 1. AfterProcess must therefore run
 * before PreCalcule, and both before CalculeAsymmetry.
 */
#include "profiles/Split.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/NumberFormat.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::DegToRad;
using Plinthos::NaN;

// Gives null for an empty holder as well as for a property that is not a decimal, so callers need
// a single test.
Math::Nodes::Node* DecimalNode(const std::unique_ptr<PropertyBase>& holder)
{
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder.get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

}  // namespace

const SignatureTable* Split::ParametersType() const
{
    using P = PropertyType;
    // Four overloads, told apart by their parameter count. The identifier, bound and dependence
    // tables list them in the same order, so an overload added here needs an entry in each.
    static const SignatureTable table{
        std::vector<P>{P::Decimal},
        std::vector<P>{P::Decimal, P::Decimal},
        std::vector<P>{P::Decimal, P::Decimal, P::Decimal},
        std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal},
    };
    return &table;
}

const IdentifierTable* Split::ParametersIdentifier() const
{
    static const IdentifierTable table{
        {"mu"}, {"mu", "maxXSplit"}, {"mu0", "mu1", "mu2"}, {"mu0", "mu1", "mu2", "xMaxSplit"}};
    return &table;
}

const ParameterTable<BoundEntry>* Split::ParameterMin() const
{
    // Only the overloads whose mu is the asymmetry itself are bounded here. The coefficients of an
    // angular law have no limits of their own; VerifyInfo checks the value they produce.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{-1.0, 0, false}}, std::vector<BoundEntry>{{-1.0, 0, false}}, std::nullopt,
        std::nullopt};
    return &table;
}

const ParameterTable<BoundEntry>* Split::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{1.0, 0, false}}, std::vector<BoundEntry>{{1.0, 0, false}}, std::nullopt,
        std::nullopt};
    return &table;
}

const ParameterTable<DependenceEntry>* Split::ParameterDependences() const
{
    // The 2θ limits: the data extremes and plain variables only.
    static constexpr DependenceMask limit{false, false, false, false, false, false, true, true, false};
    // The second number is the position of the limit within its overload: 1 for maxXSplit and 3
    // for xMaxSplit.
    static const ParameterTable<DependenceEntry> table{std::nullopt, std::vector<DependenceEntry>{{limit, 1}},
                                                       std::nullopt, std::vector<DependenceEntry>{{limit, 3}}};
    return &table;
}

const std::vector<PropertyType>* Split::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Enumerator};
    return &types;
}

const std::vector<std::string>* Split::PropertyNames() const
{
    static const std::vector<std::string> names{"AngularDependency"};
    return &names;
}

const std::vector<ValueEntry>* Split::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{ValueEntry{EnumeratorProperty::SinLike, 0}};
    return &defaults;
}

const std::vector<ValueEntry>* Split::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{ValueEntry{
        std::vector<EnumeratorProperty>{EnumeratorProperty::SinLike, EnumeratorProperty::QuadraticLike,
                                        EnumeratorProperty::FPALike},
        0}};
    return &possibilities;
}

std::size_t Split::ParameterCount() const { return Parameters ? Parameters->size() : 0; }

void Split::AfterProcess()
{
    // Cleared first, so that a repeated call does not keep flags from earlier parameters. The loop
    // stops as soon as both are set.
    IsXPeakDependent = false;
    IsHKLDependent = false;
    if (Parameters) {
        for (const auto& parameter : *Parameters) {
            if (IsXPeakDependent && IsHKLDependent) break;
            const Math::Nodes::Node* node = DecimalNode(parameter);
            if (node == nullptr) continue;
            IsXPeakDependent = IsXPeakDependent || node->get_IsXPeakDependent();
            IsHKLDependent = IsHKLDependent || node->get_IsHKLDependent();
        }
    }
    CanCalculateBefore = !IsXPeakDependent && !IsHKLDependent;

    const std::size_t count = ParameterCount();
    // With one or two parameters the law is never read, so assigning it there is reported as an
    // error.
    if (!Properties.empty() && Properties[0] && Properties[0]->IsAssigned() && count != 3 && count != 4)
        pools()->ErrorsWrite(Line(), 1144, ObjectClass(),
                             "The " + (*PropertyNames())[0] +
                                 " property can only be assigned when there are three or four object parameters");
}

void Split::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    const std::size_t count = ParameterCount();
    // Parameters that vary with the peak or reflection are not cached; CalculeAsymmetry evaluates
    // them itself.
    if (count == 0 || !CanCalculateBefore) return;
    if (ParametersValue.size() != count) ParametersValue.assign(count, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
        Math::Nodes::Node* node = DecimalNode((*Parameters)[k]);
        // A missing node is stored as NaN to keep the positions of the other parameters.
        ParametersValue[k] = node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
    }
}

bool Split::get_IsZero() const
{
    if (ParameterCount() == 0) return true;
    // Values not known in advance cannot be called zero. A cached NaN also gives false, because it
    // compares unequal to 0.
    if (!CanCalculateBefore || ParametersValue.empty()) return false;
    for (double value : ParametersValue)
        if (value != 0.0) return false;
    return true;
}

void Split::CalculeAsymmetry(ProfileInfo& info, const Math::CarrierToCalcule* data,
                             const Math::CarrierReflection* reflection) const
{
    const std::size_t count = ParameterCount();
    if (count == 0) {
        info.Asymmetry = 0.0;
        return;
    }
    // Protects the fixed array of four below from being overrun.
    if (count > 4) throw std::out_of_range("Split must have 1, 2, 3 or 4 parameters");
    double v[4] = {NaN, NaN, NaN, NaN};
    for (std::size_t k = 0; k < count; ++k) {
        if (CanCalculateBefore && k < ParametersValue.size()) {
            v[k] = ParametersValue[k];
        } else {
            Math::Nodes::Node* node = DecimalNode((*Parameters)[k]);
            v[k] = node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
        }
    }

    const double twoTheta = info.X;
    double a = 0.0;
    if (count == 1) {
        a = v[0];
    } else if (count == 2) {
        // The limit itself still belongs to the split range: with mu 0.3 and a limit of 60, the
        // result is 0.3 at 60 and 0 at 80.
        a = twoTheta <= v[1] ? v[0] : 0.0;  // NaN on either side fails the test: 0
        if (std::isnan(v[0])) a = 0.0;
    } else if (count == 4 && twoTheta > v[3]) {
        a = 0.0;
    } else {
        const double theta = twoTheta / 2.0 * DegToRad;
        // An empty property list makes at() throw. A property of another type reads as Null and
        // ends in the default case, which throws as well.
        const auto* law = dynamic_cast<const PropertyEnumerator*>(Properties.at(0).get());
        switch (law != nullptr ? law->get_Value() : EnumeratorProperty::Null) {
        case EnumeratorProperty::SinLike: {
            // At 2θ = 60 the sine is 0.5, so the result is mu0 + 2·mu1 + 4·mu2. Towards θ = 0 the
            // last two terms grow without bound.
            const double sine = std::sin(theta);
            a = v[0] + v[1] / sine + v[2] / (sine * sine);
            break;
        }
        case EnumeratorProperty::QuadraticLike: {
            // The third parameter moves the vertex of the parabola away from 90°. With mu2 = 10
            // the vertex is at 100, and at 2θ = 80 the square is 400.
            const double d = twoTheta - (v[2] + 90.0);
            a = v[0] + v[1] * d * d;
            break;
        }
        case EnumeratorProperty::FPALike:
            // The tangent of 2θ is huge near 2θ = 90, so any mu2 other than zero drives the value
            // out of range there.
            a = v[0] / std::sin(2.0 * theta) + v[1] * std::sqrt(std::tan(theta)) + v[2] * std::tan(2.0 * theta);
            break;
        default:
            throw std::out_of_range("AngularDependency must be SinLike, QuadraticLike or FPALike");
        }
    }
    // Stored before the check, because VerifyInfo reads it from info. An invalid value is reported
    // but neither clamped nor replaced.
    info.Asymmetry = a;
    VerifyInfo(info);
}

void Split::VerifyInfo(const ProfileInfo& info) const
{
    const double a = info.Asymmetry;
    // Both ends are excluded, so exactly 1 or −1 is reported, as is NaN.
    if (!std::isnan(a) && std::fabs(a) < 1.0) return;
    std::vector<Math::Nodes::Node*> nodes;
    const std::size_t count = ParameterCount();
    const std::size_t involved = count <= 2 ? 1 : count - 1;
    for (std::size_t k = 0; k < involved && k < count; ++k)
        if (Math::Nodes::Node* node = DecimalNode((*Parameters)[k])) nodes.push_back(node);
    pools()->AddErrorNode(TerminalLevel(), Line(), 2220, ObjectClass(),
                          "Split must be between -1 and +1 (excluding): Current " + Plinthos::Numbers::Format(a, "G4") +
                              " for " + info.PeakToString(),
                          &nodes, false);
}

}  // namespace Dovrakel::Objects::Profiles
