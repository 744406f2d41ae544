#include "data/PhaseIntensityGroups.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DOVRAKEL_AVX_CURVES 1
#endif

#include "crystal/Cell.h"
#include "diffraction/Phase.h"
#include "diffraction/ReflectionXI.h"
#include "foundation/ParallelFor.h"
#include "foundation/ScopeExit.h"
#include "language/CarrierExperimental.h"
#include "language/nodes/Node.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyDecimal.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Data {

namespace {

using Diffraction::Phase;
using Diffraction::ReflectionXI;
using Math::Nodes::Node;
using Math::Nodes::ThreadDisplacement;
using Math::Nodes::Variable;

// A peak of no more than this is not drawn (ReflectionXI::CalculeYc).
constexpr double DrawnIntensity = 1e-12;

// What a peak of this intensity adds per unit of its curve.
double Added(double intensity) { return intensity > DrawnIntensity ? intensity : 0.0; }

void AddKeys(std::vector<std::int32_t>& keys, const std::vector<std::int32_t>& more)
{
    for (const std::int32_t key : more)
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void AddNodeKeys(std::vector<std::int32_t>& keys, const Node* node)
{
    if (node == nullptr || !node->VariablesDependet) return;
    for (const Variable* v : *node->VariablesDependet)
        if (v != nullptr && std::find(keys.begin(), keys.end(), v->Key) == keys.end()) keys.push_back(v->Key);
}

bool ReadsPeakIntensity(const PropertyBase* holder)
{
    if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder)) {
        const Node* node = decimal->get_Value();
        return node != nullptr && node->get_IsIPeakDependent();
    }
    if (const auto* array = dynamic_cast<const PropertyArrayDecimal*>(holder))
        for (const Node* node : array->ElementNodes())
            if (node != nullptr && node->get_IsIPeakDependent()) return true;
    return false;
}

// Whether an expression of the object or of any of its children reads IPEAK.
bool ReadsPeakIntensity(const ObjectBase& object)
{
    if (object.Parameters)
        for (const auto& parameter : *object.Parameters)
            if (ReadsPeakIntensity(parameter.get())) return true;
    for (const auto& property : object.Properties)
        if (ReadsPeakIntensity(property.get())) return true;
    for (const auto& child : object.Children)
        if (child && ReadsPeakIntensity(*child)) return true;
    for (const auto& list : object.ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child && ReadsPeakIntensity(*child)) return true;
    return false;
}

template <class List>
bool AnyReadsPeakIntensity(const List* list)
{
    if (list == nullptr) return false;
    for (const auto& item : *list)
        if (item && ReadsPeakIntensity(*item)) return true;
    return false;
}

// Every Prepare of any phase is a pass of its own: its groups are evaluated
// at the values it saw, and nothing of an earlier one is taken for them.
std::atomic<std::uint64_t> passes{0};

// The scale as the phase takes it, with its property's check of its limit.
double ScaleOf(Phase& phase, const Math::CarrierToCalcule* data)
{
    Node* node = phase.get_nScale();
    if (node == nullptr) return 1.0;
    phase.Properties[0]->PreCalcule(data, nullptr, nullptr);
    return node->GetValue(data, nullptr, nullptr);
}


// The record whose main profile a peak was drawn with.
const Profiles::ProfileInfo* DrawnRecord(const ReflectionXI& reflection, const Diffraction::Peak& peak)
{
    const Diffraction::CarrierProfile* record =
        peak.get_CarrierProfile() != nullptr ? peak.get_CarrierProfile() : reflection.get_CarrierProfile();
    return record != nullptr && record->Info ? record->Info.get() : nullptr;
}

