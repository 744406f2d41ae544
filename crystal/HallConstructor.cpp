/*
 * Turns a Hall symbol into a HallOperation: centring translations, an inversion flag, one Seitz
 * matrix with its power for each generator, and the group order as a running product. Process
 * matches the whole symbol, sizes the slots, then reads the operators from left to right, because
 * an operator without an axis symbol takes its axis from the one before it. For each generator
 * RotationRT fills the slot before TrasnlationRT updates its translation. A change of basis is
 * applied last, and notation that the tables do not cover throws instead of giving a partial
 * result.
 */
#include "crystal/HallConstructor.h"

#include "foundation/NumberParse.h"
#include "language/SharedPatterns.h"
#include "language/objects/ProgrammingFaults.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace Dovrakel::Crystallography {
namespace {

using Objects::NotImplementedException;

// Rotation matrices of Hall's notation by order and axis code, rows in sequence.
struct RotationEntry {
    int Order;
    // 0, 1 and 2 are x, y and z; 3 to 8 are the face diagonals, two for each preceding axis x, y,
    // z; 9 is the body diagonal.
    int Axis;
    std::array<double, 9> Rows;
};

constexpr std::array<RotationEntry, 19> Rotations = {{
    {2, 0, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {2, 1, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {2, 2, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    {2, 3, {-1, 0, 0, 0, 0, -1, 0, -1, 0}},
    {2, 4, {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {2, 5, {0, 0, -1, 0, -1, 0, -1, 0, 0}},
    {2, 6, {0, 0, 1, 0, -1, 0, 1, 0, 0}},
    {2, 7, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
    {2, 8, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {3, 0, {1, 0, 0, 0, 0, -1, 0, 1, -1}},
    {3, 1, {-1, 0, 1, 0, 1, 0, -1, 0, 0}},
    {3, 2, {0, -1, 0, 1, -1, 0, 0, 0, 1}},
    {3, 9, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
    {4, 0, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    {4, 1, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
    {4, 2, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
    {6, 0, {1, 0, 0, 0, 1, -1, 0, 1, 0}},
    {6, 1, {0, 0, 1, 0, 1, 0, -1, 0, 1}},
    {6, 2, {1, -1, 0, 1, 0, 0, 0, 0, 1}},
}};

Eigen::Matrix3d RotationOf(int order, int axis)
{
    // Must come before the search: the table has no rows of order 1, and the axis code may be -1
    // here.
    if (order == 1) return Eigen::Matrix3d::Identity();
    for (const RotationEntry& entry : Rotations) {
        if (entry.Order == order && entry.Axis == axis) {
            // Eigen stores matrices by column unless told otherwise; without RowMajor the rows of
            // the table would be read as columns and the rotation transposed.
            return Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(entry.Rows.data());
        }
    }
    throw NotImplementedException("Hall symbol: no rotation of order " + std::to_string(order) + " about axis code " +
                                  std::to_string(axis));
}

std::vector<Eigen::Vector3d> CentringVectors(char lattice)
{
    // The zero translation is left out, so P gives an empty list; Process adds one when it counts
    // lattice points.
    switch (lattice) {
    case 'P': return {};
    case 'A': return {{0.0, 0.5, 0.5}};
    case 'B': return {{0.5, 0.0, 0.5}};
    case 'C': return {{0.5, 0.5, 0.0}};
    case 'I': return {{0.5, 0.5, 0.5}};
    case 'F': return {{0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}, {0.5, 0.5, 0.0}};
    case 'R': return {{1.0 / 3, 2.0 / 3, 2.0 / 3}, {2.0 / 3, 1.0 / 3, 1.0 / 3}};
    default: throw NotImplementedException(std::string("Hall symbol: unknown lattice letter ") + lattice);
    }
}

// The axis code of one operator from its explicit axis symbol, or from Hall's implicit-axis
// rules given the previous operator's axis code and order.
int AxisCode(std::string_view symbol, int order, std::size_t position, int previousAxis, int previousOrder)
{
    if (!symbol.empty()) {
        switch (symbol.front()) {
        case 'X': return 0;
        case 'Y': return 1;
        case 'Z': return 2;
        case '*': return 9;
        // Face diagonals perpendicular to the previous axis.
        case '\'': return previousAxis >= 0 && previousAxis <= 2 ? 3 + 2 * previousAxis : previousAxis;
        // After an operator along z (code 2), ' gives 3 + 4 = 7 and " gives 8. A previous code
        // outside 0 to 2 is passed on unchanged.
        case '"': return previousAxis >= 0 && previousAxis <= 2 ? 4 + 2 * previousAxis : previousAxis;
        default: break;
        }
    }
    // A first operator without an axis symbol lies along z.
    if (position == 0) return 2;
    switch (order) {
    // Order 1 has no axis; -1 also keeps a later ' or " from computing a diagonal from it.
    case 1: return -1;
    case 2:
        // A twofold lies along x after a 2 or 4, and along the a-b diagonal (code 7) after a 3 or
        // 6.
        if (previousOrder == 2 || previousOrder == 4) return 0;
        if (previousOrder == 3 || previousOrder == 6) return 7;
        return previousAxis;
    case 3: return 9;
    default:
        throw NotImplementedException("Hall symbol: order-" + std::to_string(order) +
                                      " operator without axis symbol after the first position");
    }
}

}  // namespace

void HallConstructor::RotationRT(HallOperation& operation, std::size_t index, int order, int axis, bool improper)
{
    // The stored power is N - 1, so 3 for a fourfold. Order 1 would give 0; it gets 1 because
    // Process sends it here only when it is improper or carries a translation, and it then doubles
    // the group order below.
    const std::uint8_t power = order == 1 ? 1 : static_cast<std::uint8_t>(order - 1);
    operation.IncludeSeitz(index, power, RotationOf(order, axis), std::nullopt);
    // Only the 3×3 rotation block is negated; the translation column and the bottom row must keep
    // their values.
    if (improper) operation.Seitz[index].block<3, 3>(0, 0) *= -1.0;
    // The factors multiply up across the generators: "-F 4 2 3" starts at 4 × 2 = 8 and ends at 8
    // × 4 × 2 × 3 = 192, which still fits the byte.
    operation.Order = static_cast<std::uint8_t>(operation.Order * (order == 1 ? 2 : order));
}

void HallConstructor::TrasnlationRT(HallOperation& operation, double order, std::size_t index, char symbol, int axis)
{
    Eigen::Vector3d vector = Eigen::Vector3d::Zero();
    switch (symbol) {
    case 'A': vector = {0.5, 0.0, 0.0}; break;
    case 'B': vector = {0.0, 0.5, 0.0}; break;
    case 'C': vector = {0.0, 0.0, 0.5}; break;
    case 'N': vector = {0.5, 0.5, 0.5}; break;
    case 'U': vector = {0.25, 0.0, 0.0}; break;
    case 'V': vector = {0.0, 0.25, 0.0}; break;
    case 'W': vector = {0.0, 0.0, 0.25}; break;
    case 'D': vector = {0.25, 0.25, 0.25}; break;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
        // A screw component: d/N of a lattice vector along the rotation axis.
        if (axis < 0 || axis > 2) {
            throw NotImplementedException("Hall symbol: screw translation on axis code " + std::to_string(axis));
        }
        // The order arrives as a double so that this is not an integer division: '1' on a fourfold
        // gives 0.25, where integers would give 0. The check above keeps diagonal codes and -1
        // from indexing the three components.
        vector[axis] = (symbol - '0') / order;
        break;
    default: throw NotImplementedException(std::string("Hall symbol: unknown translation symbol ") + symbol);
    }
    operation.UpdateSeitzTrans(index, vector);
}

HallOperation HallConstructor::Process(std::string_view hall)
{
    HallOperation operation;
    const Plinthos::Text::RegexMatch symbol = RegExBase::HallSymbolPattern().Match(hall);
    // Counted ahead of the operator loop, because the generator slots are sized before the
    // operators are parsed.
    const std::size_t identities = RegExBase::HallIdentityPattern().Matches(hall).size();

    const std::string& lattice = symbol.Group("Lattice").Value;
    // Rejected before front() is read and before anything is sized.
    if (lattice.size() != 1) {
        throw NotImplementedException("Hall symbol not recognised: " + std::string(hall));
    }
    const std::vector<Eigen::Vector3d> centring = CentringVectors(lattice.front());
    operation.Translations.resize(centring.size());
    // One more than the listed vectors, for the zero translation: 1 for P, 2 for C, 3 for R, 4 for
    // F.
    operation.Order = static_cast<std::uint8_t>(centring.size() + 1);

    // The inversion is kept as a flag that doubles the order; it takes no generator slot.
    if (symbol.Group("Inverse").Success) {
        operation.Centro = true;
        operation.Order = static_cast<std::uint8_t>(operation.Order * 2);
    }

    const auto& captures = symbol.Group("Operations").Captures;
    // Both counts are unsigned, so without this check the subtraction below could wrap round to a
    // huge slot count.
    if (captures.size() < identities) {
        throw NotImplementedException("Hall symbol not recognised: " + std::string(hall));
    }
    const std::size_t generators = captures.size() - identities;
    operation.Seitz.resize(generators);
    operation.Powers.resize(generators);

    for (std::size_t i = 0; i < centring.size(); ++i) operation.IncludeTranslation(i, centring[i]);

    // The next free slot, which falls behind k once an identity has been skipped; the axis rules
    // use k, the position in the symbol.
    std::size_t next = 0;
    int previousAxis = -1;  // neither is set before the first operator
    int previousOrder = 0;
    for (std::size_t k = 0; k < captures.size(); ++k) {
        const Plinthos::Text::RegexMatch op = RegExBase::HallOperatorPattern().Match(captures[k].Value);
        const int order = op.Group("N").Value.front() - '0';
        const bool improper = op.Group("Improprer").Success;
        const auto& translations = op.Group("T").Captures;

        // In "P 4 2 3" the axis codes come out as 2 (first position), 0 (a 2 after a 4) and 9 (a 3
        // later on).
        const int axis = AxisCode(op.Group("A").Value, order, k, previousAxis, previousOrder);
        // Updated before the identity is skipped, so an operator after " 1" sees a previous order
        // of 1.
        previousAxis = axis;
        previousOrder = order;

        // The explicit identity (" 1") takes no slot.
        if (order == 1 && !improper && translations.empty()) continue;

        RotationRT(operation, next, order, axis, improper);
        for (const Plinthos::Text::RegexCapture& t : translations) {
            TrasnlationRT(operation, order, next, t.Value.front(), axis);
        }
        ++next;
    }
    // A repeated explicit identity (" 1 1") leaves a generator slot that nothing fills.
    if (next != generators) {
        throw NotImplementedException("Hall symbol not recognised: " + std::string(hall));
    }

    if (symbol.Group("V").Success) {
        // The last matrix is taken with back() below, which needs a list that is not empty.
        if (operation.Seitz.empty()) {
            throw std::out_of_range("Hall symbol: change of basis without generators: " + std::string(hall));
        }
        // Components in twelfths of the cell edges.
        SeitzMatrix v = SeitzMatrix::Identity();
        // A pure shift is inverted by changing its sign: a component of 1 puts 1/12 in v and -1/12
        // here.
        SeitzMatrix vInverse = SeitzMatrix::Identity();
        const char* names[] = {"VA", "VB", "VC"};
        for (int i = 0; i < 3; ++i) {
            const double component = *Plinthos::Numbers::ParseDouble(symbol.Group(names[i]).Value) / 12.0;
            v(i, 3) = component;
            vInverse(i, 3) = -component;
        }
        SeitzMatrix& last = operation.Seitz.back();
        last = (v * last * vInverse).eval();
    }
    return operation;
}

}  // namespace Dovrakel::Crystallography
