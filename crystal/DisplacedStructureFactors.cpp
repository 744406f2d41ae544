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
    // The kept sums must be those of the kept terms with the atoms as they stand (f′ and f″
    // included), and give the record's |F|².
    if (const StructureFactorTerms* terms = CurrentTerms(cell, record)) {
        if (!terms->SumsFormed) return false;
        const StructureFactorSums sums =
            CellMethods::SumsOf(terms->Atoms, terms->F0, states, *cell.Atoms, cell.UseAnomalous);
        return sums == terms->Sums && CellMethods::ModulusOf(sums, cell.Centro()) == record.F2;
    }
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
    // Asked of each record by F2, taken once here.
    latestChange_ = CellMethods::LatestChange(cell.StructureFactorStates());
    if (!cell.Atoms) return State::Unchanged;
    const auto& atoms = *cell.Atoms;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomBase& atom = *atoms[i];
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

double DisplacedStructureFactors::F2(const ReflectionHKL& record, StructureFactorTerms& scratch) const
{
    const Cell& cell = *cell_;
    const AtomStates& states = cell.StructureFactorStates();
    const HKLTriple& hkl = record.HKL();
    const StructureFactorTerms* terms = record.Terms.get();
    const bool current = terms != nullptr && terms->SumsFormed && terms->Sums.Anomalous == cell.UseAnomalous &&
                         CellMethods::TermsCurrent(*terms, hkl, record.D, states, latestChange_);
    StructureFactorSums sums;
    if (current) {
        sums = terms->Sums;
    } else {
        // The terms and sums the cell would have kept, formed afresh: the same bits.
        const LatticeBase& lattice = *cell.Lattice;
        CellMethods::FormTerms(scratch, hkl, record.D, &*cell.Atoms, states, lattice.AStar, lattice.BStar,
                               lattice.CStar);
        terms = &scratch;
        sums = CellMethods::SumsOf(scratch.Atoms, scratch.F0, states, *cell.Atoms, cell.UseAnomalous);
    }
    // The sums with each moved atom's share taken out and its displaced share put in: the
    // terms of the moved atoms alone are formed, whatever the number of atoms.
    const double s = 1.0 / (2.0 * record.D);
    const auto& atoms = *cell.Atoms;
    StructureFactorSums change;
    change.Anomalous = sums.Anomalous;
    for (std::size_t k = 0; k < movedCount_; ++k) {
        const MovedAtom& m = moved_[k];
        const AtomReflectionTerms& was = terms->Atoms[m.index];
        AtomReflectionTerms now = was;
        if (m.positionsMoved) CellMethods::FastPositionSums(hkl, m.positions, now.C, now.S);
        if (m.valuesMoved) now.OccupancyT = m.occupation * Displacement(s, m.uiso);
        CellMethods::AddShareChange(change, was, now, terms->F0[states.States()[m.index].Species], *atoms[m.index]);
    }
    return CellMethods::ModulusOf(CellMethods::Moved(sums, change), cell.Centro());
}

}  // namespace Dovrakel::Objects::Crystallography
