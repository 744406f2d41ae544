#pragma once
// PENDING: the least the carriers need of the peak-profile subsystem until it
// lands in profiles/. Then ProfileBase and ProfileInfo come from there (with
// every other field of the per-peak record) and this file goes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Dovrakel::Objects::Profiles {

// A profile term (Gauss, Lorentz, size, strain, aberrations ...).
class ProfileBase;

// A list of profile terms as the owning script object holds it; carriers share
// the owner's very list object.
using ProfileList = std::vector<std::shared_ptr<ProfileBase>>;

// The record of one profile term for one peak; here only the Miller indices of
// the peak's reflection (none for a peak without indices).
struct ProfileInfo {
    std::optional<std::array<std::int32_t, 3>> HKL;
};

}  // namespace Dovrakel::Objects::Profiles
