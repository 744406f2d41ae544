#include "data/DerivativeRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "data/DataXYE.h"
#include "foundation/ParallelFor.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Data {

using Math::Nodes::ThreadDisplacement;
using Math::Nodes::Variable;

namespace {

// Calls f(value, k) for every point of `range` of the segments, k counted from
// the range's first point.
template <class S, class F>
void ForRange(S& segments, PointRange range, F f)
{
    std::size_t flat = 0;
    std::size_t k = 0;
    for (auto& segment : segments) {
        const std::size_t n = segment.size();
        if (flat + n > range.begin && flat < range.end) {
            const std::size_t from = range.begin > flat ? range.begin - flat : 0;
            const std::size_t to = std::min(n, range.end - flat);
            for (std::size_t j = from; j < to; ++j) f(segment[j], k++);
        }
        flat += n;
        if (flat >= range.end) return;
    }
}

void Shape(Segments& target, const Segments& shape)
{
    target.resize(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) target[i].resize(shape[i].size());
}

// The contributor's part at one displacement into `target`; false when the
// evaluation reported something, gave NaN or was cancelled. This is where a
// variable is displaced: for the calling thread only (ThreadDisplacement),
// never in the shared Variable, so the tasks running beside this one read it
// at its current value.
bool Evaluate(PatternContributor& contributor, Segments& target, PointRange range, const Variable* variable,
              double step, IPools& pools)
{
    ForRange(target, range, [](double& y, std::size_t) { y = 0.0; });
    bool reported = false;
    {
        const ThreadDisplacement displacement(variable, step);
        contributor.AddPattern(target);
        reported = displacement.Failed();
    }
    if (reported || pools.CancelAsyncRead()) return false;
    bool nan = false;
    ForRange(target, range, [&nan](double& y, std::size_t) { nan = nan || std::isnan(y); });
    return !nan;
}

}  // namespace

bool DerivativeRows::Pending(std::int32_t key) const
{
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    return found != keys_.end() && !plans_[static_cast<std::size_t>(found - keys_.begin())].taken;
}

std::vector<std::int32_t> DerivativeRows::PendingKeys() const
{
    std::vector<std::int32_t> keys;
    for (std::size_t r = 0; r < keys_.size(); ++r)
        if (!plans_[r].taken) keys.push_back(keys_[r]);
    return keys;
}

std::vector<std::int32_t> DerivativeRows::WholePatternKeys() const
{
    std::vector<std::int32_t> keys;
    for (std::size_t r = 0; r < keys_.size(); ++r)
        if (!plans_[r].taken && plans_[r].wholePattern) keys.push_back(keys_[r]);
    return keys;
}

double* DerivativeRows::RowStorage(std::int32_t key) const
{
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found == keys_.end() || storage_ == nullptr) return nullptr;
    return storage_ + static_cast<std::size_t>(found - keys_.begin()) * points_;
}

void DerivativeRows::Clear()
{
    // The rows are all formed when Compute returns: what the contributors
    // kept for them (a phase's drawn curves) is given back at the end of the
    // pass, not held through the rest of the cycle and after the run, but
    // for the room a small pattern's curves keep for the next pass.
    for (Task& task : tasks_) task.contributor->EndPass();
    tasks_.clear();
    contributors_.clear();
    parts_.clear();
    keys_.clear();
    plans_.clear();
    storage_ = nullptr;
}

DerivativeRows::Sides DerivativeRows::PlanSides(Variable& v, bool bothSides)
{
    // Planned as every route plans them (DerivativeSteps), each step taken
    // and each value read isolated on this thread: what would report sends
    // the row the whole-pattern way, which reports it.
    Sides sides;
    const auto isolated = [&sides](auto&& body, const Variable* displaced, double step) {
        const ThreadDisplacement displacement(displaced, step);
        body();
        sides.reported = sides.reported || displacement.Failed();
    };
    const auto step = [&](bool backward) {
        isolated(
            [&] {
                if (backward) v.Delta = sides.plus;
                v.CalculeDeltaDerivative(backward);
            },
            nullptr, 0.0);
        return v.Delta;
    };
    const auto valueAt = [&](double s) {
        double value = 0.0;
        isolated([&] { value = v.GetValue(nullptr, nullptr, nullptr); }, &v, s);
        return value;
    };
    // A step plans against the forward step it turns: the forward step is
    // kept before the backward step is taken.
    const DerivativeSteps steps = DerivativeSteps::Plan(
        bothSides,
        [&](bool backward) {
            const double s = step(backward);
            if (!backward) sides.plus = s;
            return s;
        },
        valueAt);
    DerivativeSteps used = steps;
    if (!used.haveMinus && used.side != Side::Forward) used.minus = step(true);
    sides.minus = used.minus;
    sides.side = used.side;
    sides.divisor = used.Divisor();
    sides.possible = steps.possible;
    v.Delta = sides.side == Side::Forward ? sides.plus : sides.minus;
    return sides;
}

