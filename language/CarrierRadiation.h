#pragma once
// The evaluated values of one radiation line, kept by its RADIATION object and
// listed by the experiment carrier.

#include <array>
#include <memory>

#include "language/ProfileList.h"

namespace Dovrakel::Objects::AllCarriers {

class CarrierRadiation {
public:
    // [0] wavelength (ångström), [1] relative intensity of the line.
    std::array<double, 2> Values{0.0, 0.0};
    // The line's own profile terms: the radiation's very list, or none.
    std::shared_ptr<Objects::Profiles::ProfileList> Profiles;
};

}  // namespace Dovrakel::Objects::AllCarriers
