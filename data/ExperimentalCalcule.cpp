// ExperimentalBase: one calculation of the pattern: radiations, carrier,
// grids and element table prepared on the calling thread, the phases
// pre-calculated in parallel, then background and peaks added up.

#include <algorithm>

#include "crystal/Cell.h"
#include "data/ExperimentalBase.h"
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
    for (const auto& phase : phases) {
        if (phase) phase->CalculeYc(*target, carrier);
        if (!forDerivative && IsCancelled()) return;
    }
    DataXYE::CalculeYc(forDerivative);
}

std::vector<std::int32_t> ExperimentalBase::VariablesOutsideContributors() const
{
    std::vector<std::int32_t> keys = DataXYE::VariablesOutsideContributors();
    // The cell is no published child of its phase: its lattice, atoms and
    // reflections are reached here. The phases are computed only the
    // whole-pattern way, one derivative after the other on the calling
    // thread, so no two derivatives ever write the same phase at once.
    for (const auto& phase : phases) {
        if (!phase || !phase->cell) continue;
        for (const std::int32_t key : phase->cell->GetAllVariablesDependent())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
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
