// What the report shows of a cell: space group, Laue class, lattice, the six parameters with
// their uncertainties, volume, density, the atoms, and |F| of every reflection.
#include <cmath>

#include "crystal/AtomBase.h"
#include "crystal/Cell.h"
#include "crystal/CrystalVocabulary.h"
#include "language/IPools.h"
#include "language/nodes/Node.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using Plinthos::Numbers::NumberESD;
using Math::Nodes::Node;

// A parameter with the text and esd of its node (none: empty text, esd NaN).
NumberESD Parameter(Node* node, const char* format, double value)
{
    NumberESD number = NumberESD::Plain(value, std::numeric_limits<double>::quiet_NaN());
    number.Format = format;
    number.Text = std::string();
    if (node != nullptr) {
        number.Text = node->GetNodeString(false);
        number.ESD = node->get_ESD();
    }
    return number;
}

// Which declared number (1-based; 0 for none) gives a, b, c, α, β, γ of a lattice system.
std::array<std::size_t, 6> ParameterSources(const std::string& system, std::uint8_t axisChoice)
{
    if (system == "CUBIC") return {1, 1, 1, 0, 0, 0};
    if (system == "TETRAGONAL" || system == "HEXAGONAL") return {1, 1, 2, 0, 0, 0};
    if (system == "RHOMBOHEDRAL") return {1, 1, 1, 2, 2, 2};
    if (system == "ORTHORHOMBIC") return {1, 2, 3, 0, 0, 0};
    if (system == "MONOCLINIC") {
        // The unique axis: 0 b, 1 c, 2 a.
        return {1, 2, 3, axisChoice == 2 ? 4u : 0u, axisChoice == 0 ? 4u : 0u, axisChoice == 1 ? 4u : 0u};
    }
    if (system == "TRICLINIC") return {1, 2, 3, 4, 5, 6};
    return {0, 0, 0, 0, 0, 0};
}

}  // namespace

void Cell::GetResults(Results::ResultsCell& results, const Math::CarrierToCalcule* data)
{
    if (pools()->get_IsCancel() || !Lattice) return;
    CalculeAllESDNode(data, nullptr, nullptr);
    if (SpaceGroup.Number != 0) {
        results.SpaceGroupHM = std::string(SpaceGroup.HermannMauguin);
        results.SGHall = std::string(SpaceGroup.Hall);
        results.SGNumber = SpaceGroup.Number;
    }
    if (Laue) {
        if (const auto symbol = Dovrakel::Crystallography::SGMethods::GetLaueString(*Laue))
            results.Laue = std::string(*symbol);
    }
    for (Node* node : Lattice->parameterNodes)
        if (node != nullptr) node->CalculeESD(data, nullptr, nullptr);
    results.Lattice = std::string(Lattice->ClassName());

    const std::array<std::size_t, 6> sources = ParameterSources(ToUpperAscii(results.Lattice), Lattice->axisChoice);
    const auto node = [this, &sources](std::size_t parameter) -> Node* {
        const std::size_t n = sources[parameter];
        return n != 0 && n <= Lattice->parameterNodes.size() ? Lattice->parameterNodes[n - 1] : nullptr;
    };
    const std::array<double, 6> values = Lattice->GetLatticeParameters();
    results.A = Parameter(node(0), "G9", values[0]);
    results.B = Parameter(node(1), "G9", values[1]);
    results.C = Parameter(node(2), "G9", values[2]);
    results.Alpha = Parameter(node(3), "G8", values[3]);
    results.Beta = Parameter(node(4), "G8", values[4]);
    results.Gamma = Parameter(node(5), "G8", values[5]);

    calculeFToResults(UseAnomalous);

    const double volume = Lattice->Volume;
    results.Volume = NumberESD::Plain(volume, Lattice->CalculeVolumeEsd(data));
    const double density = CalculeDensity(volume);
    results.Density =
        density == 0.0 ? NumberESD{} : NumberESD::Plain(density, CalculeDensityEsd(volume, results.Volume.ESD));

    if (!Atoms) {
        if (results.Atoms) results.Atoms->clear();
        return;
    }
    if (!results.Atoms) results.Atoms.emplace();
    results.Atoms->resize(Atoms->size());
    for (std::size_t i = 0; i < Atoms->size(); ++i) (*Atoms)[i]->GetResults((*results.Atoms)[i], data);
}

void Cell::calculeFToResults(bool anomalous)
{
    if (!Reflections || AtomCount() == 0) return;
    const AtomList* atoms = &*Atoms;
    Reflections->Visit([&](std::int64_t, const std::shared_ptr<ReflectionHKL>& record) {
        if (!record) return;
        const HKLTriple& hkl = record->HKL();
        const double f2 =
            anomalous ? CellMethods::CalculeStructureFactorASF(hkl, atoms, Centro(), record->D, Lattice->AStar,
                                                               Lattice->BStar, Lattice->CStar)
                      : CellMethods::CalculeStructureFactor(hkl, atoms, record->D, Lattice->AStar, Lattice->BStar,
                                                            Lattice->CStar);
        record->FResults = std::sqrt(f2);
    });
}

// ρ = M × 10 / (V × 6.02214076): M in g/mol (Σ weight × positions × occupancy), V in Å³,
// ρ in g/cm³ (1 Å³ = 1e-24 cm³, N_A = 6.02214076e23 /mol).
double Cell::CalculeDensity(double volume) const
{
    if (AtomCount() == 0) return 0.0;
    double mass = 0.0;
    for (const auto& atom : *Atoms) mass += atom->TotalWeigth();
    return mass * (10.0 / (volume * 6.02214076));
}

// σρ = (10 / 6.02214076) × √((σM / V)² + (M σV / V²)²); the occupancies and position counts
// carry no uncertainty here.
double Cell::CalculeDensityEsd(double volume, double volumeEsd) const
{
    if (AtomCount() == 0) return 0.0;
    double mass = 0.0, massEsd = 0.0;
    for (const auto& atom : *Atoms) {
        mass += atom->TotalWeigth();
        massEsd += atom->TotalWeigthEsd();
    }
    const double x = massEsd / volume;
    const double y = mass * volumeEsd / (volume * volume);
    return 1.6605390671738467 * std::sqrt(x * x + y * y);
}

}  // namespace Dovrakel::Objects::Crystallography
