#include "crystal/CellMethods.h"

#include <algorithm>
#include <cmath>

#include "crystal/AtomPositions.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using Dovrakel::Crystallography::Position;
using Math::Nodes::Node;

bool ThreeIndices(std::span<const std::int32_t> hkl) { return hkl.size() == 3; }

HKLTriple Triple(std::span<const std::int32_t> hkl) { return {hkl[0], hkl[1], hkl[2]}; }

HKLTriple Negated(const HKLTriple& hkl) { return {-hkl[0], -hkl[1], -hkl[2]}; }

// |F|² = Ar² + Br² + Ai² + Bi² + 2 Br Ai − 2 Ar Bi of F = (Ar − Bi) + i (Br + Ai).
double AnomalousModulus(double ar, double ai, double br, double bi)
{
    return ar * ar + br * br + ai * ai + bi * bi + 2.0 * br * ai - 2.0 * ar * bi;
}

// The refinable parameters of an atom in the order their uncertainties are summed.
std::array<Node*, 5> ParameterNodes(const AtomBase& atom)
{
    return {atom.nX(), atom.nY(), atom.nZ(), atom.nOccupation(), atom.nUiso()};
}

// An occupancy at its upper end is differentiated downwards, so the shifted value stays valid.
constexpr std::size_t OccupancyParameter = 3;

bool HasEsd(const Node* node)
{
    if (node == nullptr) return false;
    const double esd = node->get_ESD();
    return !(std::isnan(esd) || esd == 0.0);
}

// Re-evaluates the atom's values and rebuilds its positions, so a shifted coordinate reaches
// the position sums.
void BringUpToDate(AtomBase& atom, const Math::CarrierToCalcule* data,
                   const Dovrakel::Crystallography::OperatorArray* operators)
{
    atom.ObjectBase::PreCalculeNode();
    atom.PreCalcule(data, nullptr);
    Dovrakel::Crystallography::SGMethods::CalculeAtomsPositions(operators, atom);
}

// Shifts the node by its derivative step, brings the atom up to date, calls measure(), then
// undoes both; returns the step. The flag is cleared however measure() ends.
template <class Measure>
double WithShift(Node& node, bool backward, AtomBase& atom, const Math::CarrierToCalcule* data,
                 const Dovrakel::Crystallography::OperatorArray* operators, const Measure& measure)
{
    struct Restore {
        Node& node;
        AtomBase& atom;
        const Math::CarrierToCalcule* data;
        const Dovrakel::Crystallography::OperatorArray* operators;
        ~Restore()
        {
            node.InDerivative = false;
            BringUpToDate(atom, data, operators);
        }
    } restore{node, atom, data, operators};
    node.BeforeCalculeDerivative(data, nullptr, nullptr, backward);
    BringUpToDate(atom, data, operators);
    measure();
    return node.Delta;
}

bool BackwardStep(std::size_t parameter, Node& node, const Math::CarrierToCalcule* data)
{
    return parameter == OccupancyParameter && node.GetValue(data, nullptr, nullptr) > 0.9999;
}

}  // namespace

double CellMethods::FormFactor(const Atoms::XrayScatteringInfo& row, double s)
{
    const double s2 = s * s;
    double f = row.C;
    for (std::size_t i = 0; i < row.A.size(); ++i) f += row.A[i] * std::exp(-row.B[i] * s2);
    return f;
}

void CellMethods::PositionSums(const HKLTriple& hkl, const std::vector<Position>& positions, double& c, double& s)
{
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    c = 0.0;
    s = 0.0;
    for (const Position& p : positions) {
        const double phi = ((h * p(0) + k * p(1)) + l * p(2)) * TwoPi;
        c += std::cos(phi);
        s += std::sin(phi);
    }
}

double CellMethods::CalculeAtomicDisplacement(const AtomBase& atom, std::int32_t h, std::int32_t k,
                                              std::int32_t l, double s, double aStar, double bStar, double cStar)
{
    if (atom.Uanis() == nullptr) {
        const double ps = s * Pi;
        return std::exp(ps * ps * -8.0 * atom.Uiso);
    }
    const double ha = h * aStar, kb = k * bStar, lc = l * cStar;
    const double q = atom.U11 * ha * ha + atom.U22 * kb * kb + atom.U33 * lc * lc + 2.0 * atom.U12 * ha * kb +
                     2.0 * atom.U13 * ha * lc + 2.0 * atom.U23 * kb * lc;
    return std::exp(-2.0 * Pi * Pi * q);
}

