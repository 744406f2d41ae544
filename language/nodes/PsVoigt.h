#pragma once
// The pseudo-Voigt width conversions (Thompson, Cox & Hastings, J. Appl.
// Cryst. 20 (1987) 79-83), with HG and HL the Gaussian and Lorentzian full
// widths, H the pseudo-Voigt full width, eta its Lorentzian fraction and beta
// its integral breadth:
//   PSVOIGTH(HG HL)         H            PSVOIGTETA(HG HL)       eta
//   PSVOIGTBETA(HG HL)      beta         PSVOIGTHBETA(beta eta)  H
//   PSVOIGTHGAUSS(H eta)    HG           PSVOIGTHLORENTZ(H eta)  HL
//
// An evaluation computes the three widths into a local record and returns the
// one its function answers; it writes nothing into the node, so one tree may
// be evaluated from many threads at once.

#include <string_view>

#include "language/nodes/NodeList.h"

namespace Dovrakel::Math::Nodes {

class psVoigt : public NodeList {
public:
    using NodeList::NodeList;

    // The widths of one evaluation; those a function does not set stay 0.
    struct Widths {
        double Fwhm = 0.0;
        double Eta = 0.0;
        double Beta = 0.0;
    };

    std::string_view GetTypeName() const override;

    // A NaN argument gives NaN silently. A negative argument records 2220; a
    // NaN or negative width records 2220 naming the arguments; either gives
    // NaN (the run is cancelled).
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;

    // Two arguments, else 2430.
    void verifyCondictionsProcess() override;

    // The result checks on the widths of one evaluation.
    void verifyCondictions(const Widths& widths);

protected:
    // Fills the widths the function computes from its two arguments and
    // answers its result.
    virtual double Compute(double a, double b, Widths& widths) const = 0;
};

#define DOVRAKEL_PSVOIGT_FUNCTION(Class)                                    \
    class Class final : public psVoigt {                                    \
    public:                                                                 \
        using psVoigt::psVoigt;                                             \
        std::string_view GetTypeName() const override;                      \
                                                                            \
    protected:                                                              \
        double Compute(double a, double b, Widths& widths) const override;  \
    };

DOVRAKEL_PSVOIGT_FUNCTION(psVoigtH)      // PSVOIGTH
DOVRAKEL_PSVOIGT_FUNCTION(psVoigtEta)    // PSVOIGTETA
DOVRAKEL_PSVOIGT_FUNCTION(psVoigtBeta)   // PSVOIGTBETA
DOVRAKEL_PSVOIGT_FUNCTION(psVoigtHBeta)  // PSVOIGTHBETA
DOVRAKEL_PSVOIGT_FUNCTION(psVoigtHG)     // PSVOIGTHGAUSS
DOVRAKEL_PSVOIGT_FUNCTION(psVoigtHL)     // PSVOIGTHLORENTZ

#undef DOVRAKEL_PSVOIGT_FUNCTION

}  // namespace Dovrakel::Math::Nodes