// y[i] += coefficient × curve[i], i < count: each point the same product and sum
// whatever the width of the registers, so every path gives the same bits.
void AddCurve(double* y, const double* curve, std::size_t count, double coefficient)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two points at a time; eight a turn.
    const __m128d c = _mm_set1_pd(coefficient);
    for (; i + 8 <= count; i += 8) {
        const __m128d a = _mm_add_pd(_mm_loadu_pd(y + i), _mm_mul_pd(c, _mm_loadu_pd(curve + i)));
        const __m128d b = _mm_add_pd(_mm_loadu_pd(y + i + 2), _mm_mul_pd(c, _mm_loadu_pd(curve + i + 2)));
        const __m128d d = _mm_add_pd(_mm_loadu_pd(y + i + 4), _mm_mul_pd(c, _mm_loadu_pd(curve + i + 4)));
        const __m128d e = _mm_add_pd(_mm_loadu_pd(y + i + 6), _mm_mul_pd(c, _mm_loadu_pd(curve + i + 6)));
        _mm_storeu_pd(y + i, a);
        _mm_storeu_pd(y + i + 2, b);
        _mm_storeu_pd(y + i + 4, d);
        _mm_storeu_pd(y + i + 6, e);
    }
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), _mm_mul_pd(c, _mm_loadu_pd(curve + i))));
#endif
    for (; i < count; ++i) y[i] += coefficient * curve[i];
}

#if defined(DOVRAKEL_AVX_CURVES)
// The same with four points a register, on processors that have them (no fused
// multiply-add: the product is rounded before the sum, as above).
__attribute__((target("avx"))) void AddCurveWide(double* y, const double* curve, std::size_t count,
                                                 double coefficient)
{
    std::size_t i = 0;
    const __m256d c = _mm256_set1_pd(coefficient);
    for (; i + 8 <= count; i += 8) {
        const __m256d a = _mm256_add_pd(_mm256_loadu_pd(y + i), _mm256_mul_pd(c, _mm256_loadu_pd(curve + i)));
        const __m256d b = _mm256_add_pd(_mm256_loadu_pd(y + i + 4), _mm256_mul_pd(c, _mm256_loadu_pd(curve + i + 4)));
        _mm256_storeu_pd(y + i, a);
        _mm256_storeu_pd(y + i + 4, b);
    }
    if (i + 4 <= count) {
        _mm256_storeu_pd(y + i, _mm256_add_pd(_mm256_loadu_pd(y + i), _mm256_mul_pd(c, _mm256_loadu_pd(curve + i))));
        i += 4;
    }
    for (; i < count; ++i) y[i] += coefficient * curve[i];
}
#endif

using CurveKernel = void (*)(double*, const double*, std::size_t, double);

CurveKernel ChosenKernel()
{
#if defined(DOVRAKEL_AVX_CURVES)
    if (__builtin_cpu_supports("avx")) return AddCurveWide;
#endif
    return AddCurve;
}

// A group's part of one variable: the difference of its lines between the two steps.
class GroupContributor final : public PatternContributor {
public:
    GroupContributor(const PhaseIntensityGroups& owner, PhaseIntensityGroups::Group& group,
                     const std::vector<std::int32_t>& keys)
        : owner_(owner), group_(group), keys_(keys)
    {
    }

    bool Ready() override { return owner_.Ready(group_); }
    void Release() override { PhaseIntensityGroups::Release(group_); }
    void EndPass() override { PhaseIntensityGroups::EndPass(group_); }
    std::vector<std::int32_t> VariablesDependent() const override { return keys_; }
    PointRange Points() const override { return group_.points; }

    void AddPattern(Segments& target) override
    {
        // At the values the calling thread sees; a line that cannot be used adds NaN, which the caller refuses.
        std::vector<double> intensities;
        const bool usable = group_.usable && owner_.Intensities(group_, intensities);
        std::vector<double> row(group_.points.size(), 0.0);
        PhaseIntensityGroups::AddCurves(group_, intensities, nullptr, 1.0, row);
        std::size_t flat = 0;
        for (std::size_t s = 0; s < target.size(); ++s) {
            const std::size_t n = target[s].size();
            for (std::size_t j = 0; j < n; ++j, ++flat)
                if (flat >= group_.points.begin && flat < group_.points.end)
                    target[s][j] += usable ? row[flat - group_.points.begin] : std::nan("");
        }
    }

