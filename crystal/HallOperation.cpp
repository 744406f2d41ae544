/*
 * Stores centring and generator matrices by index, and offers static helpers that reduce, compare
 * and invert Seitz matrices. The lists must already be long enough, since writes go through at(),
 * which throws std::out_of_range instead of growing them. IncludeSeitz overwrites a whole entry,
 * so it has to precede UpdateSeitzTrans, which adds to it.
 */
#include "crystal/HallOperation.h"

#include <cmath>

namespace Dovrakel::Crystallography {

double RoundedMagnitude12(double v)
{
    const double magnitude = std::fabs(v);
    if (magnitude >= 1e16) return magnitude;
    // nearbyint rounds half to even in the default rounding mode.
    return std::nearbyint(magnitude * 1e12) / 1e12;
}

void HallOperation::IncludeTranslation(std::size_t index, const Eigen::Vector3d& vector)
{
    SeitzMatrix matrix = SeitzMatrix::Identity();
    matrix.block<3, 1>(0, 3) = vector;
    Translations.at(index) = matrix;
}

void HallOperation::IncludeSeitz(std::size_t index, std::uint8_t power, const std::optional<Eigen::Matrix3d>& rotation,
                                 const std::optional<Eigen::Vector3d>& translation)
{
    SeitzMatrix matrix = SeitzMatrix::Identity();
    if (rotation) matrix.block<3, 3>(0, 0) = *rotation;
    if (translation) matrix.block<3, 1>(0, 3) = *translation;
    Seitz.at(index) = matrix;
    Powers.at(index) = power;
}

void HallOperation::UpdateSeitzTrans(std::size_t index, const Eigen::Vector3d& vector)
{
    Seitz.at(index).block<3, 1>(0, 3) += vector;
}

void HallOperation::Reposition(SeitzMatrix& matrix)
{
    for (int row = 0; row < 3; ++row) {
        double& t = matrix(row, 3);
        // The magnitude is tested, so -1 becomes 0 too.
        if (RoundedMagnitude12(t) == 1.0) t = 0.0;
        if (RoundedMagnitude12(t) > 1.0) t -= std::trunc(t);
        // Runs last to clear what the subtraction leaves: 2 + 1e-13 becomes about 1e-13, then 0.
        if (t != 0.0 && RoundedMagnitude12(t) == 0.0) t = 0.0;
    }
}

bool HallOperation::MatrixEqual(const SeitzMatrix& a, const SeitzMatrix& b)
{
    // A NaN element fails the comparison, so such matrices are unequal.
    return ((a - b).cwiseAbs().array() <= 1e-12).all();
}

void HallOperation::InversionOp(const SeitzMatrix& source, SeitzMatrix& target)
{
    // Source and target must be distinct, or this wipes the input.
    target.setZero();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Skipping zeros avoids storing -0.0.
            if (source(row, column) != 0.0) target(row, column) = -source(row, column);
        }
    }
    target(3, 3) = 1.0;
}

}  // namespace Dovrakel::Crystallography
