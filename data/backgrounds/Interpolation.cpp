/*
 * Turns a list of point parameters into a broken-line background in two stages. PreCalcule
 * evaluates the arrays, resolves each into an (x, y) through GetXY and checks the order of the x;
 * CalculeYc then only draws the stored result. The flag linesValid links the two: it is true only
 * after a pre-calculation that found two or more points in increasing order, so CalculeYc must
 * follow PreCalcule and adds nothing after a failed one. The geometry itself is left to the
 * polyline functions.
 */
#include "data/backgrounds/Interpolation.h"

#include <charconv>
#include <span>
#include <string>

#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/objects/PropertyArrayDecimal.h"

namespace Dovrakel::Objects::Functions {

namespace {

std::string IndexText(std::size_t value)
{
    // The largest 64-bit value has twenty digits, so 24 characters are enough; to_chars writes no
    // terminator, hence the pair of pointers below.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Null when parameter i is of another kind. The caller must keep i below the number of parameters,
// as nothing checks it here.
const PropertyArrayDecimal* ArrayAt(const ObjectBase& object, std::size_t i)
{
    return dynamic_cast<const PropertyArrayDecimal*>((*object.Parameters)[i].get());
}

}  // namespace

const SignatureTable* Interpolation::ParametersType() const
{
    static const SignatureTable table{
        Signature{{PropertyType::ArrayDecimal, PropertyType::ArrayDecimal, PropertyType::MoreOfLast}}};
    return &table;
}

const ParameterTable<ValueEntry>* Interpolation::ParameterPossibilities() const
{
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{{std::vector<std::int32_t>{1, 2}, 0}}};
    return &table;
}

void Interpolation::VerifyProcess()
{
    const std::size_t n = Parameters ? Parameters->size() : 0;
    // No return here: a single point still has its length checked below.
    if (n < 2) pools()->ErrorsWrite(Line(), 1132, ObjectClass(), "Interpolation must have at least two parameters");
    for (std::size_t i = 0; i < n; ++i) {
        const PropertyArrayDecimal* array = ArrayAt(*this, i);
        const std::int32_t count = array != nullptr && array->Value ? array->Value->get_Count() : 0;
        if (count != 1 && count != 2) {
            pools()->ErrorsWrite(Line(), 2310, ObjectClass(), "ArrayDecimal parameters must have one or two decimal");
            return;
        }
    }
}

void Interpolation::GetXY(const std::optional<std::vector<double>>& point, std::array<double, 2>& result,
                          const DataPoints& dataPoints) const
{
    if (!point) return;
    // Without abscissae this empty list stands in, so a lone [x] gets a NaN y while a full [x y]
    // passes unchanged.
    static const Segments none;
    const Segments& x = dataPoints.xValues ? *dataPoints.xValues : none;
    const std::span<const double> steps =
        dataPoints.steps ? std::span<const double>(*dataPoints.steps) : std::span<const double>();
    const PointXY p = PointFromData(*point, x, dataPoints.yValues ? &*dataPoints.yValues : nullptr, steps);
    result = {p.X, p.Y};
}

void Interpolation::PreCalcule(const DataCarrier& data, const DataPoints& dataPoints)
{
    FunctionBase::PreCalcule(data, dataPoints);
    // Lowered first, so that each early return below leaves the curve undrawn instead of leaving
    // an old result marked as valid.
    linesValid = false;
    const std::size_t n = Parameters ? Parameters->size() : 0;
    if (!points || points->size() != n) points.emplace(n);
    for (std::size_t i = 0; i < n; ++i) {
        const PropertyArrayDecimal* array = ArrayAt(*this, i);
        const auto values = array != nullptr && array->Value ? array->Value->GetValue(&data, nullptr, nullptr) : nullptr;
        (*points)[i] = values ? std::optional<std::vector<double>>(*values) : std::nullopt;
    }

    lines.assign(n, PointXY{});
    for (std::size_t i = 0; i < n; ++i) {
        std::array<double, 2> xy{0.0, 0.0};
        GetXY((*points)[i], xy, dataPoints);
        lines[i] = {xy[0], xy[1]};
    }
    // One point makes no line; VerifyProcess is the place that reports this, as 1132.
    if (n < 2) return;
    // With x of 1, 3 and 3 the answer is index 2, so the message and the charge concern points 2
    // and 1, counted from zero.
    if (const std::optional<std::size_t> i = FirstPointNotIncreasing(lines)) {
        // Charged to the x of both points, so a refinement step that crosses
        // two refined points is damped like any other problem variable.
        std::vector<Math::Nodes::Node*> nodes;
        for (const std::size_t j : {*i - 1, *i}) {
            const PropertyArrayDecimal* array = ArrayAt(*this, j);
            const auto elements = array != nullptr ? array->ElementNodes() : std::vector<Math::Nodes::Node*>();
            if (!elements.empty()) nodes.push_back(elements.front());
        }
        pools()->AddErrorNode(TerminalLevel(), Line(), 2500, ObjectClass(),
                              "The x (" + Plinthos::Numbers::ShortestText(lines[*i].X) + ") of point (index " +
                                  IndexText(*i) + ") must be more than the x (" +
                                  Plinthos::Numbers::ShortestText(lines[*i - 1].X) + ") of point (index " +
                                  IndexText(*i - 1) + ")",
                              &nodes, false);
        return;
    }
    linesValid = true;
}

void Interpolation::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& dataPoints) const
{
    if ((pools() != nullptr && pools()->get_IsCancel()) || !points || points->empty()) return;
    if (!linesValid || !dataPoints.xValues) return;
    AddPolyline(lines, *dataPoints.xValues, target);
}

}  // namespace Dovrakel::Objects::Functions