AtomReflectionTerms CellMethods::AtomTerms(const HKLTriple& hkl, const AtomBase& atom, double d, double aStar,
                                           double bStar, double cStar)
{
    AtomReflectionTerms terms;
    const double s = 1.0 / (2.0 * d);
    PositionSums(hkl, atom.Positions, terms.C, terms.S);
    terms.F0 = FormFactor(atom.ScatteringRow, s);
    terms.OccupancyT =
        atom.Occupation * CalculeAtomicDisplacement(atom, hkl[0], hkl[1], hkl[2], s, aStar, bStar, cStar);
    return terms;
}

double CellMethods::SumTerms(std::span<const AtomReflectionTerms> terms, const AtomList& atoms, bool anomalous,
                             bool centrosymmetric)
{
    if (!anomalous) {
        double a = 0.0, b = 0.0;
        for (const AtomReflectionTerms& t : terms) {
            const double w = t.OccupancyT * t.F0;
            a += w * t.C;
            b += w * t.S;
        }
        return a * a + b * b;
    }
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const AtomReflectionTerms& t = terms[i];
        const AtomBase& atom = *atoms[i];
        const double fr = (t.F0 + atom.FPrime) * t.OccupancyT;
        const double fi = atom.FDoublePrime * t.OccupancyT;
        ar += fr * t.C;
        ai += fi * t.C;
        br += fr * t.S;
        bi += fi * t.S;
    }
    const double plus = AnomalousModulus(ar, ai, br, bi);
    if (centrosymmetric) return plus;
    // The Friedel mate: cos(−φ) = cos φ and sin(−φ) = −sin φ, so its sums are (Ar, Ai, −Br, −Bi).
    const double minus = AnomalousModulus(ar, ai, -br, -bi);
    return 0.5 * (plus + minus);
}

double CellMethods::CalculeStructureFactor(std::span<const std::int32_t> hkl, const AtomList* atoms, double d,
                                           double aStar, double bStar, double cStar)
{
    if (!ThreeIndices(hkl) || atoms == nullptr || atoms->empty()) return 1.0;
    const HKLTriple t = Triple(hkl);
    double a = 0.0, b = 0.0;
    for (const auto& atom : *atoms) {
        const AtomReflectionTerms terms = AtomTerms(t, *atom, d, aStar, bStar, cStar);
        const double w = terms.OccupancyT * terms.F0;
        a += w * terms.C;
        b += w * terms.S;
    }
    return a * a + b * b;
}

double CellMethods::CalculeStructureFactorASF(std::span<const std::int32_t> hkl, const AtomList* atoms,
                                              bool centrosymmetric, double d, double aStar, double bStar,
                                              double cStar)
{
    if (!ThreeIndices(hkl) || atoms == nullptr || atoms->empty()) return 1.0;
    const HKLTriple t = Triple(hkl);
    const HKLTriple mate = Negated(t);
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    double arm = 0.0, aim = 0.0, brm = 0.0, bim = 0.0;
    for (const auto& atom : *atoms) {
        const AtomReflectionTerms terms = AtomTerms(t, *atom, d, aStar, bStar, cStar);
        const double fr = (terms.F0 + atom->FPrime) * terms.OccupancyT;
        const double fi = atom->FDoublePrime * terms.OccupancyT;
        ar += fr * terms.C;
        ai += fi * terms.C;
        br += fr * terms.S;
        bi += fi * terms.S;
        if (centrosymmetric) continue;
        double cm = 0.0, sm = 0.0;
        PositionSums(mate, atom->Positions, cm, sm);
        arm += fr * cm;
        aim += fi * cm;
        brm += fr * sm;
        bim += fi * sm;
    }
    const double plus = AnomalousModulus(ar, ai, br, bi);
    if (centrosymmetric) return plus;
    return 0.5 * (plus + AnomalousModulus(arm, aim, brm, bim));
}

double CellMethods::CalculeF2Verify(const HKLTriple& hkl, const AtomList* atoms, double d)
{
    if (atoms == nullptr || atoms->empty()) return 1.0;
    const double s = 1.0 / (2.0 * d);
    double a = 0.0, b = 0.0;
    for (const auto& atom : *atoms) {
        double c = 0.0, sn = 0.0;
        PositionSums(hkl, atom->Positions, c, sn);
        const double f0 = FormFactor(atom->ScatteringRow, s);
        a += f0 * c;
        b += f0 * sn;
    }
    return a * a + b * b;
}

