#pragma once
// SEAM: the Wyckoff-position service of the crystal objects. Registered at
// start-up as a lazy singleton; its operations come with the crystal subsystem.

namespace Dovrakel::Objects::Atoms {

class IWyckoffServices
{
public:
    virtual ~IWyckoffServices() = default;
};

// The default implementation, made with its constructor without arguments.
class WyckoffServices final : public IWyckoffServices
{
public:
    WyckoffServices() = default;
};

} // namespace Dovrakel::Objects::Atoms
