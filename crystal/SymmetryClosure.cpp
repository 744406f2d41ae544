/*
 * Expands a Hall description into a list of symmetry operators, and applies such a list to a point
 * to collect its distinct images. Operators enter through one append step that reduces and
 * compares them, so later stages can multiply freely and let repeats fall away. The stages run in
 * a fixed order, each working on what the earlier ones left in the caller's array.
 */
#include "crystal/SymmetryClosure.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace Dovrakel::Crystallography::SGMethods {
namespace {

// Appends a candidate that no filled slot equals; reports whether it was new.
class OperatorFill {
public:
    explicit OperatorFill(OperatorArray& operators) : operators_(operators) {}

    std::size_t Count() const { return count_; }
    bool Full() const { return count_ == operators_.size(); }
    const SeitzMatrix& operator[](std::size_t i) const { return *operators_[i]; }

    // Taken by value because Reposition changes it before the comparison. Duplicates are looked
    // for before the array is tested for room, so a repeat is harmless even when every slot is
    // filled.
    bool TryAppend(SeitzMatrix candidate)
    {
        HallOperation::Reposition(candidate);
        for (std::size_t i = 0; i < count_; ++i) {
            if (HallOperation::MatrixEqual(*operators_[i], candidate)) return false;
        }
        if (Full()) throw std::logic_error("symmetry closure: a new operator finds no free slot");
        operators_[count_++] = candidate;
        return true;
    }

private:
    OperatorArray& operators_;
    std::size_t count_ = 0;
};

}  // namespace

void AllPositionsGeneration(OperatorArray& operators, const HallOperation& hall)
{
    // With no slots, appending the identity would already throw.
    if (operators.empty()) return;
    OperatorFill fill(operators);
    fill.TryAppend(SeitzMatrix::Identity());

    // Each pass multiplies everything found so far by the generator from the right, so the first
    // generator's passes give its powers and later ones their products with what exists.
    std::size_t available = fill.Count();
    for (std::size_t k = 0; k < hall.Seitz.size(); ++k) {
        // The bound stays fixed during a pass, so new products wait for the next one: from the
        // identity alone, three passes of g give g, then g², then g³.
        for (std::uint8_t pass = 0; pass < hall.Powers[k]; ++pass) {
            for (std::size_t j = 0; j < available && !fill.Full(); ++j) {
                fill.TryAppend(fill[j] * hall.Seitz[k]);
            }
            available = fill.Count();
        }
    }

    if (hall.Centro) {
        const std::size_t before = fill.Count();
        for (std::size_t j = 0; j < before && !fill.Full(); ++j) {
            SeitzMatrix image;
            HallOperation::InversionOp(fill[j], image);
            fill.TryAppend(image);
        }
    }

    // Unlike the loops above, this one does not stop at a full array, so a surplus centring
    // product throws instead of being dropped.
    const std::size_t before = fill.Count();
    for (std::size_t j = 0; j < before; ++j) {
        for (const SeitzMatrix& centring : hall.Translations) fill.TryAppend(fill[j] * centring);
    }
}

void RoundPosition(Position& position)
{
    for (int i = 0; i < 3; ++i) {
        double& v = position[i];
        if (RoundedMagnitude12(v) == 1.0) v = 0.0;
        if (RoundedMagnitude12(v) > 1.0) v -= std::trunc(v);
        // Must precede the sign test: a residue such as -1e-14 would otherwise gain 1 and land
        // just below one instead of at 0.
        if (v != 0.0 && RoundedMagnitude12(v) == 0.0) v = 0.0;
        if (v < 0.0) v += 1.0;
    }
}

void CalculeAtomsPositions(const OperatorArray* operators, double x, double y, double z,
                           std::vector<Position>& positions)
{
    positions.clear();
    const Position p(x, y, z, 1.0);
    if (operators == nullptr) {
        positions.push_back(p);
        return;
    }
    for (const std::optional<SeitzMatrix>& op : *operators) {
        if (!op) continue;
        Position q = *op * p;
        RoundPosition(q);
        bool known = false;
        for (const Position& existing : positions) {
            // Plain differences without wrap-around, which rely on RoundPosition having reduced q
            // first.
            if (std::fabs(existing[0] - q[0]) < 1e-12 && std::fabs(existing[1] - q[1]) < 1e-12 &&
                std::fabs(existing[2] - q[2]) < 1e-12) {
                known = true;
                break;
            }
        }
        if (!known) positions.push_back(q);
    }
}

}  // namespace Dovrakel::Crystallography::SGMethods