void DerivativeRows::PlanSteps(Plan& plan, bool bothSides) const
{
    plan.sides = PlanSides(*plan.variable, bothSides);
    plan.wholePattern = plan.sides.reported || !plan.sides.possible;
}

namespace {

// mark(k) for `key` and for the key k of every refined variable behind it.
template <class Mark>
void ForKeyAndRefinedBehind(IPools& pools, std::int32_t key, const Mark& mark)
{
    const Variable* v = pools.FindVariable(key);
    if (v == nullptr) return;
    mark(key);
    for (const Variable* w : v->GetVariablesFitDependence())
        if (w != nullptr) mark(w->Key);
}

}  // namespace

std::size_t DerivativeRows::ExpectedWholePatternRows(const DataList& objects, const std::vector<std::int32_t>& keys,
                                                     IPools& pools)
{
    const std::set<std::int32_t> rows(keys.begin(), keys.end());
    std::set<std::int32_t> whole;
    // As Compute marks them: the row of a variable read outside the
    // contributors, and the rows of the refined variables behind it.
    const auto mark = [&](std::int32_t key) {
        if (rows.count(key) != 0) whole.insert(key);
    };
    for (const auto& object : objects)
        if (object)
            for (const std::int32_t key : object->ExpectedVariablesOutsideContributors())
                ForKeyAndRefinedBehind(pools, key, mark);
    for (const std::int32_t key : keys)
        if (pools.FindVariable(key) == nullptr) whole.insert(key);
    return whole.size();
}

