// One structure-factor step of a cell (|F|² of every record with dispersion), as refinement
// repeats it at every numerical derivative: PbSO4 to d = 0.6 Å and a 200-atom P1 cell to
// d = 1 Å. "Fresh" forms every term again (the direct sum); "Kept" reuses the per-atom terms
// and forms again only what moved between two iterations: every atom's positions, one atom's
// coordinate, or only the lattice (d of every record). The ratio Kept / Fresh is the figure.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

#include "crystal/AtomBase.h"
#include "crystal/Cell.h"
#include "crystal/IWyckoffServices.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "interpreter/Reader.h"
#include "language/CarrierToCalcule.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/objects/WordText.h"

namespace {

using namespace Dovrakel::Objects::Crystallography;

// Each atom line gives species, x, y, z, occupancy and Uiso; without Uiso the atom would be
// refused, as it has no anisotropic child. In P n m a the four atoms at y = 0.25 lie on a mirror
// with 4 positions each and the last O has 8, so the cell holds 4 x 4 + 8 = 24 positions.
const char* const PbSO4 = "CELL \"P N M A\" 8.480 5.398 6.958\n"
                          "    PB 0.1879 0.25 0.1673 1 0.012\n    S 0.0654 0.25 0.6841 1 0.008\n"
                          "    O 0.9080 0.25 0.5950 1 0.015\n    O 0.1940 0.25 0.5432 1 0.015\n"
                          "    O 0.0810 0.0272 0.8086 1 0.015\n";

// The fixed seed gives the same cell on every run of a build, so timings can be compared. Braced
// lists are evaluated from left to right, so the three draws are x, y and z in that order. With i
// % 5 each of the five species gets 40 of the 200 atoms.
std::string ManyAtoms()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* species[] = {"FE", "O", "SI", "C", "NA1+"};
    std::string text = "CELL \"P 1\" 10.1 10.9 11.3 84 95 101\n";
    for (int i = 0; i < 200; ++i) {
        text += std::string("    ") + species[i % 5];
        for (double v : {unit(random), unit(random), unit(random), 1.0, 0.01}) text += " " + Plinthos::Numbers::Format(v, "R");
        text += "\n";
    }
    return text;
}

// The cell is given the address of pools, so pools is declared first and therefore destroyed after
// the cell.
struct BenchCell {
    BenchCell(const std::string& script, double dMin)
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        cell = std::make_shared<Cell>();
        cell->WyckoffServices = std::make_shared<Dovrakel::Objects::Atoms::WyckoffServices>();
        cell->BeforeProcessAnything();
        cell->IsErrorParameters = false;
        cell->InitializeProperties(&pools);
        cell->Process(reader.Tokens.Objects.at(0));
        // These atomic numbers cover the species of both scripts: C, O, Na, Si, S, Fe and Pb. A
        // species added to a script needs its number here to get dispersion too. Each element gets
        // the same f' = 0.3 and f'' = 0.5.
        for (std::int16_t z : {6, 8, 11, 14, 16, 26, 82}) {
            auto info = std::make_shared<Dovrakel::Objects::Atoms::AtomInfo>(z, std::nullopt);
            info->Scattering.emplace();
            info->Scattering->Values = Dovrakel::Math::Point{0.3, 0.5};
            info->PreviousValues = *info->Scattering->Values;
            infos.Set(z, info);
        }
        data.DMin = dMin;
        data.DMax = 50.0;
        cell->PreCalculeNode();
        cell->PreCalcule(data, infos, true);
        for (const auto& pair : cell->Reflections->Snapshot()) records.push_back(pair.second);
        // An error or an empty record list stops the program here, since the loops would otherwise
        // time no work.
        if (pools.ErrorsCount() != 0 || records.empty()) throw std::runtime_error("bench cell not set up");
    }

    // Reads neither the kept terms nor the atom states, so it can run between Kept passes without
    // disturbing them.
    double Fresh()
    {
        const LatticeBase& l = *cell->Lattice;
        double sum = 0.0;
        for (const auto& r : records)
            sum += CellMethods::CalculeStructureFactorASF(r->HKL(), &*cell->Atoms, cell->Centro(), r->D, l.AStar, l.BStar, l.CStar);
        return sum;
    }

    // Refresh runs once, ahead of the loop, because the calls for all records read the same
    // states; the terms themselves live in each record.
    double Kept()
    {
        const LatticeBase& l = *cell->Lattice;
        states.Refresh(&*cell->Atoms);
        double sum = 0.0;
        for (const auto& r : records)
            sum += CellMethods::CalculeStructureFactorKept(*r->Terms, r->HKL(), r->D, &*cell->Atoms, states, true,
                                                          cell->Centro(), l.AStar, l.BStar, l.CStar);
        return sum;
    }

    // Moves the positions of atoms [first, last) by ±1e-6 in x, alternately.
    void MoveAtoms(std::size_t first, std::size_t last, bool forth)
    {
        // The shift goes straight into the equivalent positions, without PreCalcule, so no site
        // search is timed. PosX keeps its value.
        for (std::size_t i = first; i < last; ++i)
            for (auto& p : (*cell->Atoms)[i]->Positions) p(0) += forth ? 1e-6 : -1e-6;
    }

    void MoveLattice(bool forth)
    {
        for (const auto& r : records) r->D *= forth ? 1.0000001 : 1.0 / 1.0000001;
    }

    Dovrakel::Pools pools;
    std::shared_ptr<Cell> cell;
    AtomInfoDictionary infos;
    Dovrakel::Math::CarrierToCalcule data;
    std::vector<std::shared_ptr<ReflectionHKL>> records;
    AtomStates states;
};

enum Change { AllAtoms, OneCoordinate, LatticeOnly };

// Both cells are built at the first call, whichever is asked for, and are then shared by all
// benchmarks. The function hides the class of the same name from here on, so BenchCell has to come
// before it.
BenchCell& Cell(int which)
{
    static BenchCell pbso4(PbSO4, 0.6);
    static BenchCell many(ManyAtoms(), 1.0);
    return which == 0 ? pbso4 : many;
}

void Fresh(benchmark::State& state)
{
    BenchCell& c = Cell(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(c.Fresh());
    state.counters["records"] = static_cast<double>(c.records.size());
    state.counters["atoms"] = static_cast<double>(c.cell->Atoms->size());
}

void Kept(benchmark::State& state)
{
    BenchCell& c = Cell(static_cast<int>(state.range(0)));
    const auto change = static_cast<Change>(state.range(1));
    const std::size_t atoms = c.cell->Atoms->size();
    // This untimed pass forms the terms once, so the first timed iteration already has something
    // to reuse.
    c.Kept();
    bool forth = true;
    for (auto _ : state) {
        if (change == AllAtoms) c.MoveAtoms(0, atoms, forth);
        // The middle atom is index 2 of the 5 in PbSO4 and index 100 of the 200.
        if (change == OneCoordinate) c.MoveAtoms(atoms / 2, atoms / 2 + 1, forth);
        if (change == LatticeOnly) c.MoveLattice(forth);
        forth = !forth;
        benchmark::DoNotOptimize(c.Kept());
    }
    state.counters["records"] = static_cast<double>(c.records.size());
}

// range(0): 0 PbSO4, 1 the 200-atom cell; range(1): the change.
BENCHMARK(Fresh)->ArgNames({"cell"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The product of two cells and three changes gives six runs.
BENCHMARK(Kept)
    ->ArgNames({"cell", "change"})
    ->ArgsProduct({{0, 1}, {AllAtoms, OneCoordinate, LatticeOnly}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
