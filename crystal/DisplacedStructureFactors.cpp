#include "crystal/DisplacedStructureFactors.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "crystal/AtomBase.h"
#include "crystal/AtomMethods.h"
#include "crystal/Cell.h"
#include "language/nodes/Node.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using Atoms::AtomBase;

bool Differs(double value, double current) { return !(value == current); }

// A coordinate the cell would treat as special: on a special fraction, or a
// third or sixth written with a few decimals.
bool Special(double x) { return Atoms::AtomMethods::IsSpecialPosition(x) || Atoms::AtomMethods::IsRepeatingDecimalPosition(x); }

// T = exp(−8 (π s)² Uiso), the isotropic form of CellMethods::CalculeAtomicDisplacement,
// written the same way so that equal inputs give equal bits.
double Displacement(double s, double uiso)
{
    const double ps = s * CellMethods::Pi;
    return std::exp(ps * ps * -8.0 * uiso);
}

}  // namespace

namespace {

// The record's kept terms, when they are current for the cell's states.
const StructureFactorTerms* CurrentTerms(const Cell& cell, const ReflectionHKL& record)
{
    const StructureFactorTerms* terms = record.Terms.get();
    if (terms == nullptr ||
        !CellMethods::TermsCurrent(*terms, record.HKL(), record.D, cell.StructureFactorStates()))
        return nullptr;
    return terms;
}

}  // namespace

bool DisplacedStructureFactors::KeptTermsCurrent(const Cell& cell, const ReflectionHKL& record)
{
    if (!cell.Atoms || cell.Atoms->empty() || !cell.Lattice || !record.F2Formed) return false;
    const AtomStates& states = cell.StructureFactorStates();
    if (states.States().size() != cell.Atoms->size()) return false;
    if (const StructureFactorTerms* terms = CurrentTerms(cell, record))
        return CellMethods::SumTerms(terms->Atoms, terms->F0, states, *cell.Atoms, cell.UseAnomalous, cell.Centro()) ==
               record.F2;
    const LatticeBase& lattice = *cell.Lattice;
    return CellMethods::CalculeStructureFactorDirect(record.HKL(), record.D, &*cell.Atoms, states, cell.UseAnomalous,
                                                     cell.Centro(), lattice.AStar, lattice.BStar,
                                                     lattice.CStar) == record.F2;
}

DisplacedStructureFactors::State DisplacedStructureFactors::Prepare(const Cell& cell,
                                                                    const Math::CarrierToCalcule* data)
{
    cell_ = &cell;
    movedCount_ = 0;
    // The latest change of any atom's state: kept terms made at or after it are
    // current for all of them (CellMethods::TermsCurrent), which F2 then asks of
    // each record without going through the atoms again.
    latestChange_ = 0;
    for (const AtomState& state : cell.StructureFactorStates().States())
        latestChange_ = std::max({latestChange_, state.PositionsPass, state.ValuesPass});
    if (!cell.Atoms) return State::Unchanged;
    const auto& atoms = *cell.Atoms;
    dispersion_.resize(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomBase& atom = *atoms[i];
        dispersion_[i] = {atom.FPrime, atom.FDoublePrime};
        const std::array<Math::Nodes::Node*, 3> nodes = {atom.nX(), atom.nY(), atom.nZ()};
        if (nodes[0] == nullptr || nodes[1] == nullptr || nodes[2] == nullptr || atom.nOccupation() == nullptr ||
            atom.nUiso() == nullptr)
            return State::Refused;
        const std::array<double, 3> current = {atom.PosX, atom.PosY, atom.PosZ};
        std::array<double, 3> position{};
        bool positionsMoved = false;
        bool leavesSpecial = false;
        for (std::size_t c = 0; c < 3; ++c) {
            position[c] = Atoms::AtomMethods::RoundSpecialPosition(nodes[c]->GetValue(data, nullptr, nullptr));
            if (!Differs(position[c], current[c])) continue;
            // The site would be searched again, and a fixed coordinate is refused by the atom.
            const bool fixed = atom.WyckoffSite != nullptr ? atom.SiteMatch.Fixed[c] : Special(current[c]);
            if (std::isnan(position[c]) || fixed || Special(position[c])) return State::Refused;
            // A free coordinate of the site that leaves a special value (0.167 taken
            // for a sixth): the site is looked for again below, as the atom does.
            leavesSpecial = leavesSpecial || Special(current[c]);
            positionsMoved = true;
        }
        const double occupation = atom.nOccupation()->GetValue(data, nullptr, nullptr);
        const double uiso = atom.nUiso()->GetValue(data, nullptr, nullptr);
        const bool valuesMoved = Differs(occupation, atom.Occupation) || Differs(uiso, atom.Uiso);
        if (!positionsMoved && !valuesMoved) continue;
        if (atom.Uanis() != nullptr || std::isnan(occupation) || std::isnan(uiso)) return State::Refused;
        // The limits of the moved values, checked as the atom's pre-calculation checks them: a
        // value outside reports, and the displacement that reports is refused by its caller.
        if (atom.Parameters)
            for (const auto& parameter : *atom.Parameters)
                if (auto* decimal = dynamic_cast<PropertyDecimal*>(parameter.get()))
                    decimal->VerifyPreCalcule(data, nullptr, nullptr);
        if (positionsMoved && atom.WyckoffSite == nullptr && atom.WyckoffInfos) return State::Refused;

        // In atom order, as F2 sums them.
        if (moved_.size() <= movedCount_) moved_.emplace_back();
        MovedAtom& m = moved_[movedCount_++];
        m.index = i;
        m.occupation = occupation;
        m.uiso = uiso;
        m.positionsMoved = positionsMoved;
        m.valuesMoved = valuesMoved;
        if (positionsMoved) {
            // The atom finds its site again at every move. Off a special value the
            // tolerances of the search change, so the site is searched here too: a
            // site or a set of fixed coordinates other than the cell's is refused.
            Atoms::WyckoffMatch found = atom.SiteMatch;
            if (leavesSpecial) {
                const auto match = cell.WyckoffServices ? cell.WyckoffServices->FindWyckoffSite(
                                                              atom.WyckoffInfos, position[0], position[1], position[2])
                                                        : std::nullopt;
                if (!match || match->Site != atom.WyckoffSite || match->Fixed != atom.SiteMatch.Fixed)
                    return State::Refused;
                found = *match;
            }
            const std::array<double, 3> at =
                atom.WyckoffSite != nullptr ? found.Coordinates(position[0], position[1], position[2]) : position;
            Dovrakel::Crystallography::SGMethods::CalculeAtomsPositions(cell.OperatorsOrNull(), at[0], at[1], at[2],
                                                                        m.positions);
            if (m.positions.size() != atom.Positions.size()) return State::Refused;
        }
    }
    return movedCount_ == 0 ? State::Unchanged : State::Changed;
}

