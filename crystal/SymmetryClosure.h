#pragma once
// The full operator list of a space group from its Hall generators, and the distinct
// equivalent positions of a point under it. Stateless; the operator list is only read while
// positions are built, so several points may be handled at once.

#include "crystal/HallOperation.h"

#include <Eigen/Core>

#include <optional>
#include <vector>

namespace Dovrakel::Crystallography {

// The cell's operators: Order slots, slot 0 the identity. A slot may in principle stay empty;
// for every setting of the table all are filled.
using OperatorArray = std::vector<std::optional<SeitzMatrix>>;

// A fractional position as the column (x, y, z, 1).
using Position = Eigen::Vector4d;

}  // namespace Dovrakel::Crystallography

namespace Dovrakel::Crystallography::SGMethods {

// Fills `operators` (already sized to the group order, slots empty) with the identity, the
// products of the generators in generation order, then the inversion images (centrosymmetric
// groups), then every operator so far times each centring translation. Translations are
// reduced by HallOperation::Reposition. A new operator for a full array is a programming fault
// (std::logic_error).
void AllPositionsGeneration(OperatorArray& operators, const HallOperation& hall);

// Replaces `positions` with the distinct images of (x, y, z) under the operators, normalised
// into [0, 1), in the order of the operators that first produce them (empty slots skipped).
// Without operators the single point (x, y, z) as it is.
void CalculeAtomsPositions(const OperatorArray* operators, double x, double y, double z,
                           std::vector<Position>& positions);

// Brings each coordinate into [0, 1): tested to 12 decimals, a one or a zero becomes exactly
// 0 and a value beyond one loses its integer part; a negative value then gains 1.
void RoundPosition(Position& position);

}  // namespace Dovrakel::Crystallography::SGMethods
