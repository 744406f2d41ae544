#include "data/ListGenerationForecast.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "crystal/Cell.h"
#include "data/DerivativeRows.h"
#include "data/ExperimentalBase.h"
#include "language/CarrierExperimental.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Data {

using Math::Nodes::ThreadDisplacement;
using Math::Nodes::Variable;

namespace {

// A cell whose list a side may make it generate again, and its data object.
struct Watched {
    Crystallography::Cell* cell = nullptr;
    const ExperimentalBase* experimental = nullptr;
};

// The d range the object's carrier takes at the values the calling thread
// sees (CarrierExperimental::DInterval of the radiations' wavelengths); none
// when it keeps the one it has.
std::optional<std::pair<double, double>> DRangeSeen(const ExperimentalBase& experimental)
{
    const Math::CarrierToCalcule& data = experimental.carrier.CarrierToCalcule;
    const double xmin = data.XMin.X;
    const double xmax = data.XMax.X;
    if (std::isnan(xmin) || std::isnan(xmax) || experimental.radiations.empty()) return std::nullopt;
    std::vector<double> lambdas;
    lambdas.reserve(experimental.radiations.size());
    for (const auto& radiation : experimental.radiations) {
        Math::Nodes::Node* node = radiation ? radiation->GetParameterNode(Diffraction::Radiation::LambdaRad) : nullptr;
        if (node == nullptr) return std::nullopt;
        lambdas.push_back(node->GetValue(&data, nullptr, nullptr));
    }
    return AllCarriers::CarrierExperimental::DInterval(xmin, xmax, lambdas);
}

// Whether a cell generates its list again at the values the calling thread sees.
bool Generates(const Watched& watched)
{
    Crystallography::Cell& cell = *watched.cell;
    const std::vector<Math::Nodes::Node*>& nodes = cell.Lattice->parameterNodes;
    const Math::CarrierToCalcule& data = watched.experimental->carrier.CarrierToCalcule;
    for (std::size_t j = 0; j < nodes.size(); ++j)
        if (Crystallography::Cell::LatticeParameterMoved((*cell.LastParameters)[j],
                                                         nodes[j]->GetValue(&data, nullptr, nullptr)))
            return true;
    const auto range = DRangeSeen(*watched.experimental);
    return range && Crystallography::Cell::DRangeMoved(cell.DMin, cell.DMax, range->first, range->second);
}

}  // namespace

std::size_t FirstListGeneration(const std::vector<std::shared_ptr<DataXYE>>& objects,
                                std::span<const std::int32_t> keys, bool bothSides, IPools& pools)
{
    // The cells that have generated a list, as the pre-calculation finds them.
    std::vector<Watched> cells;
    for (const auto& data : objects)
        if (const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get()))
            for (const auto& phase : experimental->phases) {
                Crystallography::Cell* cell = phase ? phase->cell.get() : nullptr;
                if (cell == nullptr || !cell->Lattice || !cell->LastParameters || !cell->Atoms ||
                    cell->Atoms->empty() || cell->LastParameters->size() != cell->Lattice->parameterNodes.size())
                    continue;
                cells.push_back({cell, experimental});
            }
    if (cells.empty()) return keys.size();

    using Side = DerivativeSteps::Side;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Variable* v = pools.FindVariable(keys[i]);
        if (v == nullptr) continue;
        const double delta = v->Delta;
        const DerivativeRows::Sides sides = DerivativeRows::PlanSides(*v, bothSides);
        v->Delta = delta;
        if (!sides.possible) continue;
        // The sides in the order the pass calculates them.
        std::array<double, 2> steps{};
        std::size_t count = 0;
        if (sides.side != Side::Backward) steps[count++] = sides.plus;
        if (sides.side != Side::Forward) steps[count++] = sides.minus;
        for (std::size_t s = 0; s < count; ++s) {
            const ThreadDisplacement displacement(v, steps[s]);
            for (const Watched& watched : cells)
                if (Generates(watched)) return i;
        }
    }
    return keys.size();
}

}  // namespace Dovrakel::Objects::Data
