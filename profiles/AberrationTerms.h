#pragma once
// The eleven instrument aberration keywords. Each is one of the four
// aberration shapes (FPABase.h) with its script syntax and its width law:
// from its parameters and the peak position 2θ₀ (degrees; θ₀ = 2θ₀/2) it
// writes, for every peak, the signed width H of a box, circle or inverse
// kernel, or the decay width and cut [w, c] of an exponential kernel.
//
//   BOX wBox                    H = wBox
//   DEFOCUSING delr             H = delr
//   RECEIVINGSLITWIDTH wslitrec H = wslitrec (radians) in degrees
//   TARGETWIDTH wtar            H = wtar (radians) in degrees
//   TILT delt                   H = 2 delt cos θ₀, in degrees
//   AXIALDIVERGENCE laxial      H = −laxial² / (2 tan 2θ₀), in degrees
//   EQUATORIALDIVERGENCE alphadiv
//                               H = −alphadiv² / (2 tan θ₀), in degrees
//   INVERSEPROFILE cutInv       H = cutInv
//   CIRCLE cutcir               H = cutcir
//   CIRCLE mu0 mu1 mu2 [xmaxasy]
//                               H by AngularDependency (SinLike,
//                               QuadraticLike, FPALike); 0 above xmaxasy
//   EXPONENTIAL wexp [cutexp]   w = wexp, c = −cutexp or −9 w
//   EXPONENTIAL mu0 mu1 mu2     w = mu0 + mu1 (2θ − (mu2 + 90))², c = −9 w
//   TRANSPARENCY mu [thikness]  w = sin 2θ₀ / (2 mu), c = −2 thikness cos θ₀
//                               (in degrees), or −9 w
//
// Keyword is the word of the script (upper case) that makes the term.

#include <string_view>

#include "profiles/FPABase.h"

namespace Dovrakel::Objects::Profiles {

#define DOVRAKEL_ABERRATION_SYNTAX                                                              \
    const SignatureTable* ParametersType() const override;                                     \
    const IdentifierTable* ParametersIdentifier() const override;                              \
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,          \
                  const CarrierReflection* reflection, ProfileInfo& info) const override

class Box final : public BoxBase {
public:
    static constexpr std::string_view Keyword = "BOX";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class Defocusing final : public BoxBase {
public:
    static constexpr std::string_view Keyword = "DEFOCUSING";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class ReceivingSlitWidth final : public BoxBase {
public:
    static constexpr std::string_view Keyword = "RECEIVINGSLITWIDTH";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class TargetWidth final : public BoxBase {
public:
    static constexpr std::string_view Keyword = "TARGETWIDTH";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class Tilt final : public BoxBase {
public:
    static constexpr std::string_view Keyword = "TILT";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class Exponential final : public ExponentialBase {
public:
    static constexpr std::string_view Keyword = "EXPONENTIAL";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<ValueEntry>* ParameterDeny() const override;
    // Records 2230 for a decay width of 0.
    void VerifyInfo(ProfileInfo& info) const override;
};

class Transparency final : public ExponentialBase {
public:
    static constexpr std::string_view Keyword = "TRANSPARENCY";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

class Circle final : public CircleBase {
public:
    static constexpr std::string_view Keyword = "CIRCLE";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<ValueEntry>* ParameterDeny() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    // The term's flags, then 1144 when AngularDependency is written without
    // three or four parameters.
    void AfterProcess() override;
};

class AxialDivergence final : public CircleBase {
public:
    static constexpr std::string_view Keyword = "AXIALDIVERGENCE";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
};

class InverseProfile final : public InverseBase {
public:
    static constexpr std::string_view Keyword = "INVERSEPROFILE";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<ValueEntry>* ParameterDeny() const override;
};

class EquatorialDivergence final : public InverseBase {
public:
    static constexpr std::string_view Keyword = "EQUATORIALDIVERGENCE";
    DOVRAKEL_ABERRATION_SYNTAX;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
};

#undef DOVRAKEL_ABERRATION_SYNTAX

}  // namespace Dovrakel::Objects::Profiles
