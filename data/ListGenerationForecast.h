#pragma once
// Which variable of a Jacobian pass will make a cell generate its reflection
// list again.
//
// A cell generates its list again when one of its lattice parameters has
// moved too far from its value at the last generation, or the d range of its
// data object has (Cell::LatticeParameterMoved, Cell::DRangeMoved). A
// derivative step is 1e-4 of the variable's value, so once the lattice has
// drifted close to the limit a side of a cell parameter crosses it, and the
// run's list is generated again in the middle of the pass: every later row of
// the pass sees the new list, and a row computed before with the old one is
// of no use.
//
// The forecast walks the variables in the pass's order and, at every side the
// pass takes of each (planned as every route plans them,
// DerivativeRows::PlanSides), reads each cell's lattice parameters and the d
// range its data object would take (from the data's angles and the
// wavelengths of its radiations), with the variable displaced for the calling
// thread only (ThreadDisplacement). It writes nothing: every variable's Delta
// is put back as it was, and no cache of an expression is stored. Every side
// is measured from the cells' last generations as they are now, and the first
// side that moves a cell far enough ends the forecast: what the list
// generated there changes is foreseen again once it has been generated.
//
// It reads lattices and wavelengths only: a list generated again for another
// reason (a space group or a site that changed, a lattice whose parameters
// cannot be used at a side) is not foreseen, and a side whose parameters read
// NaN is taken to generate nothing. A forecast decides only when rows are
// computed, never what they hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

class DataXYE;

// The index in `keys` of the first variable one of whose derivative sides
// makes a cell of the objects generate its list again; keys.size() when none
// is foreseen. The objects are taken as they are now (each cell's last
// generation), at the present values.
std::size_t FirstListGeneration(const std::vector<std::shared_ptr<DataXYE>>& objects,
                                std::span<const std::int32_t> keys, bool bothSides, IPools& pools);

}  // namespace Dovrakel::Objects::Data
