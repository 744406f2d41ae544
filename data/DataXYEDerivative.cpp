// DataXYE: the finite-difference derivative of the calculated pattern with
// respect to one refinable variable v with steps s+ > 0 and s- < 0:
//   central   (y(v + s+) - y(v + s-)) / (s+ - s-)
//   forward   (y(v + s+) - yc) / s+
//   backward  (yc - y(v + s-)) / (-s-)
// yc being the saved pattern at the current values (yCalculatedSaved). A
// side is dropped when its pattern gives NaN or charges an error to a
// refinable variable; the other side then stands alone. Under a
// DerivativeSideRequest one side is calculated alone, or the derivative is
// formed from sides calculated before.

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "data/DataXYE.h"
#include "data/DerivativeSide.h"
#include "foundation/ScopeExit.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

namespace {

using Side = DerivativeSteps::Side;

// Clears the displacement of the variable on every way out.
// Holds v displaced by its step for the derivative passes. The variables whose
// expressions use v cache their values, so they are re-evaluated whenever the
// displacement or the step changes, and again when v is put back.
class Displaced {
public:
    Displaced(Math::Nodes::Variable& v, IPools& pools) : v_(v), pools_(pools) { Set(true); }
    ~Displaced() { Set(false); }
    Displaced(const Displaced&) = delete;
    Displaced& operator=(const Displaced&) = delete;

    void Set(bool displaced)
    {
        v_.IsCalculeDerivative = displaced;
        pools_.CalculeAllVariablesThatDependOf(v_.Key);
    }

private:
    Math::Nodes::Variable& v_;
    IPools& pools_;
};

// Copies source into target point by point; false at the first NaN.
bool CopyUntilNaN(const Segments& source, Segments& target)
{
    for (std::size_t i = 0; i < source.size(); ++i)
        for (std::size_t j = 0; j < source[i].size(); ++j) {
            if (std::isnan(source[i][j])) return false;
            target[i][j] = source[i][j];
        }
    return true;
}

// `target` shaped like `shape`, in the storage it already has; its values are
// written in full before they are read (a pass clears its work array itself).
void Shaped(Segments& target, const Segments& shape)
{
    target.resize(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) target[i].resize(shape[i].size());
}

bool SameShape(const Segments& a, const Segments& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size()) return false;
    return true;
}

bool HasNaN(const Segments& segments)
{
    for (const auto& segment : segments)
        for (double value : segment)
            if (std::isnan(value)) return true;
    return false;
}

// Flat values into segments of the same points.
void CopyFlat(std::span<const double> source, Segments& target)
{
    std::size_t k = 0;
    for (auto& segment : target)
        for (double& y : segment) y = k < source.size() ? source[k++] : 0.0;
}

void CopyToFlat(const Segments& source, std::span<double> target)
{
    std::size_t k = 0;
    for (const auto& segment : source)
        for (const double y : segment)
            if (k < target.size()) target[k++] = y;
}

}  // namespace

DerivativeSteps DerivativeSteps::Plan(bool bothSides, const std::function<double(bool)>& step,
                                      const std::function<double(double)>& valueAt)
{
    DerivativeSteps steps;
    steps.plus = step(false);
    const auto backward = [&] {
        if (steps.haveMinus) return;
        steps.minus = step(true);
        steps.haveMinus = true;
    };
    const auto threshold = [&](double s) { return std::fabs(valueAt(s) * 0.0001 / 10); };
    if (bothSides) return steps;
    if (std::fabs(steps.plus) >= threshold(steps.plus)) {
        steps.side = Side::Forward;
        return steps;
    }
    backward();
    const double s = steps.minus;
    if (std::fabs(s) >= threshold(s))
        steps.side = Side::Backward;
    else if (s != 0 && steps.plus != 0)
        steps.side = Side::Both;
    else if (s != 0)
        steps.side = Side::Backward;
    else if (steps.plus != 0)
        steps.side = Side::Forward;
    else
        steps.possible = false;
    return steps;
}

