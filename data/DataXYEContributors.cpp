// DataXYE: its pattern as contributors, one per function (PatternContributor.h).

#include <algorithm>

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

namespace {

// A function of the object: its coefficients evaluated again (into the
// function's own `values` and derived constants), then its curve added.
class FunctionContributor final : public PatternContributor {
public:
    FunctionContributor(Functions::FunctionBase& function, DataXYE& owner, std::size_t points)
        : function_(function), owner_(owner), points_(points)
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

private:
    Functions::FunctionBase& function_;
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
