#pragma once
// A part of a data object's calculated pattern that a derivative recomputes
// alone.
//
// The derivative of the pattern with respect to a refined variable is the
// difference of only the parts whose values depend on that variable, over only
// the points those parts touch: every other part cancels out of the
// difference. A data object therefore lists its pattern as contributors (today
// one per background or fit function; a phase, or a reflection group of a
// phase, is one more kind), and the Jacobian pass (DerivativeRows) evaluates,
// for each variable, only the contributors that variable reaches.
//
// Adding a contributor kind:
//  1. Derive from PatternContributor. VariablesDependent answers the keys of
//     the declared variables its values are computed from, as the expression
//     nodes list them (ObjectBase::GetAllVariablesDependent); the pass expands
//     expression variables to the refinable variables behind them. Points
//     answers the half-open range of the owner's points it adds to, counted in
//     the owner's flat order (files in order, then points in order).
//  2. AddPattern adds the part, at the variable values in force on the calling
//     thread, into a target shaped like the owner's xValues, writing only inside
//     Points. It reads variables only through expression nodes, which honour a
//     ThreadDisplacement, and may report through the run state, which an
//     isolated task silences (the task then gives its rows up and they are
//     computed again the whole-pattern way). It may write the contributor's own
//     derived state (evaluated coefficients and the constants made from them),
//     never state that another contributor or the owner reads: the pass runs one
//     contributor on one task at a time, and contributors in parallel.
//  3. Refresh puts that derived state back at the current values once the pass
//     is over, so the object reads as if no derivative had been taken.
//  4. Optionally, a contributor that can form the difference of its part
//     between two steps of one variable more cheaply than by two AddPattern
//     calls answers GivesDifference and forms it in Difference (the phases'
//     intensity groups: only intensities change, the drawn curves are kept).
//     Ready is called once per pass, in parallel over the contributors some
//     variable reaches, before Points is read. A contributor that keeps a
//     cache for its difference holds it on the process's CacheBudget: Ready
//     answers false when the budget refused it, and the pass then calls
//     Release on every contributor, whose rows take the whole-pattern way.
//  5. The owner lists it in DataXYE::Contributors. Whatever the owner computes
//     outside its contributors and depends on variables (its own properties,
//     its children other than the contributors) is answered by
//     DataXYE::VariablesOutsideContributors: a derivative with respect to such
//     a variable recomputes the whole pattern instead.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/DataPoints.h"

namespace Dovrakel::Math::Nodes {
class Variable;
}

namespace Dovrakel::Objects::Data {

// A half-open range [begin, end) of a data object's flat points.
struct PointRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

class PatternContributor {
public:
    virtual ~PatternContributor() = default;

    virtual std::vector<std::int32_t> VariablesDependent() const = 0;
    virtual PointRange Points() const = 0;
    virtual void AddPattern(Segments& target) = 0;
    virtual void Refresh() = 0;

    // False when the budget refused the cache the contributor would keep.
    virtual bool Ready() { return true; }
    // Gives back what Ready kept; the contributor's differences then fail.
    virtual void Release() {}
    // The pass is over: what Ready kept is given back, unless the contributor
    // keeps its room for the next pass (on the budget still).
    virtual void EndPass() { Release(); }
    virtual bool GivesDifference() const { return false; }
    // out[k], over Points(), = (part(v + plus) − part(v + minus)) / d, each
    // step taken for the calling thread only (ThreadDisplacement); a missing
    // step stands for the present values. False when a side cannot be used
    // (it reported, gave NaN): the row then takes the whole-pattern way.
    virtual bool Difference(const Math::Nodes::Variable* variable, std::optional<double> plus,
                            std::optional<double> minus, double d, std::span<double> out)
    {
        (void)variable, (void)plus, (void)minus, (void)d, (void)out;
        return false;
    }
};

using ContributorList = std::vector<std::unique_ptr<PatternContributor>>;

}  // namespace Dovrakel::Objects::Data