    void Refresh() override {}

    bool GivesDifference() const override { return true; }

    bool Difference(const Variable* variable, std::optional<double> plus, std::optional<double> minus, double d,
                    std::span<double> out) override
    {
        const auto side = [&](std::optional<double> step, std::vector<double>& intensities) {
            if (!step) {
                intensities.resize(group_.lines.size());
                for (std::size_t k = 0; k < group_.lines.size(); ++k)
                    intensities[k] = Added(group_.lines[k].intensity);
                return true;
            }
            const ThreadDisplacement displacement(variable, *step);
            const bool usable = owner_.Intensities(group_, intensities, &displacement);
            return usable && !displacement.Failed();
        };
        if (!group_.usable || !side(plus, group_.plus) || !side(minus, group_.minus)) return false;
        std::fill(out.begin(), out.end(), 0.0);
        PhaseIntensityGroups::AddCurves(group_, group_.plus, &group_.minus, 1.0 / d, out);
        return std::none_of(out.begin(), out.end(), [](double y) { return std::isnan(y); });
    }

private:
    const PhaseIntensityGroups& owner_;
    PhaseIntensityGroups::Group& group_;
    const std::vector<std::int32_t>& keys_;
};

}  // namespace

// The scale and the atoms of a cell as one derivative step leaves them, worked
// out once for one pass: the groups of a phase all see the same phase at the
// same step, so the first of them, on whichever thread, prepares it and the
// others take it (the preparation reads every atom's values, whose lookups
// every thread would otherwise repeat and wait for each other in). `reported`
// keeps whether that preparation tried to report (its limit checks), which
// every group at that step then marks on its own displacement, as preparing
// afresh would.
struct PhaseIntensityGroups::PreparedStep {
    std::once_flag once;
    double scale = 1.0;
    Crystallography::DisplacedStructureFactors::State state{};
    bool reported = false;
    Crystallography::DisplacedStructureFactors factors;
};

thread_local std::vector<PhaseIntensityGroups::StepShortcut> PhaseIntensityGroups::stepShortcuts_;

PhaseIntensityGroups::PhaseIntensityGroups() = default;
PhaseIntensityGroups::~PhaseIntensityGroups() = default;

PhaseIntensityGroups::PreparedStep* PhaseIntensityGroups::PreparedFor(const ThreadDisplacement& displacement,
                                                                     const Math::CarrierToCalcule* data) const
{
    const Variable* variable = displacement.DisplacedVariable();
    const auto bits = std::bit_cast<std::uint64_t>(displacement.Step());
    PreparedStep* entry = nullptr;
    StepShortcut* free = nullptr;
    for (StepShortcut& shortcut : stepShortcuts_) {
        if (shortcut.pass == pass_ && shortcut.variable == variable && shortcut.step == bits) {
            entry = shortcut.entry;
            break;
        }
        if (shortcut.pass != pass_ && free == nullptr) free = &shortcut;
    }
    if (entry == nullptr) {
        {
            const std::lock_guard lock(stepsLock_);
            const auto found = steps_.find({variable, bits});
            if (found != steps_.end()) {
                entry = found->second.get();
            } else {
                if (displacement.Failed()) return nullptr;
                entry = steps_.emplace(std::make_pair(variable, bits), std::make_unique<PreparedStep>())
                            .first->second.get();
            }
        }
        if (free == nullptr) free = &stepShortcuts_.emplace_back();
        *free = StepShortcut{pass_, variable, bits, entry};
    }
    bool here = false;
    std::call_once(entry->once, [&] {
        entry->scale = ScaleOf(*phase_, data);
        entry->state = entry->factors.Prepare(*phase_->cell, data);
        entry->reported = displacement.Failed();
        here = true;
    });
    if (!here && entry->reported) ThreadDisplacement::Suppress();
    return entry;
}

