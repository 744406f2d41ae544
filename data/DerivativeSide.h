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

#include <functional>
#include <span>

namespace Dovrakel::Objects::Data {

// The steps and sides of one variable's derivative, planned once by the rule
// every route follows: the forward step s+, the backward step s- turned from
// it when a side needs it, and the sides used (both when asked for; else
// forward, unless a step below a thousandth of the relative step 1e-4 of the
// displaced value, as a variable held at a restraint has, makes it backward
// or both). None is possible when both steps are 0.
struct DerivativeSteps {
    enum class Side { Forward, Backward, Both };

    double plus = 0.0;
    double minus = 0.0;  // when haveMinus
    bool haveMinus = false;
    Side side = Side::Both;
    bool possible = true;

    // The divisor of the difference of the sides used.
    double Divisor() const { return side == Side::Both ? plus - minus : (side == Side::Forward ? plus : -minus); }

    // `step(backward)` takes the variable's forward step (false), or turns
    // the backward one from the forward one (true), and answers it;
    // `valueAt(step)` is the variable's value displaced by `step`.
    static DerivativeSteps Plan(bool bothSides, const std::function<double(bool)>& step,
                                const std::function<double(double)>& valueAt);
};

class DerivativeSideRequest {
public:
    enum class Kind { Plus, Minus, Form };

    const Kind kind;
    const std::span<double> pattern;                      // Plus, Minus: the side calculated
    const std::span<const double> plus = {}, minus = {};  // Form: the sides calculated before
    bool used = false;
    bool failed = false;
};

}  // namespace Dovrakel::Objects::Data
