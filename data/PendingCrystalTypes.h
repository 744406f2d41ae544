#pragma once
// PENDING: the least the carriers need of the crystal-structure subsystem
// until it lands in crystal/: the per-element record of an experiment's element
// table (atomic number, symbol, anomalous-scattering and absorption values),
// which the carrier only holds.

namespace Dovrakel::Objects::Atoms {

class AtomInfo;

}  // namespace Dovrakel::Objects::Atoms