std::vector<std::int32_t> PhaseIntensityGroups::IntensityVariables() const
{
    std::vector<std::int32_t> keys;
    if (phase_ == nullptr) return keys;
    AddNodeKeys(keys, phase_->get_nScale());
    if (phase_->cell && phase_->cell->Atoms)
        for (const auto& atom : *phase_->cell->Atoms)
            if (atom) AddKeys(keys, atom->GetAllVariablesDependent());
    return keys;
}

std::vector<std::int32_t> PhaseIntensityGroups::OtherVariables(const Phase& phase)
{
    std::vector<std::int32_t> keys;
    if (const auto nodes = phase.GetNodesFromParameters(0))
        for (const Node* node : *nodes) AddNodeKeys(keys, node);
    // Property 0 is the scale.
    for (std::size_t i = 1; i < phase.Properties.size(); ++i)
        if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(phase.Properties[i].get()))
            AddNodeKeys(keys, decimal->get_Value());
    const auto addChildren = [&keys](const ObjectBase& object, std::size_t skipList) {
        for (const auto& child : object.Children)
            if (child) AddKeys(keys, child->GetAllVariablesDependent());
        for (std::size_t l = 0; l < object.ChildrenList.size(); ++l) {
            if (l == skipList || !object.ChildrenList[l]) continue;
            for (const auto& child : *object.ChildrenList[l])
                if (child) AddKeys(keys, child->GetAllVariablesDependent());
        }
    };
    addChildren(phase, phase.ChildrenList.size());
    if (phase.cell) {
        AddKeys(keys, phase.cell->GetOwnVariablesDependent());
        // Child list 0 of a cell is its atoms.
        addChildren(*phase.cell, 0);
    }
    return keys;
}

