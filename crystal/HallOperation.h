#pragma once
// The generators that a Hall symbol stands for, as 4x4 Seitz matrices (rotation in rows and
// columns 0-2, translation in column 3, last row 0 0 0 1; a position is the column
// (x, y, z, 1), operator on the left), with the centring translations, the group order and
// the centro flag. Built by HallConstructor::Process, expanded by the symmetry closure.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Dovrakel::Crystallography {

using SeitzMatrix = Eigen::Matrix4d;

class HallOperation {
public:
    // One Seitz matrix per centring vector of the lattice letter (identity rotation).
    std::vector<SeitzMatrix> Translations;
    // Passes of right multiplication per generator: order - 1, or 1 for an order-1 generator.
    std::vector<std::uint8_t> Powers;
    // The generators in the order of the symbol; translations are the plain sums of the
    // symbol's translation symbols, not yet reduced.
    std::vector<SeitzMatrix> Seitz;
    // Operators of the group in the conventional cell (at most 192).
    std::uint8_t Order = 0;
    // The symbol began with "-": the group contains the inversion.
    bool Centro = false;

    // Stores the centring matrix of `vector` at `index`.
    void IncludeTranslation(std::size_t index, const Eigen::Vector3d& vector);
    // Stores a generator at `index`: the rotation (identity when none) and the translation
    // (zero when none), with its power count.
    void IncludeSeitz(std::size_t index, std::uint8_t power, const std::optional<Eigen::Matrix3d>& rotation,
                      const std::optional<Eigen::Vector3d>& translation);
    // Adds `vector` to the translation of the generator at `index`.
    void UpdateSeitzTrans(std::size_t index, const Eigen::Vector3d& vector);

    // Reduces each translation component in place, by its value taken to 12 decimals: one
    // becomes 0, beyond one loses its integer part (the sign stays: -1.25 gives -0.25), a
    // value that is 0 to 12 decimals becomes exactly 0. Negative values are not shifted.
    static void Reposition(SeitzMatrix& matrix);
    // True when no element pair differs by more than 1e-12; no reduction modulo 1.
    static bool MatrixEqual(const SeitzMatrix& a, const SeitzMatrix& b);
    // Writes (-R, -t) of the source (R, t) into the target; zero elements stay exactly zero.
    static void InversionOp(const SeitzMatrix& source, SeitzMatrix& target);
};

// |v| to 12 decimal places, ties to even; |v| itself from 1e16 on. The translation and
// position reductions test values with it.
double RoundedMagnitude12(double v);

}  // namespace Dovrakel::Crystallography
