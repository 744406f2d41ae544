#pragma once
// The profile terms as the carriers of an experiment, a phase and a radiation
// line hold them: the owner's very list of terms, shared with the carriers.
// The terms themselves are the peak-profile subsystem's.

#include <memory>
#include <vector>

namespace Dovrakel::Objects::Profiles {

class ProfileBase;
class ProfileInfo;

using ProfileList = std::vector<std::shared_ptr<ProfileBase>>;

}  // namespace Dovrakel::Objects::Profiles
