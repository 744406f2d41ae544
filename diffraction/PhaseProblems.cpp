// The per-reflection checks of a phase and the messages they turn into.
//
// Correction values written as expressions of the reflection (DREF, XPEAK,
// HKL ...) can go wrong for some reflections only. Each reflection is checked
// right after its own pre-calculation, on the loop's thread, and queued per
// problem kind; once the loops are over the phase drains the queues on its
// own thread and writes one record per kind and sort of fault that lists
// every reflection concerned, instead of one record per reflection. A queue
// holds the reflection alone: its check is run again when the message is
// built, which yields the same value because nothing it reads has changed.
// The threads fill a queue in the order they come; it is drained in the
// order of the loops (the cell's reflections in key order, then the user
// reflections in script order), so that a message lists the reflections as a
// loop on one thread would, whatever the number of threads.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "diffraction/Phase.h"
#include "foundation/NumberFormat.h"
#include "language/CarrierExperimental.h"
#include "language/IPools.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Math::Nodes::Node;

enum Kind : std::size_t {
    ProfileKind = 0,
    ZeroKind,
    ShiftTanKind,
    DisplacementKind,
    TwoThetaMonoKind,
    PKKind,
    AlphaKind,
    MuTKind,
    MuRKind,
    DispLKind,
    DispVKind,
    AbsFunctionKind,
};

constexpr int CodeNaN = 2210;
constexpr int CodeLimits = 2220;
constexpr int CodeInfinity = 2240;
constexpr int CodeNoProfile = 4110;

using LimitTest = bool (*)(double);  // true when the value lies outside the limits

bool NoLimits(double) { return false; }
bool OutsideMonochromator(double v) { return v < 0.0 || v > 90.0; }
bool OutsidePolarization(double v) { return v < 0.0 || v > 1.0; }
bool OutsideIncidentAngle(double v) { return v < 0.0 || v >= 90.0; }
bool NotPositive(double v) { return v <= 0.0; }

bool HasSamples(const CarrierProfile* carrier)
{
    return carrier != nullptr && carrier->Info && (carrier->Info->HasSamples() || !carrier->Info->YFT.empty());
}

double Evaluate(const ReflectionXI& reflection, const CarrierExperimental& experimental, Node* node)
{
    return node->GetValue(&experimental.CarrierToCalcule, &reflection.get_Carrier(), nullptr);
}

// Whether a value can differ from one reflection to the next.
bool Dependent(const Node* node) { return node != nullptr && node->get_IsInternalDependent(); }

bool AnyDependent(const std::vector<Node*>& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](const Node* node) { return Dependent(node); });
}

// A value that the reflection's own context decides; one that does not
// depend on it is the business of the property that holds it.
std::optional<double> CheckValue(const ReflectionXI& reflection, const CarrierExperimental& experimental, Node* node,
                                 LimitTest outside)
{
    if (reflection.Peaks().empty() || !Dependent(node)) return std::nullopt;
    const double value = Evaluate(reflection, experimental, node);
    if (std::isnan(value) || std::isinf(value) || outside(value)) return value;
    return std::nullopt;
}

// What each kind's messages say and which node they blame.
struct KindText {
    const char* word;
    const char* limits;  // the allowed range, for kinds that have one
    Node* (*node)(const CarrierExperimental&);
    std::optional<double> (ReflectionXI::*check)(const CarrierExperimental&) const;
};

const std::array<KindText, Phase::ProblemKinds>& Kinds()
{
    using E = const CarrierExperimental&;
    static const std::array<KindText, Phase::ProblemKinds> kinds{{
        {"profile", nullptr, nullptr, nullptr},
        {"Zero", nullptr, [](E e) { return e.nZero; }, &ReflectionXI::VerifyZero},
        {"ShiftTan", nullptr, nullptr, &ReflectionXI::VerifyShiftTan},
        {"Displacement", nullptr, [](E e) { return e.nDisplacement; }, &ReflectionXI::VerifyDisplacement},
        {"MonochromatorTwoTheta", "between 0 and 90", [](E e) { return e.get_nTwoThetaMono(); },
         &ReflectionXI::VerifyTwoThetaMono},
        {"Polarization", "between 0 and 1", [](E e) { return e.get_nPK(); }, &ReflectionXI::VerifyPK},
        {"IncidentAngle", "between 0 and 90", [](E e) { return e.get_nAlpha(); }, &ReflectionXI::VerifyAlpha},
        {"SpecimentThickness", "greater than 0", [](E e) { return e.get_nMuT(); }, &ReflectionXI::VerifyMuT},
        {"CappilaryRadius", "greater than 0", [](E e) { return e.get_nMuR(); }, &ReflectionXI::VerifyMuR},
        // The capillary displacements may be 0 or negative: only NaN and
        // infinity are faults.
        {"DisplacementL", nullptr, [](E e) { return e.get_nDispL(); }, &ReflectionXI::VerifyDispL},
        {"DisplacementV", nullptr, [](E e) { return e.get_nDispV(); }, &ReflectionXI::VerifyDispV},
        {"AbsorptionFunction", "greater than 0", [](E e) { return e.get_nAbsFunction(); },
         &ReflectionXI::VerifyAbsFunction},
    }};
    return kinds;
}

