#pragma once
// When a fractional coordinate counts as a special value: the snap of a coordinate that equals
// a special fraction to within rounding, the test whether it is special, the tolerances that
// let a third or a sixth written with a few decimals (0.3333, 0.6667) count as that fraction,
// and the reduction into [0, 1). Pure functions over two constant tables; any thread may call
// them.

namespace Dovrakel::Objects::Atoms::AtomMethods {

// The special fraction (0, 1/8 .. 7/8, 1/6, 1/3, 2/3, 5/6), with the sign of x, that |x| equals
// to 12 decimals; otherwise x unchanged. Only values within about 5e-13 of a fraction move.
double RoundSpecialPosition(double x);

// True when |x| lies within GetToleranceForPosition(x) of a special fraction. No reduction into
// the cell first: 1.5 is not special.
bool IsSpecialPosition(double x);

// True for a value written with at least three decimals that lies, within 10^-decimals, on a
// third or a sixth (0.333, 0.6667, -0.1667); 0.33 and 1.3333 are not.
bool IsRepeatingDecimalPosition(double x);

// 10 to the power minus the number of decimals of x (1 for NaN and whole numbers).
double GetToleranceFromDouble(double x);

// The tolerance for comparing x with a fraction: that of its written decimals for a truncated
// third or sixth (never below 1e-12), else 1e-12.
double GetToleranceForPosition(double x);

// x reduced into [0, 1): -0.25 gives 0.75, -1 and 1 give 0; NaN stays NaN.
double BoundAtomPosition(double x);

}  // namespace Dovrakel::Objects::Atoms::AtomMethods
