#pragma once
// SEAM: what an experimental pattern drives in its phases. The phase object
// derives from PhaseCalculation; the pattern keeps its phases in a list of
// this type, asks their cells for their atoms when it builds its element
// table, pre-calculates them in a parallel loop and adds their peaks into
// its calculated pattern.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/CarrierExperimental.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Diffraction {

// One atom of a phase's cell as the element table needs it: the species key
// as written ("Fe3+", "CuISO"; empty when the atom has none) and the atomic
// number (0 when unknown).
struct PhaseAtom {
    std::string Key;
    std::int16_t Z = 0;
};

class PhaseCalculation : public ObjectBase {
public:
    using ObjectBase::CalculeYc;
    using ObjectBase::PreCalcule;

    // The per-cycle preparation of the phase for this pattern (cell,
    // reflections, peaks, profiles). Runs on a pool thread at the same time as
    // the other phases of the pattern, so it writes only what belongs to the
    // phase; it returns at once when the run is cancelled and reports its
    // failures as errors of the run.
    virtual void PreCalcule(const AllCarriers::CarrierExperimental& experimental) = 0;

    // Adds the phase's peaks into `yc`, one array per data file or interval.
    virtual void CalculeYc(std::vector<std::vector<double>>& yc,
                           const AllCarriers::CarrierExperimental& experimental) = 0;

    // The atoms of the phase's cell in the cell's order; none when the phase
    // has no cell or its cell has no atoms.
    virtual std::optional<std::vector<PhaseAtom>> GetAtoms() const = 0;
};

}  // namespace Dovrakel::Objects::Diffraction
