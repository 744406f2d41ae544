#pragma once
// SPLIT: the asymmetry child of a profile term. Its parameters give one
// number per peak, the term's asymmetry A (ProfileInfo::Asymmetry): 0 is
// symmetric; a split term uses the width H(1 − A) left of the peak and
// H(1 + A) right of it. Forms of the line:
//   SPLIT mu                        A = mu                        (−1 < mu < 1)
//   SPLIT mu maxXSplit              A = mu up to 2θ = maxXSplit, 0 above
//   SPLIT mu0 mu1 mu2               an angular law (AngularDependency)
//   SPLIT mu0 mu1 mu2 xMaxSplit     the law up to 2θ = xMaxSplit, 0 above
// Laws, θ = 2θ/2: SinLike mu0 + mu1/sin θ + mu2/sin²θ; QuadraticLike
// mu0 + mu1 (2θ − (mu2 + 90))²; FPALike mu0/sin 2θ + mu1 √tan θ + mu2 tan 2θ.
// The limits in 2θ can be neither refined nor peak dependent; the other
// parameters may read the peak's reflection (HKL), and are then evaluated
// for each peak.

#include <string>
#include <vector>

#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Profiles {

class ProfileInfo;

class Split final : public ObjectBase {
public:
    // The parameter values while they do not depend on the peak, cached by PreCalcule.
    std::vector<double> ParametersValue;
    bool IsXPeakDependent = false;
    bool IsHKLDependent = false;
    bool CanCalculateBefore = true;

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;
    const ParameterTable<DependenceEntry>* ParameterDependences() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    std::int32_t TerminalLevel() const override { return 4; }

    // The dependence flags; AngularDependency with one or two parameters records 1144.
    void AfterProcess() override;
    // The base precalculation, then the cache when the values need no peak.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;

    // No parameters, or every cached value 0 (false while the values need the peak).
    bool get_IsZero() const;
    // Writes info.Asymmetry for the record's peak at 2θ = info.X and checks it;
    // values that need the peak are evaluated with `data` and `reflection`.
    void CalculeAsymmetry(ProfileInfo& info, const Math::CarrierToCalcule* data,
                          const Math::CarrierReflection* reflection) const;
    // Records 2220 when the asymmetry is NaN or outside (−1, +1).
    void VerifyInfo(const ProfileInfo& info) const;

private:
    std::size_t ParameterCount() const;
};

}  // namespace Dovrakel::Objects::Profiles