bool PhaseIntensityGroups::Prepare(Phase& phase, const AllCarriers::CarrierExperimental& experimental,
                                   const Segments& shape)
{
    eligible_ = false;
    groupCount_ = 0;
    // What each group held is given back before any group draws again, so
    // that the reservations of the pass start from the same figure whatever
    // the order of the pass before. A group no longer in use keeps no curve.
    for (const auto& group : groups_) {
        group->usable = false;
        group->kept.Reset();
    }
    phase_ = &phase;
    experimental_ = &experimental;
    pass_ = ++passes;
    {
        // The steps of the pass before are not taken again (their shortcuts name another pass).
        const std::lock_guard lock(stepsLock_);
        steps_.clear();
    }
    const Crystallography::Cell* cell = phase.cell.get();
    if (cell == nullptr || !cell->Lattice || !cell->Atoms || cell->Atoms->empty() || !phase.refCell) return false;
    if (phase.refUser && phase.refUser->Count() > 0) return false;
    if (cell->UserReflections && cell->UserReflections->Count() > 0) return false;
    if (AnyReadsPeakIntensity(experimental.Profiles.get()) || AnyReadsPeakIntensity(phase.profiles.get()) ||
        (phase.preferredOrientations && AnyReadsPeakIntensity(&*phase.preferredOrientations)))
        return false;
    for (const auto& line : experimental.Radiations)
        if (!line || AnyReadsPeakIntensity(line->Profiles.get())) return false;
    const double first = experimental.Radiations.empty() ? 0.0 : experimental.Radiations.front()->Values[1];

    // Every reflection must be drawn from what the curves keep, its intensities
    // those the kept factors and terms give. The kept terms of each are summed
    // over the atoms again to tell, so the reflections are looked at on the pool.
    const auto drawable = [&](const ReflectionXI& r) {
        const auto& record = r.get_ReflectionHKL();
        if (r.get_SubReflections() != nullptr || r.IsUser() || !record || record->link != nullptr ||
            r.Peaks().empty() || !r.get_IntensityFactors().Valid ||
            !Crystallography::DisplacedStructureFactors::KeptTermsCurrent(*cell, *record))
            return false;
        const double i0 = r.IntensityWith(phase.scale, record->F2);
        if (!(i0 == r.Peaks().front()->get_Intensity())) return false;
        if (experimental.Radiations.empty()) return r.Peaks().size() == 1;
        if (r.Peaks().size() != experimental.Radiations.size()) return false;
        for (std::size_t i = 1; i < r.Peaks().size(); ++i)
            if (!(r.Peaks()[i]->get_Intensity() == experimental.Radiations[i]->Values[1] * i0 / first)) return false;
        return true;
    };
    const auto& entries = phase.refCellOrdered;
    std::atomic<bool> all = true;
    const int threads = phase.pools() != nullptr ? phase.pools()->get_ThreadCount() : 1;
    Plinthos::Threading::Isolated([&] {
        Plinthos::Threading::ParallelFor(threads, entries.size(), [&](std::size_t i) {
            const ReflectionXI* r = entries[i].second.get();
            if (r != nullptr && all.load(std::memory_order_relaxed) && !drawable(*r))
                all.store(false, std::memory_order_relaxed);
        });
    });
    if (!all.load()) return false;
    std::vector<ReflectionXI*> members;
    members.reserve(entries.size());
    for (const auto& [key, r] : entries)
        if (r) members.push_back(r.get());
    // Neighbouring peaks together, so that a group touches few points; the
    // key breaks ties, and nothing depends on the threads.
    std::stable_sort(members.begin(), members.end(),
                     [](const ReflectionXI* a, const ReflectionXI* b) { return a->GetxPeak() < b->GetxPeak(); });

    segmentOffsets_.assign(shape.size() + 1, 0);
    for (std::size_t s = 0; s < shape.size(); ++s) segmentOffsets_[s + 1] = segmentOffsets_[s] + shape[s].size();

    // The curves' room is kept from one pass to the next while the pattern
    // is small and the last pass drew few curves (none drawn yet: not kept).
    std::size_t drawn = 0;
    for (const auto& group : groups_) drawn += group->drawnValues;
    const bool keepRooms = KeepsScratch(shape) && drawn > 0 && drawn <= KeptRoomValues;
    groupCount_ = (members.size() + GroupSize - 1) / GroupSize;
    while (groups_.size() < groupCount_) groups_.push_back(std::make_unique<Group>());
    for (std::size_t g = 0; g < groupCount_; ++g) {
        Group& group = *groups_[g];
        group.keepsRoom = keepRooms;
        group.members.clear();
        group.lines.clear();
        const std::size_t end = std::min(members.size(), (g + 1) * GroupSize);
        for (std::size_t m = g * GroupSize; m < end; ++m) {
            ReflectionXI* r = members[m];
            group.members.push_back({r, group.lines.size(), r->Peaks().size()});
            group.lines.resize(group.lines.size() + r->Peaks().size());
        }
    }

    for (std::size_t g = groupCount_; g < groups_.size(); ++g) Release(*groups_[g]);
    // The curves are drawn by each group's Ready, on its own task: each group
    // draws only its own reflections.
    shape_ = &shape;
    eligible_ = true;
    return true;
}

bool PhaseIntensityGroups::Ready(Group& group) const
{
    thread_local Segments scratch;
    const Segments& shape = *shape_;
    if (scratch.size() != shape.size()) scratch.resize(shape.size());
    for (std::size_t s = 0; s < shape.size(); ++s)
        if (scratch[s].size() != shape[s].size()) scratch[s].assign(shape[s].size(), 0.0);
    group.usable = false;
    // A kept room is made once, for the curves of the last pass and an
    // eighth more: the widths move a little from one pass to the next.
    if (KeepsRoom(group) && group.values.capacity() == 0)
        group.values.reserve(group.drawnValues + group.drawnValues / 8);
    if (!Draw(group, scratch)) return true;
    group.drawnValues = group.values.size();
    // Held for the pass at the length the curves take, not the room their
    // growth left. A kept room stays as it is: shrunk, it would be made anew
    // at every pass whose curves are a point shorter or longer.
    if (!KeepsRoom(group)) group.values.shrink_to_fit();
    if (!group.kept.Resize(group.values.capacity() * sizeof(double))) {
        Release(group);
        return false;
    }
    group.usable = true;
    return true;
}