void DataXYE::ReturnWork()
{
    if (!workBorrowed_) return;
    workBorrowed_ = false;
    const Segments& xs = *points.xValues;
    if (work && SameShape(*work, xs))
        yCalculated = std::move(work);
    else
        yCalculated = ZeroSegments(xs);
    work.reset();
    for (auto& segment : *yCalculated) std::fill(segment.begin(), segment.end(), 0.0);
}

bool DataXYE::CalculateDerivativePass()
{
    if (borrowWork_ && !workBorrowed_) {
        work = std::move(yCalculated);
        yCalculated.emplace(work->size());
        workBorrowed_ = true;
    }
    // The pass adds into a cleared work array whether or not PreCalcule clears it.
    for (auto& segment : *work) std::fill(segment.begin(), segment.end(), 0.0);
    // Each side draws every peak over the points of the pattern at the present values.
    carrier.HoldExtents = true;
    const Plinthos::ScopeExit held([this] { carrier.HoldExtents = false; });
    PreCalculeNode();
    if (pools()->CancelAsyncRead()) return false;
    {
        // The pass writes work alone: PreCalcule leaves the other arrays as
        // they are, since nothing reads them before the pattern is
        // calculated again.
        inDerivativePass_ = true;
        const Plinthos::ScopeExit pass([this] { inDerivativePass_ = false; });
        PreCalcule();
    }
    if (pools()->CancelAsyncRead()) return false;
    CalculeYc(true);
    return !pools()->CancelAsyncRead();
}

void DataXYE::WriteSideFailure(const std::string& side, const Math::Nodes::Variable& v, bool bothSides,
                               std::int32_t problemsBefore)
{
    std::vector<std::string> messages;
    while (pools()->VariablesProblemCount() > problemsBefore) {
        const std::int32_t last = pools()->VariablesProblemCount() - 1;
        if (const Math::Nodes::Variable* problem = pools()->VariablesProblemRead(last); problem && problem->Error) {
            std::string text = problem->Error->ErrorToString();
            if (!IsBlank(text)) messages.push_back(std::move(text));
        }
        pools()->VariablesProblemRemove(last);
    }
    std::string text = "The " + side + " side of derivative of the " + v.ToStringWithValueLine() + " could not be calculated.";
    if (bothSides)
        text += side == "positive" ? " The derivative will continue only with the other side"
                                   : "The derivative will continue only with the other side";
    if (!messages.empty()) text += " The follow error(s) was(were) found:";
    pools()->TerminalWrite(2, text);
    for (const std::string& message : messages) pools()->TerminalWrite(3, message);
    if (pools()->get_isCancelOptimiation()) pools()->CancelOptimizationWrite(false);
}