double CellMethods::CalculeStructureFactorKept(StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                                               const AtomList* atoms, const AtomStates& states, bool anomalous,
                                               bool centrosymmetric, double aStar, double bStar, double cStar)
{
    if (atoms == nullptr || atoms->empty()) return 1.0;
    // Values, not flags: a record whose indices moved keeps none of its terms.
    if (terms.HKL != hkl) {
        terms.HKL = hkl;
        terms.D = d;
        terms.Atoms.assign(atoms->size(), AtomReflectionTerms{});
    } else if (!(terms.D == d)) {
        // The position sums do not depend on d: a lattice move keeps them.
        terms.D = d;
        for (AtomReflectionTerms& t : terms.Atoms) t.ValuesVersion = 0;
    }
    terms.Atoms.resize(atoms->size());
    const double s = 1.0 / (2.0 * d);
    // f0 of each form-factor row at this d, formed at its first use.
    thread_local std::vector<double> f0;
    f0.assign(states.Species().size(), std::numeric_limits<double>::quiet_NaN());
    const std::vector<AtomState>& atomStates = states.States();
    for (std::size_t i = 0; i < atoms->size(); ++i) {
        const AtomBase& atom = *(*atoms)[i];
        const AtomState& state = atomStates.at(i);
        AtomReflectionTerms& t = terms.Atoms[i];
        if (t.PositionsVersion != state.PositionsVersion) {
            PositionSums(hkl, atom.Positions, t.C, t.S);
            t.PositionsVersion = state.PositionsVersion;
        }
        if (t.ValuesVersion != state.ValuesVersion) {
            double& rowF0 = f0[state.Species];
            if (std::isnan(rowF0)) rowF0 = FormFactor(atom.ScatteringRow, s);
            t.F0 = rowF0;
            t.OccupancyT =
                atom.Occupation * CalculeAtomicDisplacement(atom, hkl[0], hkl[1], hkl[2], s, aStar, bStar, cStar);
            t.ValuesVersion = state.ValuesVersion;
        }
    }
    return SumTerms(terms.Atoms, *atoms, anomalous, centrosymmetric);
}

bool CellMethods::IsSystematicallyAbsent(const HKLTriple& hkl, const Dovrakel::Crystallography::OperatorArray* operators)
{
    if (operators == nullptr) return false;
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    for (const auto& slot : *operators) {
        if (!slot) continue;
        const Dovrakel::Crystallography::SeitzMatrix& m = *slot;
        bool invariant = true;
        for (int j = 0; j < 3 && invariant; ++j)
            invariant = std::fabs(h * m(0, j) + k * m(1, j) + l * m(2, j) - hkl[static_cast<std::size_t>(j)]) < 1e-9;
        if (!invariant) continue;
        const double ht = h * m(0, 3) + k * m(1, 3) + l * m(2, 3);
        if (std::fabs(ht - std::round(ht)) > 1e-6) return true;
    }
    return false;
}

void AtomStates::Refresh(const AtomList* atoms)
{
    const std::size_t n = atoms != nullptr ? atoms->size() : 0;
    states_.resize(n);
    species_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const AtomBase& atom = *(*atoms)[i];
        AtomState& state = states_[i];
        const auto row = std::find_if(species_.begin(), species_.end(), [&atom](const Atoms::XrayScatteringInfo* r) {
            return r->A == atom.ScatteringRow.A && r->B == atom.ScatteringRow.B && r->C == atom.ScatteringRow.C;
        });
        state.Species = static_cast<std::size_t>(row - species_.begin());
        if (row == species_.end()) species_.push_back(&atom.ScatteringRow);
        const bool anisotropic = atom.Uanis() != nullptr;
        const std::array<double, 6> u{atom.U11, atom.U22, atom.U33, atom.U12, atom.U13, atom.U23};
        const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
        bool positionsSame = state.PositionsVersion != 0 && state.Positions.size() == atom.Positions.size();
        for (std::size_t p = 0; positionsSame && p < atom.Positions.size(); ++p)
            positionsSame = state.Positions[p] == atom.Positions[p];
        bool valuesSame = state.ValuesVersion != 0 && state.A == atom.ScatteringRow.A &&
                          state.B == atom.ScatteringRow.B && state.C == atom.ScatteringRow.C &&
                          same(state.Occupation, atom.Occupation) && same(state.Uiso, atom.Uiso) &&
                          state.Anisotropic == anisotropic;
        for (std::size_t j = 0; valuesSame && anisotropic && j < u.size(); ++j) valuesSame = same(state.U[j], u[j]);
        if (!positionsSame) {
            state.Positions = atom.Positions;
            state.PositionsVersion = nextVersion_++;
        }
        if (!valuesSame) {
            state.A = atom.ScatteringRow.A;
            state.B = atom.ScatteringRow.B;
            state.C = atom.ScatteringRow.C;
            state.Occupation = atom.Occupation;
            state.Uiso = atom.Uiso;
            state.U = u;
            state.Anisotropic = anisotropic;
            state.ValuesVersion = nextVersion_++;
        }
    }
}