void DerivativeRows::Compute(const DataList& objects, const std::vector<std::int32_t>& keys, bool bothSides,
                             IPools& pools, std::span<double> destination, const Beside& beside)
{
    keys_ = keys;
    const std::size_t p = keys.size();
    plans_.assign(p, Plan{});
    std::map<std::int32_t, std::size_t> rowOf;
    for (std::size_t r = 0; r < p; ++r) rowOf.emplace(keys[r], r);

    // The variables that reach outside the contributors take the whole pattern.
    std::vector<bool> outside(p, false);
    const auto refinedBehind = [&](std::int32_t key, auto&& mark) {
        ForKeyAndRefinedBehind(pools, key, [&](std::int32_t k) {
            if (const auto found = rowOf.find(k); found != rowOf.end()) mark(found->second);
        });
    };

    points_ = 0;
    parts_.clear();
    contributors_.clear();
    tasks_.clear();
    for (const auto& object : objects) {
        const std::size_t offset = points_;
        for (const auto& segment : *object->points.xValues) points_ += segment.size();
        // The contributors first: an object decides there which of its parts
        // are contributors, and so what lies outside them.
        contributors_.push_back(object->Contributors());
        for (const std::int32_t key : object->VariablesOutsideContributors())
            refinedBehind(key, [&](std::size_t r) { outside[r] = true; });
        for (const auto& contributor : contributors_.back()) {
            Task task;
            task.contributor = contributor.get();
            task.shape = &*object->points.xValues;
            task.offset = offset;
            std::vector<bool> reached(p, false);
            for (const std::int32_t key : contributor->VariablesDependent())
                refinedBehind(key, [&](std::size_t r) { reached[r] = true; });
            for (std::size_t r = 0; r < p; ++r)
                if (reached[r]) {
                    task.parts.push_back(parts_.size());
                    parts_.push_back(Part{r});
                }
            // A contributor no refined variable reaches is not evaluated at all.
            if (!task.parts.empty()) tasks_.push_back(std::move(task));
        }
    }
    // Whether the caches fit the budget depends only on what they all need, not
    // on the order they reserved in: a refusal releases every cache of the pass.
    // The calling thread takes no other work while it waits here (work that
    // may have started beside the pass, such as a twin's proof, is long).
    std::vector<char> kept(tasks_.size(), 1);
    Plinthos::Threading::Isolated([&] {
        Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), tasks_.size(),
                                         [&](std::size_t t) { kept[t] = tasks_[t].contributor->Ready() ? 1 : 0; });
    });
    if (std::find(kept.begin(), kept.end(), 0) != kept.end())
        for (Task& task : tasks_) task.contributor->Release();
    for (Task& task : tasks_) task.points = task.contributor->Points();
    for (const Task& task : tasks_)
        for (const std::size_t i : task.parts) ++plans_[parts_[i].row].contributors;

    // Steps in row order on this thread, as the sequential derivative takes them.
    for (std::size_t r = 0; r < p; ++r) {
        Plan& plan = plans_[r];
        if ((plan.variable = pools.FindVariable(keys[r])) == nullptr) {
            plan.wholePattern = true;
            continue;
        }
        plan.deltaBefore = plan.variable->Delta;
        plan.wholePattern = outside[r];
        if (!plan.wholePattern) PlanSteps(plan, bothSides);
    }

    // Destinations: the row itself for a variable of one contributor, else a slot.
    // The rows go straight into the caller's storage when it holds them all
    // (the Jacobian itself: a large pattern keeps one P x N matrix, not two).
    if (destination.size() >= p * points_) {
        rows_ = {};
        storage_ = destination.data();
    } else {
        rows_.resize(p * points_);
        storage_ = rows_.data();
    }
    // On one thread the tasks run one after another in contributor order, and
    // each adds its slots to their rows as soon as it ends: the slots of one
    // task are all there are at a time. On several threads a task takes a
    // buffer for its slots when it starts, and its slots are added once every
    // earlier task's are: in the same order, so to the same sums.
    const bool inOrder = pools.get_ThreadCount() <= 1;
    std::vector<std::size_t> slotPoints(tasks_.size(), 0);
    for (std::size_t t = 0; t < tasks_.size(); ++t) {
        for (const std::size_t i : tasks_[t].parts) {
            Part& part = parts_[i];
            part.inSlot = plans_[part.row].contributors > 1;
            if (part.inSlot)
                slotPoints[t] += tasks_[t].points.size();
            else
                part.destination = storage_ + part.row * points_ + tasks_[t].offset + tasks_[t].points.begin;
        }
    }
    const auto pointSlots = [&](std::size_t t, double* slot) {
        for (const std::size_t i : tasks_[t].parts)
            if (Part& part = parts_[i]; part.inSlot) {
                part.destination = slot;
                slot += tasks_[t].points.size();
            }
    };
    // Every part writes its slot in full before it is read (a failed part's
    // slot is never read), so the slots keep what the last pass left in them.
    if (inOrder) slots_.resize(slotPoints.empty() ? 0 : *std::max_element(slotPoints.begin(), slotPoints.end()));
    // Every point a row's parts do not write is 0. A row left to the
    // whole-pattern derivative is written there in full; a row of one
    // contributor is written over that contributor's points; the slots of a
    // row of several are added to it.
    std::vector<const Task*> soleTask(p, nullptr);
    for (const Task& task : tasks_)
        for (const std::size_t i : task.parts)
            if (!parts_[i].inSlot) soleTask[parts_[i].row] = &task;
    // On the pool: the rows of a large pass are many megabytes, and their
    // first touch after a new Jacobian faults every page in.
    Plinthos::Threading::Isolated([&] {
        Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), p, [&](std::size_t r) {
            if (plans_[r].wholePattern) return;
            double* row = storage_ + r * points_;
            if (const Task* task = soleTask[r]) {
                const std::size_t begin = task->offset + task->points.begin;
                std::fill(row, row + begin, 0.0);
                std::fill(row + begin + task->points.size(), row + points_, 0.0);
            } else {
                std::fill(row, row + points_, 0.0);
            }
        });
    });
    // A scratch for each thread that runs tasks, not each task: a thread runs one task at a
    // time, and what a task leaves in it is not read after the task.
    const std::size_t workers =
        inOrder ? 1 : std::min(static_cast<std::size_t>(pools.get_ThreadCount()), tasks_.size());
    scratch_.resize(std::max<std::size_t>(workers, 1));

    // The slots of a task added to their rows. A row whose part fails (here
    // or in a later task) goes the whole-pattern way, which writes it in full.
    const auto addSlots = [&](const Task& task) {
        for (const std::size_t i : task.parts) {
            const Part& part = parts_[i];
            if (!part.inSlot || part.failed || plans_[part.row].wholePattern) continue;
            double* row = storage_ + part.row * points_ + task.offset + task.points.begin;
            for (std::size_t k = 0; k < task.points.size(); ++k) row[k] += part.destination[k];
        }
    };
    // A task's displacement is its thread's: while the task waits in a loop of
    // its own, the thread takes no other work (another task, or `beside`'s).
    if (inOrder) {
        if (beside.work) beside.work();
        for (std::size_t t = 0; t < tasks_.size(); ++t) {
            pointSlots(t, slots_.data());
            Plinthos::Threading::Isolated([&] { RunTask(t, pools, scratch_.front()); });
            addSlots(tasks_[t]);
        }
    } else {
        // The tasks start in contributor order, from a counter, and the slots
        // of a task are added once every earlier task's are. The slots lie in
        // a ring, taken in contributor order and given back in that order as
        // they are added: a task waits for room when the tasks since the
        // first not added hold it all, so the slots held are a few tasks'
        // whatever the length of the pass.
        const std::size_t n = tasks_.size();
        std::vector<std::size_t> rank(n, 0);  // the order a task takes its room in
        std::size_t slotTasks = 0, largest = 0, total = 0;
        for (std::size_t t = 0; t < n; ++t)
            if (slotPoints[t] > 0) {
                rank[t] = slotTasks++;
                largest = std::max(largest, slotPoints[t]);
                total += slotPoints[t];
            }
        // Room for the largest task and an average one a thread: a larger ring
        // lets the tasks run further ahead of the adding, and is slower for
        // it (the slots leave the caches before they are added).
        const std::size_t threads = static_cast<std::size_t>(pools.get_ThreadCount());
        const std::size_t ring =
            slotTasks == 0 ? 0 : std::min(total, largest + threads * ((total + slotTasks - 1) / slotTasks));
        slots_.resize(ring);
        std::deque<std::pair<std::size_t, std::size_t>> taken;  // the room held, in the order taken
        std::size_t turn = 0;                                   // the rank of the next task to take room
        std::vector<char> ended(n, 0);
        std::size_t added = 0;          // the tasks whose slots are added: 0 .. added - 1
        bool adding = false;            // a thread is adding slots
        std::mutex lock;                // guards the ring, the turn and the adding
        std::condition_variable moved;  // room taken or given back
        // Where `size` values fit after the room held, if they do.
        const auto room = [&](std::size_t size) -> std::optional<std::size_t> {
            if (taken.empty()) return 0;
            const std::size_t front = taken.front().first;
            const std::size_t back = taken.back().second;
            if (back > front) {
                if (ring - back >= size) return back;
                if (front >= size) return 0;
            } else if (front - back >= size) {
                return back;
            }
            return std::nullopt;
        };
        std::atomic<std::size_t> next = 0;
        const auto runFrom = [&](Scratch& scratch) {
            for (std::size_t t; (t = next.fetch_add(1)) < n;) {
                if (slotPoints[t] > 0) {
                    std::unique_lock guard(lock);
                    std::optional<std::size_t> at;
                    moved.wait(guard, [&] { return turn == rank[t] && (at = room(slotPoints[t])); });
                    taken.emplace_back(*at, *at + slotPoints[t]);
                    ++turn;
                    guard.unlock();
                    moved.notify_all();
                    pointSlots(t, slots_.data() + *at);
                }
                Plinthos::Threading::Isolated([&] { RunTask(t, pools, scratch); });
                std::unique_lock guard(lock);
                ended[t] = 1;
                if (adding) continue;
                adding = true;
                const std::size_t from = added;
                while (added < n && ended[added]) {
                    const std::size_t a = added;
                    guard.unlock();
                    addSlots(tasks_[a]);
                    guard.lock();
                    if (slotPoints[a] > 0) taken.pop_front();
                    ++added;
                }
                adding = false;
                if (added != from) {
                    guard.unlock();
                    moved.notify_all();
                }
            }
        };
        // `beside` (the longer work, when given) on the calling thread, which
        // starts it at once. The tasks take the threads it leaves, and its
        // threads join them once it is done.
        const std::size_t besideThreads = beside.work && beside.threads ? beside.threads() : 0;
        const std::size_t workers = std::min(n, threads > besideThreads ? threads - besideThreads : 1);
        const auto run = [&](std::size_t first, std::size_t count) {
            Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), count,
                                             [&](std::size_t w) { runFrom(scratch_[first + w]); });
        };
        if (beside.work)
            Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), 2, [&](std::size_t i) {
                if (i == 1) return run(0, workers);
                beside.work();
                run(workers, std::min(besideThreads, scratch_.size() - workers));
            });
        else
            run(0, workers);
    }

    // A failed part sends its whole row the whole-pattern way; slots are added
    // to their rows in contributor order.
    for (const Part& part : parts_)
        if (part.failed) plans_[part.row].wholePattern = true;
    if (pools.CancelAsyncRead())
        for (Plan& plan : plans_) plan.wholePattern = true;
    for (std::size_t r = 0; r < p; ++r) {
        const double* row = storage_ + r * points_;
        plans_[r].zero = std::all_of(row, row + points_, [](double y) { return y == 0.0; });
    }
    if (points_ > KeptScratchPoints) {
        scratch_ = {};
        slots_ = {};
    }
}

