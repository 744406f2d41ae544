#pragma once
// The element data-file service: f', f'' and absorption of an element at a photon
// energy, read from the per-element tables kept in the program folder. One instance
// serves the process; start-up registers it in the shared container.

#include <string_view>

#include "foundation/VuskResult.h"

namespace Dovrakel::Objects::Atoms {

class AtomInfo;

class IAtomServices {
public:
    virtual ~IAtomServices() = default;

    // The folder under which "HenkeASF" and "Abs" lie. A blank text throws
    // Plinthos::DependencyInjection::ArgumentException naming "dovrakelFolder".
    virtual void SetDovrakelFolder(std::string_view dovrakelFolder) = 0;

    // f' (X) and f'' (Y) of the record's element at energy eV into its Scattering values.
    virtual Plinthos::VuskResult SetAtomScattering(AtomInfo& record, double energy) const = 0;

    // The element's absorption (cm^2/g) at energy eV into the record's Absorption.
    virtual Plinthos::VuskResult SetAbsorption(AtomInfo& record, double energy) const = 0;
};

}  // namespace Dovrakel::Objects::Atoms
