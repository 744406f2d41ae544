#pragma once
// The per-element record of an experiment: the element's anomalous scattering
// (f', f'') and absorption at the experiment's photon energy, the window of data-file
// rows they were interpolated from, and the atomic weight used for cell masses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/PointNode.h"

namespace Dovrakel::Objects::Atoms {

// One cached row of an element's anomalous-scattering file.
struct ASFExpInfo {
    double Energy = 0.0;  // photon energy, eV
    double F1 = 0.0;      // f1, electrons (f' = f1 - Z)
    double F2 = 0.0;      // f2 = f'', electrons
};

// One cached row of an element's absorption file.
struct AbsExpInfo {
    double Energy = 0.0;  // photon energy, eV
    double Value = 0.0;   // mass attenuation coefficient, cm^2/g
};

// One per element and experiment, shared by every atom of that element in the
// experiment's cells. Not locked: a record is written by one data operation at a time,
// before the phases that read it are calculated in parallel.
class AtomInfo {
public:
    AtomInfo(std::int32_t z, std::optional<std::string> symbol);

    std::optional<std::string> Symbol;             // upper case ("FE"); absent in a cleared record
    std::optional<Math::PointNode> Scattering;     // X = f', Y = f''; nodes only from a script object
    Math::Point PreviousValues;                    // Scattering values before their last change
    std::vector<ASFExpInfo> ScatteringRows;        // cached window, ascending energy
    std::vector<AbsExpInfo> AbsorptionRows;        // cached window, ascending energy
    double Weight = 0.0;                           // atomic weight, g/mol
    double Absorption = 0.0;                       // at the last energy served, cm^2/g
    std::int32_t Z = 0;                            // atomic number; 0 in a cleared record

    // True for a cleared record: no element, no weight, no scattering nodes, zero or no
    // scattering values and no cached scattering rows (absorption is not looked at).
    bool get_IsClean() const;

    // Back to the cleared state: no element, zero weight and absorption, an empty
    // scattering holder, PreviousValues (0, 0) and no cached rows.
    void ClearAllData();
};

}  // namespace Dovrakel::Objects::Atoms
