// ExperimentalBase: one calculation of the pattern: radiations, carrier,
// grids and element table prepared on the calling thread, the phases
// pre-calculated in parallel, then background and peaks added up.

#include <algorithm>

#include "crystal/Cell.h"
#include "data/ExperimentalBase.h"
#include "foundation/LoopCrew.h"
#include "language/CancellableFor.h"
#include "language/IPools.h"
#include "language/objects/PropertyDecimal.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Data {

namespace {

// The intensity expression of a line (its second parameter).
Math::Nodes::Node* IntensityNode(const Diffraction::Radiation& radiation)
{
    if (!radiation.Parameters || radiation.Parameters->size() <= Diffraction::Radiation::IntRad) return nullptr;
    const auto* decimal =
        dynamic_cast<const PropertyDecimal*>((*radiation.Parameters)[Diffraction::Radiation::IntRad].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

}  // namespace

void ExperimentalBase::PreCalcule()
{
    patternExact_ = false;
    if (IsCancelled()) return;
    for (const auto& radiation : radiations) radiation->PreCalcule(&carrier.CarrierToCalcule);
    if (IsCancelled()) return;
    ToComputerCurrent();
    if (IsCancelled()) return;
    DataXYE::PreCalcule();
    if (IsCancelled()) return;
    if (Diffraction::Capillary* capillary = GetCapillary()) capillary->PreCalcule(&carrier.CarrierToCalcule, nullptr);
    if (IsCancelled()) return;
    SetXSL();
    if (IsCancelled()) return;
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalcule(&carrier.CarrierToCalcule, nullptr);
    ToComputerCurrent();
    verifyCondictions();
    if (IsCancelled()) return;
    CalculeAtomicInfos();
    // No test here: a phase returns at once when the run holds an error, and stops the loop.
    PreCalculePhases();
}

void ExperimentalBase::PreCalculePhases()
{
    IPools& run = *pools();
    const CancellationToken token = run.get_Token();
    // An error or a cancelled optimisation starts no further phase; the
    // phases already running finish. A cancelled token ends the loop without
    // a word: the run that cancelled it reports why.
    if (phases.size() > 1 && Plinthos::Threading::LeadsCrew()) {
        // The loops of each phase go to the crew: the phases one after
        // another, their reports as the parallel loop would give them.
        OrderedReports reports(run);
        for (std::size_t i = 0; i < phases.size() && !token.IsCancellationRequested(); ++i)
            reports.Run(i, [&] {
                if (phases[i]) phases[i]->PreCalcule(carrier);
                return RunGoesOn(run, token);
            });
        reports.Publish();
        return;
    }
    CancellableFor(run, phases.size(), [&](std::size_t i) {
        if (phases[i]) phases[i]->PreCalcule(carrier);
        return RunGoesOn(run, token);
    });
}

void ExperimentalBase::CalculeYc(bool forDerivative)
{
    if (IsCancelled() || !points.xValues) return;
    // The peaks go first into the pattern; the data object then adds its
    // functions and, outside a derivative, the background to the peaks.
    std::optional<Segments>& target = forDerivative ? work : yCalculated;
    if (!target) target = ZeroSegments(*points.xValues);
    patternExact_ = false;
    for (const auto& phase : phases) {
        if (phase) phase->CalculeYc(*target, carrier);
        if (!forDerivative && IsCancelled()) return;
    }
    DataXYE::CalculeYc(forDerivative);
    // The search for problem variables draws no profile: its pattern is none of any values.
    patternExact_ = !forDerivative && !IsCancelled() && !pools()->get_IsSearchingProblems();
}

ContributorList ExperimentalBase::Contributors()
{
    ContributorList list = DataXYE::Contributors();
    while (phaseGroups_.size() < phases.size()) phaseGroups_.push_back(std::make_unique<PhaseIntensityGroups>());
    phaseGroups_.resize(phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
        PhaseIntensityGroups& groups = *phaseGroups_[i];
        // The curves are those of the pattern at the present values, or none.
        if (phases[i] && patternExact_ && points.xValues &&
            groups.Prepare(*phases[i], carrier, *points.xValues))
            groups.AppendContributors(list);
        else
            groups.Clear();
    }
    return list;
}

std::vector<std::int32_t> ExperimentalBase::VariablesOutsideContributors() const { return OutsideContributors(false); }

std::vector<std::int32_t> ExperimentalBase::ExpectedVariablesOutsideContributors() const
{
    return OutsideContributors(true);
}

std::vector<std::int32_t> ExperimentalBase::OutsideContributors(bool groupsAssumed) const
{
    std::vector<std::int32_t> keys = GetOwnVariablesDependent();
    const auto add = [&keys](const std::vector<std::int32_t>& more) {
        for (const std::int32_t key : more)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const auto& child : Children)
        if (child) add(child->GetAllVariablesDependent());
    for (std::size_t list = 0; list < ChildrenList.size(); ++list) {
        if (list == static_cast<std::size_t>(FunctionsList) || list == static_cast<std::size_t>(PhasesList) ||
            !ChildrenList[list])
            continue;
        for (const auto& child : *ChildrenList[list])
            if (child) add(child->GetAllVariablesDependent());
    }
    // A phase with intensity groups leaves its scale and atoms to them; the
    // cell is no published child of its phase, so it is reached here.
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Diffraction::Phase* phase = phases[i].get();
        if (phase == nullptr) continue;
        if (groupsAssumed || (i < phaseGroups_.size() && phaseGroups_[i]->Eligible())) {
            add(PhaseIntensityGroups::OtherVariables(*phase));
            continue;
        }
        add(phase->GetAllVariablesDependent());
        if (phase->cell) add(phase->cell->GetAllVariablesDependent());
    }
    return keys;
}

void ExperimentalBase::verifyCondictions()
{
    if (radiations.empty()) return;
    // One line at least must keep a fixed intensity, or the scale of the
    // phases and the line intensities could not be told apart.
    const auto refined = [](const Diffraction::Radiation& radiation) {
        const Math::Nodes::Node* node = IntensityNode(radiation);
        return node != nullptr && node->get_IsFit();
    };
    if (!std::all_of(radiations.begin(), radiations.end(), [&](const auto& r) { return r && refined(*r); })) return;
    pools()->ErrorsWrite(Line(), 2100, ObjectClass(), "At least one radiation can't be intensity refine");
}

void ExperimentalBase::ToComputerCurrent()
{
    DataXYE::ToComputerCurrent();
    auto& lines = carrier.Radiations;
    if (radiations.empty()) {
        lines.clear();
    } else {
        const auto owned = [this](const std::shared_ptr<AllCarriers::CarrierRadiation>& line) {
            return std::any_of(radiations.begin(), radiations.end(),
                               [&line](const auto& radiation) { return radiation->radiationCarrier == line; });
        };
        std::erase_if(lines, [&owned](const auto& line) { return !owned(line); });
        for (const auto& radiation : radiations) {
            if (std::find(lines.begin(), lines.end(), radiation->radiationCarrier) != lines.end()) continue;
            radiation->PreCalculeNode();
            radiation->PreCalcule(&carrier.CarrierToCalcule);
            lines.push_back(radiation->radiationCarrier);
        }
        carrier.ReorderRadiation();
    }
    carrier.Calcule(nullptr);
}

}  // namespace Dovrakel::Objects::Data
