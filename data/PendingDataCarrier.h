#pragma once
// PENDING: the data carrier of an experiment with the fields that the
// experiment carrier and the convolution grid write, until the language
// core's CarrierToCalcule carries them itself. Then this type goes and
// CarrierExperimental::CarrierToCalcule becomes a Math::CarrierToCalcule; the
// code that reads carrier.CarrierToCalcule.Lambda and the like stays as it is.

#include "language/CarrierToCalcule.h"

namespace Dovrakel::Objects::AllCarriers {

class PendingDataCarrier : public Math::CarrierToCalcule {
public:
    // Wavelength of the strongest radiation line (ångström); 0 until a
    // radiation sets it.
    double Lambda = 0.0;
    // Smallest and largest d-spacing the pattern's 2θ range can show with its
    // radiation lines (ångström).
    double DMin = 0.0;
    double DMax = 0.0;
    // Mean data step in degrees 2θ: the step δ of the numerical-convolution
    // grid (named XNCStep by the profile code).
    double meanStep = 0.0;
};

}  // namespace Dovrakel::Objects::AllCarriers
