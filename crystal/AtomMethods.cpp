/*
 * Compares fractional coordinates with two constant tables of fractions. Snapping uses a fixed
 * 12-decimal rounding, whereas the special-position test takes its tolerance from the number of
 * decimals written, and only for thirds and sixths. Reduction into the cell is separate, so
 * callers that need it must do it first.
 */
#include "crystal/AtomMethods.h"

#include <array>
#include <cmath>

#include "foundation/NumberServices.h"

namespace Dovrakel::Objects::Atoms::AtomMethods {
namespace {

constexpr std::array<double, 12> SpecialFractions = {
    0.0, 1.0 / 8, 1.0 / 4, 3.0 / 8, 1.0 / 2, 5.0 / 8, 3.0 / 4, 7.0 / 8, 1.0 / 6, 1.0 / 3, 2.0 / 3, 5.0 / 6};
constexpr std::array<double, 4> RepeatingFractions = {1.0 / 3, 2.0 / 3, 1.0 / 6, 5.0 / 6};

constexpr double PositionTolerance = 1e-12;
// Beyond this, a value has too few decimals to stand for a repeating fraction (0.33 is not 1/3).
constexpr double RepeatingToleranceLimit = 0.001;

// d to 12 decimals, ties to even; from 1e16 on there is nothing left to round.
double Round12(double d)
{
    if (std::fabs(d) >= 1e16) return d;
    return std::nearbyint(d * 1e12) / 1e12;
}

}  // namespace

double RoundSpecialPosition(double x)
{
    for (const double a : SpecialFractions) {
        // 0.3333333333333 is about 3e-14 from 1/3, rounds to zero and snaps; 0.3333 is 3e-5 away
        // and stays.
        if (Round12(std::fabs(std::fabs(x) - a)) == 0.0) return x < 0 ? -a : a;
    }
    return x;
}

double GetToleranceFromDouble(double x)
{
    return std::pow(10.0, -Plinthos::Numbers::NumbersMethods::Instance().CountDecimal(x));
}

bool IsRepeatingDecimalPosition(double x)
{
    const double t = GetToleranceFromDouble(x);
    if (t > RepeatingToleranceLimit) return false;
    for (const double r : RepeatingFractions) {
        // For 0.3333 the tolerance is 1e-4 and the distance 3.3e-5, so it passes.
        if (std::fabs(std::fabs(x) - r) < t) return true;
    }
    return false;
}

double GetToleranceForPosition(double x)
{
    if (!IsRepeatingDecimalPosition(x)) return PositionTolerance;
    const double t = GetToleranceFromDouble(x);
    // Fifteen written decimals would give 1e-15, which the floor lifts to 1e-12.
    return t < PositionTolerance ? PositionTolerance : t;
}

bool IsSpecialPosition(double x)
{
    const double tolerance = GetToleranceForPosition(x);
    for (const double a : SpecialFractions) {
        if (std::fabs(std::fabs(x) - a) < tolerance) return true;
    }
    return false;
}

double BoundAtomPosition(double x)
{
    // This step can yield exactly 1, as for -1, so the reduction below must follow it.
    if (x < 0) x = std::fmod(x, 1.0) + 1.0;
    if (x >= 1) x = std::fmod(x, 1.0);
    return x;
}

}  // namespace Dovrakel::Objects::Atoms::AtomMethods
