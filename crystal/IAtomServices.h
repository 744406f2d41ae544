#pragma once
// SEAM: the atom data-file service (element data files in the program
// folder). Registered at start-up as one instance built with no collaborator,
// which it takes from the shared container; its operations come with the
// crystal subsystem.

namespace Dovrakel::Objects::Atoms {

class IAtomServices
{
public:
    virtual ~IAtomServices() = default;
};

class AtomServices final : public IAtomServices
{
public:
    AtomServices() = default;
};

} // namespace Dovrakel::Objects::Atoms