bool DataXYE::CalculeYDeriv(std::int32_t key, bool bothSides, std::span<double> row, DerivativeSideRequest* request)
{
    if (IsCancelled()) return false;
    if (!points.xValues) throw std::logic_error("Problem in calculating the diffractogram, array X is null");
    Math::Nodes::Variable& v = *pools()->VariablesRead(key);
    const auto failure = [&] {
        pools()->ErrorsWrite(v.Line, 4320, ObjectClass(), "Error in calculating derivade of " + v.ToStringWithValueLine());
        return true;
    };

    // The variable is held displaced once its forward step is taken.
    std::optional<Displaced> displaced;
    std::int32_t p0 = 0;
    double sPlus = 0.0;
    // The backward step is computed once from the forward one, so an imposed
    // step is turned exactly once.
    std::optional<double> sMinus;
    const auto takeStep = [&](bool backward) {
        if (!backward) {
            v.CalculeDeltaDerivative(false);
            sPlus = v.Delta;
            displaced.emplace(v, *pools());
            p0 = pools()->VariablesProblemCount();
            return sPlus;
        }
        if (!sMinus) {
            v.Delta = sPlus;
            v.CalculeDeltaDerivative(true);
            sMinus = v.Delta;
        }
        v.Delta = *sMinus;
        return *sMinus;
    };
    const DerivativeSteps plan = DerivativeSteps::Plan(bothSides, takeStep, [&](double step) {
        v.Delta = step;
        return v.GetValue(nullptr, nullptr, nullptr);
    });
    // Both when both sides are asked for.
    Side side = plan.side;
    double d = 0.0;
    const Segments& xs = *points.xValues;
    const bool keep = KeepsScratch(xs);
    std::size_t n = 0;
    for (const auto& segment : xs) n += segment.size();
    // A large pattern with a row of its own points forms its derivative there,
    // the plus side first: the pattern is not held once more for it.
    const bool inRow = !keep && row.size() == n;
    // The row holds the derivative as stored, or what the variable's slot holds
    // (zeros without one) when it finished early.
    bool formed = false;
    const Plinthos::ScopeExit fillRow([this, row, key, &formed] {
        if (formed || row.empty()) return;
        const auto found = Derivatives.find(key);
        const Segments* slot = found != Derivatives.end() && found->second ? found->second.get() : nullptr;
        std::size_t k = 0;
        for (std::size_t s = 0; s < points.xValues->size(); ++s)
            for (std::size_t j = 0; j < (*points.xValues)[s].size() && k < row.size(); ++j)
                row[k++] = slot != nullptr ? (*slot)[s][j] : 0.0;
    });
    // The plus side and the work array keep their storage from one derivative
    // to the next while the pattern is small.
    thread_local Segments yPlus;
    if (inRow)
        Segments().swap(yPlus);
    else
        Shaped(yPlus, xs);
    // The plus side, in yPlus or in the row: source copied point by point,
    // stopping at the first NaN when asked (false then).
    const auto setPlus = [&](const Segments& source, bool untilNaN) {
        if (!inRow) {
            if (untilNaN) return CopyUntilNaN(source, yPlus);
            yPlus = source;
            return true;
        }
        std::size_t k = 0;
        for (const auto& segment : source)
            for (const double y : segment) {
                if (untilNaN && std::isnan(y)) return false;
                row[k++] = y;
            }
        return true;
    };
    const Plinthos::ScopeExit giveBack([give = !keep] {
        if (give) Segments().swap(yPlus);
    });
    borrowWork_ = !keep && PatternIsFunctionsAlone() && yCalculated && SameShape(*yCalculated, xs);
    const Plinthos::ScopeExit borrowed([this] {
        ReturnWork();
        borrowWork_ = false;
    });
    if (!borrowWork_) {
        if (!work) work.emplace();
        Shaped(*work, xs);
    }
    const auto backwardStep = [&] { return takeStep(true); };
    // The saved pattern at the current values, made now when the driver saved none.
    const auto saved = [&]() -> const Segments& {
        if (SavedPattern() == nullptr) {
            ReturnWork();
            const double delta = v.Delta;
            displaced->Set(false);
            PreCalculeNode();
            PreCalcule();
            CalculeYc(false);
            SaveYcBeforeOptimization();
            v.Delta = delta;
            displaced->Set(true);
            if (SavedPattern() == nullptr) yCalculatedSaved = ZeroSegments(xs);
        }
        return *SavedPattern();
    };
    const auto failed = [&](bool nanMet) {
        return nanMet || pools()->VariablesProblemCount() > p0 || pools()->get_isCancelOptimiation();
    };
    using Kind = DerivativeSideRequest::Kind;
    const auto asked = [request](Kind kind) { return request != nullptr && request->kind == kind; };
    // A side's pattern into work: calculated, or the one a request to form
    // the derivative holds.
    const auto sidePass = [&](bool plusSide) {
        if (!asked(Kind::Form)) return CalculateDerivativePass();
        if (!work) work.emplace();
        Shaped(*work, xs);
        CopyFlat(plusSide ? request->plus : request->minus, *work);
        return true;
    };
    // Under a request for this side alone, the side is handed over and nothing more is done.
    const auto handOver = [&](Kind kind) {
        if (!asked(kind)) return false;
        request->used = true;
        request->failed = failed(HasNaN(*work));
        CopyToFlat(*work, request->pattern);
        return true;
    };

    if (!plan.possible) {
        pools()->ErrorsWrite(Line(), 4320, ObjectClass(), "Impossible to calcule derivate");
        return true;
    }

    const bool forwardRuns = side == Side::Forward || side == Side::Both || bothSides;
    if (forwardRuns && asked(Kind::Minus)) {
        // The plus side is calculated apart: taken as used.
        d = sPlus;
    } else if (forwardRuns) {
        v.Delta = sPlus;
        d = sPlus;
        displaced->Set(true);
        if (!sidePass(true)) return true;
        if (handOver(Kind::Plus)) return true;
        const bool nanMet = !failed(false) && !setPlus(*work, true);
        if (failed(nanMet)) {
            d = 0.0;
            WriteSideFailure("positive", v, bothSides, p0);
            if (side == Side::Forward && !bothSides) return failure();
            side = Side::Backward;
            setPlus(saved(), false);
        }
    } else if (!asked(Kind::Minus)) {
        setPlus(saved(), false);
    }
    if (asked(Kind::Plus)) return true;

    const bool backwardRuns = side == Side::Backward || side == Side::Both || bothSides;
    const Segments* minus = nullptr;
    if (backwardRuns) {
        const double s = backwardStep();
        d -= s;
        displaced->Set(true);
        if (!sidePass(false)) return true;
        if (handOver(Kind::Minus)) return true;
        minus = &*work;
        if (failed(HasNaN(*work))) {
            d += s;
            if (std::fabs(d) <= 1e-12 || (side == Side::Backward && !bothSides)) return failure();
            WriteSideFailure("negative", v, bothSides, p0);
            minus = &saved();
        }
    } else {
        minus = &saved();
    }
    if (asked(Kind::Minus)) return true;

    bool allZero = true;
    if (inRow) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < xs.size(); ++i)
            for (std::size_t j = 0; j < xs[i].size(); ++j, ++k) {
                if (pools()->CancelAsyncRead()) return allZero;
                row[k] = (row[k] - (*minus)[i][j]) / d;
                if (row[k] != 0) allZero = false;
            }
        formed = true;
        Derivatives.erase(key);
        if (!workBorrowed_) work.reset();
        return allZero;
    }
    Segments& result = *work;
    for (std::size_t i = 0; i < xs.size(); ++i)
        for (std::size_t j = 0; j < xs[i].size(); ++j) {
            if (pools()->CancelAsyncRead()) return allZero;
            result[i][j] = (yPlus[i][j] - (*minus)[i][j]) / d;
            if (result[i][j] != 0) allZero = false;
        }
    // The arrays of the last derivative of this variable are written again
    // when nobody holds them any more (the driver has taken its row).
    std::shared_ptr<const Segments>& slot = Derivatives[key];
    if (!keep) {
        // A large pattern hands its work array over instead of a copy.
        slot = std::make_shared<Segments>(std::move(result));
        work.reset();
    } else if (slot && slot.use_count() == 1 && SameShape(*slot, result)) {
        Segments& kept = const_cast<Segments&>(*slot);  // made non-const below
        for (std::size_t i = 0; i < result.size(); ++i) std::copy(result[i].begin(), result[i].end(), kept[i].begin());
    } else {
        slot = std::make_shared<Segments>(result);
    }
    formed = !row.empty();
    if (formed) {
        std::size_t k = 0;
        for (const auto& segment : *slot)
            for (std::size_t j = 0; j < segment.size() && k < row.size(); ++j) row[k++] = segment[j];
    }
    return allZero;
}

}  // namespace Dovrakel::Objects::Data