// "[h k l] at 12.345°2θ"; a reflection without indices starts at "at ", one
// without peaks has no position.
std::string Item(const ReflectionXI& reflection)
{
    std::string item;
    if (const auto hkl = reflection.HKL())
        item = "[" + std::to_string((*hkl)[0]) + " " + std::to_string((*hkl)[1]) + " " + std::to_string((*hkl)[2]) + "] ";
    item += "at ";
    if (!reflection.Peaks().empty()) item += Plinthos::Numbers::Format(reflection.Peaks().front()->get_Position(), "F3");
    item += "°2θ";
    return item;
}

void Append(std::string& list, const ReflectionXI& reflection)
{
    list += list.empty() ? "\r\n" : "; ";
    list += Item(reflection);
}

// The place of each of the phase's reflections in the order of its loops.
std::unordered_map<const ReflectionXI*, std::size_t> LoopOrder(const Phase& phase)
{
    std::unordered_map<const ReflectionXI*, std::size_t> order;
    std::size_t next = 0;
    for (const auto& entry : phase.refCellOrdered) order.emplace(entry.second.get(), next++);
    if (phase.refUser)
        for (int i = 0; i < phase.refUser->Count(); ++i) order.emplace(phase.refUser->Get(i).get(), next++);
    return order;
}

}  // namespace

// ---- checks of one reflection ----

bool ReflectionXI::VerifyHasProfile() const
{
    if (HasSamples(get_CarrierProfile())) return true;
    if (!peaks_.empty() && HasSamples(peaks_.front()->get_CarrierProfile())) return true;
    if (!subReflections_ || subReflections_->empty()) return false;
    for (const auto& sub : *subReflections_)
        if (!sub->VerifyHasProfile()) return false;
    return true;
}

std::optional<double> ReflectionXI::VerifyZero(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.nZero, NoLimits);
}

std::optional<double> ReflectionXI::VerifyShiftTan(const CarrierExperimental& experimental) const
{
    if (peaks_.empty() || !experimental.nShiftTan) return std::nullopt;
    const std::vector<Node*>& nodes = *experimental.nShiftTan;
    if (!AnyDependent(nodes)) return std::nullopt;
    bool infinite = false;
    for (Node* node : nodes) {
        if (node == nullptr) continue;
        const double value = Evaluate(*this, experimental, node);
        if (std::isnan(value)) return value;
        infinite |= std::isinf(value);
    }
    if (infinite) return std::numeric_limits<double>::infinity();
    return std::nullopt;
}

std::optional<double> ReflectionXI::VerifyDisplacement(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.nDisplacement, NoLimits);
}

std::optional<double> ReflectionXI::VerifyTwoThetaMono(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nTwoThetaMono(), OutsideMonochromator);
}

std::optional<double> ReflectionXI::VerifyPK(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nPK(), OutsidePolarization);
}

std::optional<double> ReflectionXI::VerifyAlpha(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nAlpha(), OutsideIncidentAngle);
}

std::optional<double> ReflectionXI::VerifyMuT(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nMuT(), NotPositive);
}

std::optional<double> ReflectionXI::VerifyMuR(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nMuR(), NotPositive);
}

std::optional<double> ReflectionXI::VerifyDispL(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nDispL(), NoLimits);
}

std::optional<double> ReflectionXI::VerifyDispV(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nDispV(), NoLimits);
}

std::optional<double> ReflectionXI::VerifyAbsFunction(const CarrierExperimental& experimental) const
{
    return CheckValue(*this, experimental, experimental.get_nAbsFunction(), NotPositive);
}

// ---- the phase's queues ----

