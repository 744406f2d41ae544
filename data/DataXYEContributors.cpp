// DataXYE: its pattern as contributors, one per function (PatternContributor.h).

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "data/DataXYE.h"
#include "data/functions/BasisSeries.h"
#include "language/IPools.h"
#include "language/nodes/ThreadDisplacement.h"

namespace Dovrakel::Objects::Data {

namespace {

// A function of the object: its coefficients evaluated again (into the
// function's own `values` and derived constants), then its curve added.
class FunctionContributor final : public PatternContributor {
public:
    FunctionContributor(Functions::FunctionBase& function, DataXYE& owner, std::size_t points)
        : function_(function), series_(dynamic_cast<const Functions::BasisSeries*>(&function)), owner_(owner),
          points_(points)
    {
    }

    std::vector<std::int32_t> VariablesDependent() const override { return function_.GetAllVariablesDependent(); }
    PointRange Points() const override { return {0, points_}; }

    void AddPattern(Segments& target) override
    {
        Refresh();
        function_.CalculeYc(target, owner_.carrier.CarrierToCalcule, owner_.points);
    }

    void Refresh() override { function_.PreCalcule(owner_.carrier.CarrierToCalcule, owner_.points); }

    // A function of the points one by one forms its difference block by block
    // straight into the row: the same sums point for point as two whole
    // curves, without holding a curve of the whole pattern. A sum of fixed
    // curves times its coefficients forms it from the coefficients alone.
    bool GivesDifference() const override { return series_ != nullptr || function_.IsPointwise(); }

    bool Difference(const Math::Nodes::Variable* variable, std::optional<double> plus, std::optional<double> minus,
                    double d, std::span<double> out) override
    {
        if (series_ != nullptr) return SeriesDifference(variable, plus, minus, d, out);
        if (!Side(variable, plus, [&](std::size_t k, double y) { out[k] = y; })) return false;
        return Side(variable, minus, [&](std::size_t k, double y) { out[k] = (out[k] - y) / d; });
    }

private:
    static constexpr std::size_t BlockPoints = DataXYE::BlockPoints;

    // The series is linear in each coefficient: (y(c+) - y(c-)) / d is
    // sum_k (c+_k - c-_k) / d B_k, the coefficients evaluated at the two steps
    // (their nodes under the displacement, as the whole curves would be) and
    // only the curves of the coefficients that moved added into the row.
    bool SeriesDifference(const Math::Nodes::Variable* variable, std::optional<double> plus,
                          std::optional<double> minus, double d, std::span<double> out)
    {
        thread_local std::vector<double> factors, low;
        if (!Coefficients(variable, plus, factors) || !Coefficients(variable, minus, low) ||
            factors.size() != low.size())
            return false;
        for (std::size_t k = 0; k < factors.size(); ++k) factors[k] = (factors[k] - low[k]) / d;
        std::fill(out.begin(), out.end(), 0.0);
        std::size_t flat = 0;
        for (const auto& x : *owner_.points.xValues) {
            if (flat + x.size() > out.size()) return false;
            series_->AddBasis(out.subspan(flat, x.size()), x, factors);
            flat += x.size();
        }
        return !owner_.pools()->CancelAsyncRead();
    }

    // The coefficients at the values the calling thread sees with `variable`
    // displaced by `step` (none: the present values); false when their
    // evaluation reported or one is not a finite number (the whole curves then
    // report it, or give what such a coefficient gives, the whole-pattern way).
    bool Coefficients(const Math::Nodes::Variable* variable, std::optional<double> step, std::vector<double>& c)
    {
        bool reported = false;
        {
            const Math::Nodes::ThreadDisplacement displacement(step ? variable : nullptr, step.value_or(0.0));
            Refresh();
            reported = displacement.Failed();
        }
        if (reported || !function_.values) return false;
        c.assign(function_.values->begin(), function_.values->end());
        return std::all_of(c.begin(), c.end(), [](double value) { return std::isfinite(value); });
    }

    // The function at the values the calling thread sees with `variable`
    // displaced by `step` (none: the present values), each point's value handed
    // to take(flat index, value); false when the evaluation reported, gave NaN
    // or the run was cancelled.
    template <class Take>
    bool Side(const Math::Nodes::Variable* variable, std::optional<double> step, Take take)
    {
        thread_local DataPoints block;
        thread_local Segments values;
        if (!block.xValues) block.xValues.emplace(1);
        values.resize(1);
        bool reported = false;
        bool nan = false;
        {
            const Math::Nodes::ThreadDisplacement displacement(step ? variable : nullptr, step.value_or(0.0));
            Refresh();
            std::size_t flat = 0;
            for (const auto& x : *owner_.points.xValues) {
                for (std::size_t first = 0; first < x.size() && !nan; first += BlockPoints) {
                    const std::size_t n = std::min(BlockPoints, x.size() - first);
                    const auto from = x.begin() + static_cast<std::ptrdiff_t>(first);
                    (*block.xValues)[0].assign(from, from + static_cast<std::ptrdiff_t>(n));
                    values[0].assign(n, 0.0);
                    function_.CalculeYc(values, owner_.carrier.CarrierToCalcule, block);
                    for (std::size_t j = 0; j < n; ++j) {
                        const double y = values[0][j];
                        if (std::isnan(y)) {
                            nan = true;
                            break;
                        }
                        take(flat + first + j, y);
                    }
                }
                flat += x.size();
            }
            reported = displacement.Failed();
        }
        return !reported && !nan && !owner_.pools()->CancelAsyncRead();
    }

    Functions::FunctionBase& function_;
    const Functions::BasisSeries* series_;  // the function as a sum of fixed curves, when it is one
    DataXYE& owner_;
    std::size_t points_;
};

}  // namespace

ContributorList DataXYE::Contributors()
{
    ContributorList list;
    if (!functions || !points.xValues) return list;
    std::size_t n = 0;
    for (const auto& segment : *points.xValues) n += segment.size();
    for (const auto& function : *functions)
        if (function) list.push_back(std::make_unique<FunctionContributor>(*function, *this, n));
    return list;
}

std::vector<std::int32_t> DataXYE::VariablesOutsideContributors() const
{
    std::vector<std::int32_t> keys = GetOwnVariablesDependent();
    const auto add = [&keys](const ObjectBase& child) {
        for (const std::int32_t key : child.GetAllVariablesDependent())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const auto& child : Children)
        if (child) add(*child);
    // Every child list but the functions: the intervals, and whatever a
    // derived class publishes that is not one of its contributors.
    for (std::size_t list = 0; list < ChildrenList.size(); ++list) {
        if (list == static_cast<std::size_t>(FunctionsList) || !ChildrenList[list]) continue;
        for (const auto& child : *ChildrenList[list])
            if (child) add(*child);
    }
    return keys;
}

}  // namespace Dovrakel::Objects::Data