bool PhaseIntensityGroups::KeepsRoom(const Group& group)
{
    return group.keepsRoom && group.drawnValues * sizeof(double) >= MappedRoomBytes;
}

void PhaseIntensityGroups::EndPass(Group& group)
{
    if (!KeepsRoom(group)) return Release(group);
    group.usable = false;
    group.values.clear();
}

void PhaseIntensityGroups::Release(Group& group)
{
    group.usable = false;
    group.values.clear();
    group.values.shrink_to_fit();
    group.kept.Reset();
}

void PhaseIntensityGroups::Clear()
{
    eligible_ = false;
    groupCount_ = 0;
    for (const auto& group : groups_) Release(*group);
}

bool PhaseIntensityGroups::Draw(Group& group, Segments& scratch) const
{
    const AllCarriers::CarrierExperimental& experimental = *experimental_;
    group.values.clear();
    std::size_t lo = segmentOffsets_.back(), hi = 0;
    for (const Member& member : group.members) {
        ReflectionXI& r = *member.reflection;
        for (std::size_t j = 0; j < member.lineCount; ++j) {
            Line& line = group.lines[member.firstLine + j];
            Diffraction::Peak& peak = *r.Peaks()[j];
            line = Line{peak.get_Intensity(), 0, 0, group.values.size(), false};
            // A peak at or below the threshold, which the pattern leaves out, is
            // drawn at unit intensity for a step that lifts it above; one of
            // intensity 0 (or negative, or NaN) gets no curve.
            const bool above = line.intensity > DrawnIntensity;
            if (!above && !(line.intensity > 0.0)) continue;
            const double drawnAt = above ? line.intensity : 1.0;
            Diffraction::Peak::Drawing drawing = Diffraction::Peak::Drawing::None;
            {
                // The peak's own intensity is back however the drawing ends.
                const Plinthos::ScopeExit restore([&peak, intensity = line.intensity, lent = !above] {
                    if (lent) peak.set_Intensity(intensity);
                });
                if (!above) peak.set_Intensity(drawnAt);
                drawing = r.DrawPeak(j, scratch, experimental);
            }
            line.drawn = true;
            if (drawing == Diffraction::Peak::Drawing::None) continue;
            const Profiles::ProfileInfo* info = DrawnRecord(r, peak);
            if (info == nullptr || info->IndexSegment < 0 ||
                static_cast<std::size_t>(info->IndexSegment) >= scratch.size())
                return false;
            const auto segment = static_cast<std::size_t>(info->IndexSegment);
            std::vector<double>& y = scratch[segment];
            const auto n = static_cast<std::int64_t>(y.size());
            // A peak is added as one run of points around its centre: the walks
            // of the transfers go out from the centre and stop at the first point
            // they leave out, and every point they add is above 0 (or NaN).
            std::int64_t at = -1;
            for (std::int64_t c = info->IndexX - 2; c <= info->IndexX + 2 && at < 0; ++c)
                if (c >= 0 && c < n && y[static_cast<std::size_t>(c)] != 0.0) at = c;
            if (at < 0) continue;
            std::int64_t b = at, e = at;
            while (b > 0 && y[static_cast<std::size_t>(b - 1)] != 0.0) --b;
            while (e + 1 < n && y[static_cast<std::size_t>(e + 1)] != 0.0) ++e;
            line.begin = segmentOffsets_[segment] + static_cast<std::size_t>(b);
            line.count = static_cast<std::size_t>(e - b + 1);
            const std::size_t offset = group.values.size();
            // The room grows as it would value by value (doubling).
            std::size_t room = group.values.capacity();
            while (room < offset + line.count) room += std::max<std::size_t>(room, 1);
            group.values.reserve(room);
            group.values.resize(offset + line.count);
            double* to = group.values.data() + offset;
            double* from = y.data() + b;
            for (std::size_t i = 0; i < line.count; ++i) {
                to[i] = from[i] / drawnAt;
                from[i] = 0.0;
            }
            lo = std::min(lo, line.begin);
            hi = std::max(hi, line.begin + line.count);
        }
    }
    group.points = lo < hi ? PointRange{lo, hi} : PointRange{0, 0};
    return true;
}