void DerivativeRows::RunTask(std::size_t t, IPools& pools, Scratch& scratch)
{
    Task& task = tasks_[t];
    PatternContributor& contributor = *task.contributor;
    if (!contributor.GivesDifference()) Shape(scratch.side, *task.shape);
    bool baseDone = false;
    bool baseOk = false;
    const auto base = [&]() -> const Segments* {
        if (!baseDone) {
            Shape(scratch.base, *task.shape);
            baseOk = Evaluate(contributor, scratch.base, task.points, nullptr, 0.0, pools);
            baseDone = true;
        }
        return baseOk ? &scratch.base : nullptr;
    };
    for (const std::size_t i : task.parts) {
        Part& part = parts_[i];
        const Plan& plan = plans_[part.row];
        if (plan.wholePattern) continue;
        if (contributor.GivesDifference()) {
            // A one-sided difference is taken against the present values.
            const std::optional<double> plus =
                plan.sides.side == Side::Backward ? std::nullopt : std::optional(plan.sides.plus);
            const std::optional<double> minus =
                plan.sides.side == Side::Forward ? std::nullopt : std::optional(plan.sides.minus);
            part.failed = !contributor.Difference(plan.variable, plus, minus, plan.sides.divisor,
                                                  std::span<double>(part.destination, task.points.size())) ||
                          pools.CancelAsyncRead();
            continue;
        }
        const auto displaced = [&](double step, Segments& target) -> const Segments* {
            return Evaluate(contributor, target, task.points, plan.variable, step, pools) ? &target : nullptr;
        };
        // A one-sided difference subtracts the part at the current values. The
        // plus side is taken into the row before the minus side reuses the scratch.
        double* out = part.destination;
        const double d = plan.sides.divisor;
        const Segments* plus = plan.sides.side == Side::Backward ? base() : displaced(plan.sides.plus, scratch.side);
        if (plus == nullptr) {
            part.failed = true;
            continue;
        }
        ForRange(*plus, task.points, [out](const double& y, std::size_t k) { out[k] = y; });
        const Segments* minus = plan.sides.side == Side::Forward ? base() : displaced(plan.sides.minus, scratch.side);
        if (minus == nullptr) {
            part.failed = true;
            continue;
        }
        ForRange(*minus, task.points, [out, d](const double& y, std::size_t k) { out[k] = (out[k] - y) / d; });
    }
    // The contributor's derived state back at the current values.
    const ThreadDisplacement quiet(nullptr, 0.0);
    contributor.Refresh();
}

bool DerivativeRows::Take(std::int32_t key, std::span<double> row, bool& zero)
{
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found == keys_.end()) return false;
    Plan& plan = plans_[static_cast<std::size_t>(found - keys_.begin())];
    if (plan.taken) return false;
    plan.taken = true;
    if (plan.wholePattern) {
        if (plan.variable != nullptr) plan.variable->Delta = plan.deltaBefore;
        return false;
    }
    const double* source = storage_ + static_cast<std::size_t>(found - keys_.begin()) * points_;
    // A row computed in place is already where it is asked for; otherwise the
    // rows asked for lie at or before their own (a row the caller dropped moves
    // the later ones up), never over a row still to be handed out.
    if (source != row.data()) std::copy(source, source + std::min(points_, row.size()), row.begin());
    zero = plan.zero;
    return true;
}

}  // namespace Dovrakel::Objects::Data
