#pragma once
// The per-peak record of the peak-profile pipeline; here the fields that name
// the peak in messages. The pipeline's working state joins it with the
// profile subsystem.
//
// Names used elsewhere for these fields: InfosNC is Infos, X is XPeak.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::AllCarrierss {

class CarrierProfile {
public:
    using InfoList = std::vector<std::shared_ptr<Profiles::ProfileInfo>>;

    // Records of the terms calculated in real space and convolved numerically.
    std::optional<InfoList> Infos;
    // Records of the terms multiplied in Fourier space.
    std::optional<InfoList> InfosFT;
    // Peak position (degrees 2θ).
    double XPeak = std::numeric_limits<double>::quiet_NaN();

    // "Reflection (h k l) at <XPeak>" with the indices of the first record of
    // Infos, else of InfosFT; "Peak at <XPeak>" without indices. XPeak in the
    // general format with six significant digits.
    std::string PeakToString() const;
};

}  // namespace Dovrakel::Objects::AllCarrierss
