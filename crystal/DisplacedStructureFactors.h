#pragma once
// |F|² of a cell's reflections at the atom values the calling thread sees (a
// derivative step under a ThreadDisplacement), without touching the cell: the
// atoms' parameters are evaluated afresh, and each reflection's |F|² comes from
// the sums the cell's structure-factor step kept for it, with the share of each
// atom whose values moved taken out and its displaced share put in. A
// derivative with respect to a coordinate, an occupancy or a Uiso then costs
// the terms of one atom per reflection, whatever the number of atoms; the value
// differs from a sum over every atom at the displaced values only by rounding.
// A record without kept terms (the cell's cache did not fit its budget) has the
// terms and sums of every atom formed afresh, to the same bits, so the result
// does not depend on what was kept.
//
// The record's |F|² must be that of the values the cell was last calculated
// with (KeptTermsCurrent tells). A move the cell would answer otherwise than
// with new |F|² (a coordinate that its site fixes, a value that lands on a
// special position, a change of the number of equivalent positions: the cell
// would look for the site again and may build a new list) is refused, and the
// caller computes that derivative the whole-pattern way. A free coordinate of
// a site that leaves a special value has its site looked for again, as the
// atom does; the move is refused unless the same site, with the same fixed
// coordinates, is found.
//
// Threads: Prepare and F2 write only this object; the cell, its atoms and its
// records are read. One object per thread, or, once prepared, F2 with a
// scratch of each thread's own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crystal/CellMethods.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
}

namespace Dovrakel::Objects::Crystallography {

class Cell;

class DisplacedStructureFactors {
public:
    enum class State { Unchanged, Changed, Refused };

    // Evaluates every atom's coordinates, occupancy and Uiso with `data` on the
    // calling thread and notes those that differ from the cell's values.
    State Prepare(const Cell& cell, const Math::CarrierToCalcule* data);

    // |F|² of a record of the cell at the prepared values; the record must be
    // current (KeptTermsCurrent). Only after Prepare answered Changed.
    double F2(const ReflectionHKL& record) { return F2(record, fresh_); }
    // The same with `scratch` for the terms of a record without current kept
    // ones: an object prepared once is then read by several threads at once,
    // each with a scratch of its own.
    double F2(const ReflectionHKL& record, StructureFactorTerms& scratch) const;

    // The record's |F|² is what the atoms as the cell last saw them give: its
    // kept terms, when it has current ones, sum to its kept sums and those to
    // its |F|², or else the terms formed afresh sum to it, exactly.
    static bool KeptTermsCurrent(const Cell& cell, const ReflectionHKL& record);

private:
    struct MovedAtom {
        std::size_t index = 0;
        std::vector<Dovrakel::Crystallography::Position> positions;
        double occupation = 0.0;
        double uiso = 0.0;
        bool positionsMoved = false;
        bool valuesMoved = false;
    };

    const Cell* cell_ = nullptr;
    std::vector<MovedAtom> moved_;  // in atom order
    std::size_t movedCount_ = 0;    // the entries of moved_ in use (kept for their storage)
    std::uint64_t latestChange_ = 0;  // the latest pass at which an atom's state changed
    StructureFactorTerms fresh_;      // the terms of a record without current kept ones
};

}  // namespace Dovrakel::Objects::Crystallography