double DisplacedStructureFactors::F2(const ReflectionHKL& record)
{
    const Cell& cell = *cell_;
    const AtomStates& states = cell.StructureFactorStates();
    const HKLTriple& hkl = record.HKL();
    const StructureFactorTerms* terms = record.Terms.get();
    // CellMethods::TermsCurrent, with the atoms' passes taken once by Prepare.
    const bool current = terms != nullptr && terms->StatesId == states.Id() && terms->HKL == hkl &&
                         terms->D == record.D && terms->Atoms.size() == states.States().size() &&
                         terms->F0.size() == states.Species().size() && states.SpeciesPass() <= terms->Pass &&
                         latestChange_ <= terms->Pass;
    if (!current) {
        const LatticeBase& lattice = *cell.Lattice;
        CellMethods::FormTerms(fresh_, hkl, record.D, &*cell.Atoms, states, lattice.AStar, lattice.BStar,
                               lattice.CStar);
        terms = &fresh_;
    }
    const double s = 1.0 / (2.0 * record.D);
    for (std::size_t k = 0; k < movedCount_; ++k) {
        MovedAtom& m = moved_[k];
        AtomReflectionTerms& t = m.terms;
        t = terms->Atoms[m.index];
        if (m.positionsMoved) CellMethods::PositionSums(hkl, m.positions, t.C, t.S);
        if (m.valuesMoved) t.OccupancyT = m.occupation * Displacement(s, m.uiso);
    }
    return Sum(*terms);
}

double DisplacedStructureFactors::Sum(const StructureFactorTerms& terms) const
{
    // CellMethods::SumTerms over the kept terms with the moved atoms' own in
    // their places: the same products, added in the same order, so the sum is
    // bit for bit that of the cell calculated at the displaced values.
    const Cell& cell = *cell_;
    const std::vector<AtomState>& states = cell.StructureFactorStates().States();
    const std::size_t n = terms.Atoms.size();
    const auto each = [&](const auto& add) {
        std::size_t i = 0;
        for (std::size_t k = 0; k < movedCount_; ++k) {
            for (; i < moved_[k].index; ++i) add(i, terms.Atoms[i]);
            add(i++, moved_[k].terms);
        }
        for (; i < n; ++i) add(i, terms.Atoms[i]);
    };
    if (!cell.UseAnomalous) {
        double a = 0.0, b = 0.0;
        each([&](std::size_t i, const AtomReflectionTerms& t) {
            const double w = t.OccupancyT * terms.F0[states[i].Species];
            a += w * t.C;
            b += w * t.S;
        });
        return a * a + b * b;
    }
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    each([&](std::size_t i, const AtomReflectionTerms& t) {
        const double fr = (terms.F0[states[i].Species] + dispersion_[i].real) * t.OccupancyT;
        const double fi = dispersion_[i].imaginary * t.OccupancyT;
        ar += fr * t.C;
        ai += fi * t.C;
        br += fr * t.S;
        bi += fi * t.S;
    });
    // |F|² = Ar² + Br² + Ai² + Bi² + 2 Br Ai − 2 Ar Bi; the Friedel mate's sums are (Ar, Ai, −Br, −Bi).
    const auto modulus = [](double r, double i, double rs, double is) {
        return r * r + rs * rs + i * i + is * is + 2.0 * rs * i - 2.0 * r * is;
    };
    const double plus = modulus(ar, ai, br, bi);
    if (cell.Centro()) return plus;
    return 0.5 * (plus + modulus(ar, ai, -br, -bi));
}

}  // namespace Dovrakel::Objects::Crystallography