bool PhaseIntensityGroups::Intensities(Group& group, std::vector<double>& out,
                                       const ThreadDisplacement* displacement) const
{
    Phase& phase = *phase_;
    const AllCarriers::CarrierExperimental& experimental = *experimental_;
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    Crystallography::DisplacedStructureFactors::State state{};
    double scale = 1.0;
    const PreparedStep* prepared = displacement != nullptr && displacement->DisplacedVariable() != nullptr
                                       ? PreparedFor(*displacement, data)
                                       : nullptr;
    if (prepared != nullptr) {
        scale = prepared->scale;
        state = prepared->state;
    } else {
        scale = ScaleOf(phase, data);
        if (!std::isfinite(scale)) return false;
        state = group.factors.Prepare(*phase.cell, data);
    }
    if (!std::isfinite(scale) || state == Crystallography::DisplacedStructureFactors::State::Refused) return false;
    const bool changed = state == Crystallography::DisplacedStructureFactors::State::Changed;
    const double first = experimental.Radiations.empty() ? 0.0 : experimental.Radiations.front()->Values[1];
    out.resize(group.lines.size());
    for (const Member& member : group.members) {
        const ReflectionXI& r = *member.reflection;
        const Crystallography::ReflectionHKL& record = *r.get_ReflectionHKL();
        const double f2 = !changed ? record.F2
                          : prepared != nullptr ? prepared->factors.F2(record, group.scratch)
                                                : group.factors.F2(record);
        // The same tests as the intensity calculation: such a value is reported there.
        const double i0 = r.IntensityWith(scale, f2);
        if (std::isnan(i0) || i0 == HUGE_VAL || i0 < 0.0) return false;
        for (std::size_t j = 0; j < member.lineCount; ++j) {
            const std::size_t k = member.firstLine + j;
            const double intensity = j == 0 ? i0 : experimental.Radiations[j]->Values[1] * i0 / first;
            // Drawn only above the threshold, with the curve taken at p.
            if (intensity > DrawnIntensity && !group.lines[k].drawn) return false;
            out[k] = Added(intensity);
        }
    }
    return true;
}

void PhaseIntensityGroups::AddCurves(const Group& group, const std::vector<double>& plus,
                                     const std::vector<double>* minus, double factor, std::span<double> out)
{
    static const CurveKernel add = ChosenKernel();
    for (std::size_t k = 0; k < group.lines.size(); ++k) {
        const Line& line = group.lines[k];
        if (line.count == 0) continue;
        const double coefficient = (minus != nullptr ? plus[k] - (*minus)[k] : plus[k]) * factor;
        if (coefficient == 0.0) continue;
        add(out.data() + (line.begin - group.points.begin), group.values.data() + line.values, line.count,
            coefficient);
    }
}

void PhaseIntensityGroups::AppendContributors(ContributorList& list)
{
    if (!eligible_) return;
    keys_ = IntensityVariables();
    for (std::size_t g = 0; g < groupCount_; ++g)
        list.push_back(std::make_unique<GroupContributor>(*this, *groups_[g], keys_));
}

}  // namespace Dovrakel::Objects::Data