double CellMethods::calculeF2Esd(const Math::CarrierToCalcule* data, const HKLTriple& hkl, const AtomList* atoms,
                                 bool centrosymmetric, bool anomalous, double d, double dEsd, double f2,
                                 double aStar, double bStar, double cStar,
                                 const Dovrakel::Crystallography::OperatorArray* operators)
{
    if (std::isnan(f2) || f2 == 0.0) return f2;
    const auto form = [&](double dd) {
        return anomalous ? CalculeStructureFactorASF(hkl, atoms, centrosymmetric, dd, aStar, bStar, cStar)
                         : CalculeStructureFactor(hkl, atoms, dd, aStar, bStar, cStar);
    };
    double sum = 0.0;
    if (atoms != nullptr) {
        for (const auto& atom : *atoms) {
            const std::array<Node*, 5> nodes = ParameterNodes(*atom);
            for (std::size_t p = 0; p < nodes.size(); ++p) {
                Node* node = nodes[p];
                if (!HasEsd(node)) continue;
                double shifted = 0.0;
                const double delta = WithShift(*node, BackwardStep(p, *node, data), *atom, data, operators,
                                               [&] { shifted = form(d); });
                const double term = node->get_ESD() * (shifted - f2) / delta;
                sum += term * term;
            }
        }
    }
    if (!std::isnan(dEsd) && dEsd != 0.0) {
        const double term = (form(d * 1.0001) - f2) * dEsd / (d * 0.0001);
        sum += term * term;
    }
    return std::sqrt(sum);
}

std::vector<double> CellMethods::calculeF2Esd(const Math::CarrierToCalcule* data,
                                              std::span<const F2EsdRequest> requests, const AtomList* atoms,
                                              bool centrosymmetric, bool anomalous, double aStar, double bStar,
                                              double cStar, const Dovrakel::Crystallography::OperatorArray* operators)
{
    const std::size_t n = requests.size();
    const std::size_t atomCount = atoms != nullptr ? atoms->size() : 0;
    std::vector<double> sums(n, 0.0);
    const auto active = [&](std::size_t r) { return !(std::isnan(requests[r].F2) || requests[r].F2 == 0.0); };

    // The unshifted terms of every atom for every reflection, atom-major per reflection.
    std::vector<AtomReflectionTerms> base(n * atomCount);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t i = 0; i < atomCount; ++i)
            base[r * atomCount + i] = AtomTerms(requests[r].HKL, *(*atoms)[i], requests[r].D, aStar, bStar, cStar);

    std::vector<AtomReflectionTerms> row(atomCount);
    for (std::size_t i = 0; i < atomCount; ++i) {
        AtomBase& atom = *(*atoms)[i];
        const std::array<Node*, 5> nodes = ParameterNodes(atom);
        for (std::size_t p = 0; p < nodes.size(); ++p) {
            Node* node = nodes[p];
            if (!HasEsd(node)) continue;
            std::vector<double> shifted(n, 0.0);
            const double delta = WithShift(*node, BackwardStep(p, *node, data), atom, data, operators, [&] {
                for (std::size_t r = 0; r < n; ++r) {
                    if (!active(r)) continue;
                    std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(r * atomCount), atomCount, row.begin());
                    row[i] = AtomTerms(requests[r].HKL, atom, requests[r].D, aStar, bStar, cStar);
                    shifted[r] = SumTerms(row, *atoms, anomalous, centrosymmetric);
                }
            });
            const double esd = node->get_ESD();
            for (std::size_t r = 0; r < n; ++r) {
                if (!active(r)) continue;
                const double term = esd * (shifted[r] - requests[r].F2) / delta;
                sums[r] += term * term;
            }
        }
    }

    std::vector<double> result(n);
    for (std::size_t r = 0; r < n; ++r) {
        const F2EsdRequest& q = requests[r];
        if (!active(r)) {
            result[r] = q.F2;
            continue;
        }
        if (!std::isnan(q.DEsd) && q.DEsd != 0.0) {
            const double dd = q.D * 1.0001;
            double f2d = 1.0;
            if (atomCount > 0) {
                for (std::size_t i = 0; i < atomCount; ++i) {
                    row[i] = base[r * atomCount + i];
                    const AtomBase& atom = *(*atoms)[i];
                    const double s = 1.0 / (2.0 * dd);
                    row[i].F0 = FormFactor(atom.ScatteringRow, s);
                    row[i].OccupancyT = atom.Occupation * CalculeAtomicDisplacement(atom, q.HKL[0], q.HKL[1],
                                                                                    q.HKL[2], s, aStar, bStar, cStar);
                }
                f2d = SumTerms(row, *atoms, anomalous, centrosymmetric);
            }
            const double term = (f2d - q.F2) * q.DEsd / (q.D * 0.0001);
            sums[r] += term * term;
        }
        result[r] = std::sqrt(sums[r]);
    }
    return result;
}

}  // namespace Dovrakel::Objects::Crystallography