void Phase::EnqueueProblem(std::unique_ptr<std::deque<ReflectionXI*>>& slot, std::mutex& lock, ReflectionXI* reflection)
{
    std::lock_guard guard(lock);
    if (!slot) slot = std::make_unique<std::deque<ReflectionXI*>>();
    slot->push_back(reflection);
}

void Phase::VerifyProblemsInReflection(ReflectionXI& reflection, const CarrierExperimental& experimental)
{
    // Profiles are not computed while the refinement searches for the
    // variables behind a failure, so their absence means nothing then.
    const bool searching = pools() != nullptr && pools()->get_IsSearchingProblems();
    if (!searching && !reflection.VerifyHasProfile())
        EnqueueProblem(problemQueues[ProfileKind], problemLocks[ProfileKind], &reflection);
    const auto& kinds = Kinds();
    for (std::size_t kind = ZeroKind; kind < ProblemKinds; ++kind)
        if (problemKindChecked[kind] && (reflection.*kinds[kind].check)(experimental))
            EnqueueProblem(problemQueues[kind], problemLocks[kind], &reflection);
}

void Phase::PrepareProblemChecks(const CarrierExperimental& experimental)
{
    // The dependence of a node walks its variables through the run's
    // tables; asking it once here instead of once per reflection keeps the
    // loops free of that cost.
    const auto& kinds = Kinds();
    for (std::size_t kind = ZeroKind; kind < ProblemKinds; ++kind)
        problemKindChecked[kind] = kind == ShiftTanKind
                                       ? experimental.nShiftTan && AnyDependent(*experimental.nShiftTan)
                                       : Dependent(kinds[kind].node(experimental));
}

void Phase::ProcessErrorsFromReflection(const CarrierExperimental& experimental)
{
    IPools* run = pools();
    const auto& kinds = Kinds();
    std::optional<std::unordered_map<const ReflectionXI*, std::size_t>> order;
    for (std::size_t kind = ProfileKind; kind < ProblemKinds; ++kind) {
        std::deque<ReflectionXI*>* queue = problemQueues[kind].get();
        if (queue == nullptr || queue->empty()) continue;
        if (queue->size() > 1) {
            if (!order) order = LoopOrder(*this);
            const auto place = [&](const ReflectionXI* r) {
                const auto found = order->find(r);
                return found != order->end() ? found->second : order->size();
            };
            std::stable_sort(queue->begin(), queue->end(),
                             [&](const ReflectionXI* a, const ReflectionXI* b) { return place(a) < place(b); });
        }
        std::string nan;
        std::string infinite;
        std::string limits;
        while (!queue->empty()) {
            ReflectionXI* reflection = queue->front();
            queue->pop_front();
            if (reflection == nullptr) continue;
            if (kind == ProfileKind) {
                Append(nan, *reflection);
                continue;
            }
            const std::optional<double> value = (reflection->*kinds[kind].check)(experimental);
            if (!value) continue;  // cannot happen while nothing it reads changed; nothing to report
            if (std::isnan(*value))
                Append(nan, *reflection);
            else if (std::isinf(*value))
                Append(infinite, *reflection);
            else
                Append(limits, *reflection);
        }
        if (run == nullptr) continue;
        const std::string word = kinds[kind].word;
        if (kind == ProfileKind) {
            if (!nan.empty()) run->ErrorsWrite(Line(), CodeNoProfile, ObjectClass(), "Some Reflections don't have profile:" + nan);
            continue;
        }
        const auto record = [&](int code, const std::string& detail) {
            if (kind == ShiftTanKind) {
                std::vector<Node*> coefficients = experimental.nShiftTan.value_or(std::vector<Node*>{});
                run->AddErrorNode(TerminalLevel(), Line(), code, ObjectClass(), detail, &coefficients, false);
            } else {
                run->AddErrorNode(TerminalLevel(), Line(), code, ObjectClass(), detail, kinds[kind].node(experimental));
            }
        };
        if (!nan.empty()) record(CodeNaN, "Some Reflections have " + word + " NaN:" + nan);
        if (!infinite.empty()) record(CodeInfinity, "Some Reflections have " + word + " infinity:" + infinite);
        if (!limits.empty() && kinds[kind].limits != nullptr)
            record(CodeLimits, "Some reflections have " + word + " outside the allowable limits (" + kinds[kind].limits +
                                   "):" + limits);
    }
}

}  // namespace Dovrakel::Objects::Diffraction
