#pragma once
// One side of a whole-pattern derivative computed apart from the other, so
// that the two sides of a row can run on two twins of the data objects
// (DerivativeColumns.h). Given a request, DataXYE::CalculeYDeriv takes the
// steps and chooses the sides exactly as it always does, and then:
//  - asked for the plus or the minus side, calculates that side's pattern
//    alone into `pattern` (the object's points in flat order) and returns;
//    a side the choice does not use is not calculated (`used` stays false);
//  - asked to form the derivative, calculates no pattern: where it would
//    calculate a side it takes the one in `plus` or `minus`, and forms the
//    derivative from them as it forms it from its own.
// A side that gives NaN or charges an error to a variable is `failed`; the
// request writes no line about it (the row is then computed the ordinary way).

#include <span>

namespace Dovrakel::Objects::Data {

class DerivativeSideRequest {
public:
    enum class Kind { Plus, Minus, Form };

    const Kind kind;
    const std::span<double> pattern;                  // Plus, Minus: the side calculated
    const std::span<const double> plus = {}, minus = {};  // Form: the sides calculated before
    bool used = false;
    bool failed = false;
};

}  // namespace Dovrakel::Objects::Data
