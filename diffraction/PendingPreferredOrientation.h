#pragma once
// PENDING: the preferred-orientation models a PHASE block may hold. Until
// their construction exists, no child word is such a model; then the models'
// own base replaces this file and the phase's one call stays as it is.

#include <cstdint>
#include <memory>
#include <vector>

#include "language/ObjectFields.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Diffraction {

class PreferredOrientationBase : public ObjectBase {
public:
    using List = std::vector<std::shared_ptr<PreferredOrientationBase>>;

    // For a child record: when the word names a model, makes it (or processes
    // again the one at position `count`), keeps it in `models`, advances
    // `count` and answers true. Here: false for every word.
    static bool ProcessPOrientation(const Dovrakel::ObjectFields& /*record*/, std::shared_ptr<List>& /*models*/,
                                    std::int32_t& /*count*/)
    {
        return false;
    }
};

}  // namespace Dovrakel::Objects::Diffraction
