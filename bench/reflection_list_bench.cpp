// One regeneration of a cell's reflections as a refinement repeats it: the
// enumeration of a triclinic cell to dMin 0.8 Å and the multiplicities of all
// its records (Laue class -1, so every Friedel pair merges), for cells of
// 1000 Å³ and 5000 Å³. The ratio of the two shows how the work grows with the
// number of reflections.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystal/LatticeSystems.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "language/CarrierToCalcule.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/math/CrystallographicMethds.h"
#include "language/nodes/Node.h"

namespace {

using namespace Dovrakel::Objects::Crystallography;
using Dovrakel::Math::Nodes::Node;

class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

struct TriclinicCell {
    explicit TriclinicCell(double volume)
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(), std::make_shared<NoTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
        // Edges in the ratio 1 : 1.1 : 1.2, scaled to the volume.
        const double unit = Dovrakel::Math::CrystallographicMethds::CalculeVolumeCell(1.0, 1.1, 1.2, 80, 95, 100);
        const double s = std::cbrt(volume / unit);
        lattice = LatticeBase::LatticeConstruct(6, pools, 1, 0);
        for (double value : {s, 1.1 * s, 1.2 * s, 80.0, 95.0, 100.0}) {
            nodes.push_back(std::make_unique<Node>(&pools));
            nodes.back()->Process(Plinthos::Numbers::ShortestText(value), 1);
            nodes.back()->PreCalculeNode();
            lattice->parameterNodes.push_back(nodes.back().get());
        }
        lattice->CalculeLatticeParameters();
        carrier.DMin = 0.8;
        carrier.DMax = 100.0;
    }

    Dovrakel::Pools pools;
    std::vector<std::unique_ptr<Node>> nodes;
    std::unique_ptr<LatticeBase> lattice;
    Dovrakel::Math::CarrierToCalcule carrier;
};

void Regenerate(benchmark::State& state)
{
    TriclinicCell cell(static_cast<double>(state.range(0)));
    std::int64_t records = 0;
    for (auto _ : state) {
        ReflectionDictionary reflections;
        cell.lattice->CalculeListReflection(reflections, cell.carrier);
        cell.lattice->CalculeReflectionMultiplicity(reflections, Dovrakel::Crystallography::LaueClass::Minus1);
        records = reflections.Count();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(Regenerate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
