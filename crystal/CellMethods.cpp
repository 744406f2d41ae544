/*
 * Computes |F|² of reflections from the atoms of a cell, tests systematic absences and propagates
 * parameter uncertainties into |F|². The plain forms work everything out from the atoms, while the
 * kept forms store position sums, form factors and occupancy times displacement per reflection and
 * redo just what moved. For the kept forms AtomStates::Refresh must run first after atoms change:
 * it stamps each change with a pass number, and FormTerms compares those stamps with the pass
 * stored in the terms. KeptTermsOffer carries current terms over to another set of states with
 * equal values. The uncertainty functions shift the atoms' own nodes and undo it, so no other
 * thread may read those atoms meanwhile.
 */
#include "crystal/CellMethods.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "crystal/AtomPositions.h"
#include "foundation/ScopeExit.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using Dovrakel::Crystallography::Position;
using Math::Nodes::Node;

// Has to be tested before Triple, which reads three indices without a check.
bool ThreeIndices(std::span<const std::int32_t> hkl) { return hkl.size() == 3; }

HKLTriple Triple(std::span<const std::int32_t> hkl) { return {hkl[0], hkl[1], hkl[2]}; }

HKLTriple Negated(const HKLTriple& hkl) { return {-hkl[0], -hkl[1], -hkl[2]}; }

// The refinable parameters of an atom in the order their uncertainties are summed.
std::array<Node*, 5> ParameterNodes(const AtomBase& atom)
{
    // Occupation must stay at index 3, because OccupancyParameter picks it out by that position.
    // Entries may be null; HasEsd screens them.
    return {atom.nX(), atom.nY(), atom.nZ(), atom.nOccupation(), atom.nUiso()};
}

// An occupancy at its upper end is differentiated downwards, so the shifted value stays valid.
constexpr std::size_t OccupancyParameter = 3;

// A parameter counts as uncertain only if its node exists and its uncertainty is neither NaN nor
// 0; the others are skipped, which saves a shift and a full set of sums.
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
    // The order matters: nodes are evaluated first, the atom then takes its values from the
    // carrier, and the positions are generated last from those values. Generating them earlier
    // would use the coordinates from before the shift.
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
    // Registered before the shift begins, so the atom is restored even if BeforeCalculeDerivative
    // or measure() throws. Clearing InDerivative has to precede the update, or the shifted value
    // would be evaluated again.
    const Plinthos::ScopeExit restore([&node, &atom, data, operators] {
        node.InDerivative = false;
        BringUpToDate(atom, data, operators);
    });
    node.BeforeCalculeDerivative(data, nullptr, nullptr, backward);
    BringUpToDate(atom, data, operators);
    measure();
    // The step is copied into the return value before the guard runs, so the caller gets the step
    // that was in force during measure().
    return node.Delta;
}

bool BackwardStep(std::size_t parameter, Node& node, const Math::CarrierToCalcule* data)
{
    // An occupancy of 1.0 is stepped down, one of 0.5 is stepped up. The step may therefore be
    // negative, and callers divide by the signed value.
    return parameter == OccupancyParameter && node.GetValue(data, nullptr, nullptr) > 0.9999;
}

// T = exp(−8 (π s)² Uiso), the isotropic form of CalculeAtomicDisplacement, written the same way.
double IsotropicDisplacement(double s, double uiso)
{
    const double ps = s * CellMethods::Pi;
    return std::exp(ps * ps * -8.0 * uiso);
}

// The terms of one atom with its form factor, as the plain forms and the uncertainties take them.
struct FullTerms {
    AtomReflectionTerms Terms;
    double F0 = 0.0;
};

FullTerms TermsOf(const HKLTriple& hkl, const AtomBase& atom, double d, double aStar, double bStar, double cStar)
{
    FullTerms full;
    // s is sin θ / λ by Bragg's law: d = 2 gives s = 0.25. A d of 0 is not screened here and must
    // not be passed.
    const double s = 1.0 / (2.0 * d);
    CellMethods::PositionSums(hkl, atom.Positions, full.Terms.C, full.Terms.S);
    full.F0 = CellMethods::FormFactor(atom.ScatteringRow, s);
    full.Terms.OccupancyT =
        atom.Occupation * CellMethods::CalculeAtomicDisplacement(atom, hkl[0], hkl[1], hkl[2], s, aStar, bStar, cStar);
    return full;
}

// The sums of |F|² from the terms of the atoms in atom order; at(i) gives atom i's terms and
// form factor.
template <class At>
StructureFactorSums Sums(std::size_t count, const At& at, const AtomList& atoms, bool anomalous)
{
    // Terms are added in atom order, with the same grouping for kept and plain terms, because
    // changing the order of floating-point additions can change the last bits. Index i must mean
    // the same atom in at(i) and in atoms.
    StructureFactorSums sums;
    sums.Anomalous = anomalous;
    // Without anomalous scattering the dispersion corrections are not read, and Ai and Bi are left
    // as the sums were constructed.
    if (!anomalous) {
        double a = 0.0, b = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto [t, f0] = at(i);
            const double w = t->OccupancyT * f0;
            a += w * t->C;
            b += w * t->S;
        }
        sums.Ar = a;
        sums.Br = b;
        return sums;
    }
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [t, f0] = at(i);
        const AtomBase& atom = *atoms[i];
        // The real part takes f0 plus f′, the imaginary part f″ alone. With f0 = 10, f′ = −1, f″ =
        // 2 and an occupancy factor of 0.5, fr is 4.5 and fi is 1.
        const double fr = (f0 + atom.FPrime) * t->OccupancyT;
        const double fi = atom.FDoublePrime * t->OccupancyT;
        ar += fr * t->C;
        ai += fi * t->C;
        br += fr * t->S;
        bi += fi * t->S;
    }
    sums.Ar = ar;
    sums.Ai = ai;
    sums.Br = br;
    sums.Bi = bi;
    return sums;
}

double SumFull(std::span<const FullTerms> terms, const AtomList& atoms, bool anomalous, bool centrosymmetric)
{
    return CellMethods::ModulusOf(
        Sums(terms.size(), [&](std::size_t i) { return std::pair(&terms[i].Terms, terms[i].F0); }, atoms, anomalous),
        centrosymmetric);
}

// Counting starts at 1 so that 0 stays free as the id no states carry;
// CalculeStructureFactorDirect uses 0 to force fresh terms.
std::atomic<std::uint64_t> NextStatesId{1};

// Two atom values alike: equal, or both unset (NaN).
bool SameValue(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

bool SameRow(const Atoms::XrayScatteringInfo& x, const Atoms::XrayScatteringInfo& y)
{
    // Exact comparison is intended: two atoms share a form factor only if every coefficient is
    // identical, so sharing cannot alter a result.
    return x.A == y.A && x.B == y.B && x.C == y.C;
}

// sin x and cos x for |x| ≤ π/4 with the tail y of a reduced argument x + y: the classic
// minimax polynomials, within an ulp.
void KernelSinCos(double x, double y, double& sine, double& cosine)
{
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    // Both polynomials run in z = x². The tail y enters through first-order corrections only,
    // which suffices because it is far below the last bit of x.
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    sine = x - ((z * (0.5 * y - v * r) - y) - v * S1);
    const double rc = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    // Subtracting hz from 1 loses low bits; (1 − w) − hz recovers exactly what was lost and adds
    // it back. Simplifying the expression algebraically would cancel that term.
    cosine = w + (((1.0 - w) - hz) + (z * rc - x * y));
}

// Phases up to this size are reduced by multiples of π/2 in two exact steps.
constexpr double ReducedUpTo = 1e5;

// sin φ and cos φ for |φ| ≤ ReducedUpTo: φ less the nearest multiple n π/2, π/2 taken in
// parts of 33 bits so that n times each part is exact, then the kernel and the quadrant of n.
void SinCos(double phi, double& sine, double& cosine)
{
    constexpr double InvPio2 = 6.36619772367581382433e-01;
    constexpr double Pio2_1 = 1.57079632673412561417e+00;   // the first 33 bits of π/2
    constexpr double Pio2_2 = 6.07710050630396597660e-11;   // the next 33 bits
    constexpr double Pio2_2t = 2.02226624879595063154e-21;  // π/2 − Pio2_1 − Pio2_2
    constexpr double Round = 6755399441055744.0;            // 1.5 × 2⁵²: adding it rounds to an integer
    // Adding and subtracting Round leaves the nearest integer in the default rounding mode.
    // Compiler options that reorder floating-point arithmetic would fold the pair away and break
    // the reduction.
    const double n = (phi * InvPio2 + Round) - Round;
    // For |φ| up to 1e5, n is at most about 63662 and fits in 16 bits; times a 33-bit part, the
    // product needs 49 bits and fits a double exactly. Raising ReducedUpTo much further would lose
    // this.
    const double t = phi - n * Pio2_1;
    double w = n * Pio2_2;
    const double r = t - w;
    // The bracket recovers the rounding error of r = t − w and joins it to the last part of π/2.
    // Then x + y holds the reduced phase to more than double precision.
    w = n * Pio2_2t - ((t - r) - w);
    const double x = r - w;
    const double y = (r - x) - w;
    double s = 0.0, c = 0.0;
    KernelSinCos(x, y, s, c);
    // The two low bits of n give the quadrant, also for negative n: −1 & 3 is 3. For φ = 2, n is 1
    // and x about 0.4292, so the sine is cos x = 0.909 and the cosine −sin x = −0.416.
    switch (static_cast<std::int64_t>(n) & 3) {
    case 0: sine = s; cosine = c; break;
    case 1: sine = c; cosine = -s; break;
    case 2: sine = -s; cosine = -c; break;
    default: sine = -c; cosine = s; break;
    }
}

}  // namespace

double CellMethods::FormFactor(const Atoms::XrayScatteringInfo& row, double s)
{
    // A constant plus Gaussians in s². At s = 0 each exponential is 1, so the value is C plus the
    // sum of the A coefficients.
    const double s2 = s * s;
    double f = row.C;
    for (std::size_t i = 0; i < row.A.size(); ++i) f += row.A[i] * std::exp(-row.B[i] * s2);
    return f;
}

void CellMethods::PositionSums(const HKLTriple& hkl, const std::vector<Position>& positions, double& c, double& s)
{
    // The outputs are overwritten, not added to, and stay 0 for an atom without positions. A
    // position at (0.5, 0, 0) with hkl = (1, 0, 0) has the phase π and contributes −1 to c.
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    c = 0.0;
    s = 0.0;
    for (const Position& p : positions) {
        const double phi = ((h * p(0) + k * p(1)) + l * p(2)) * TwoPi;
        c += std::cos(phi);
        s += std::sin(phi);
    }
}

void CellMethods::FastPositionSums(const HKLTriple& hkl, const std::vector<Position>& positions, double& c,
                                   double& s)
{
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    c = 0.0;
    s = 0.0;
    for (const Position& p : positions) {
        const double phi = ((h * p(0) + k * p(1)) + l * p(2)) * TwoPi;
        double sine = 0.0, cosine = 0.0;
        // Phases too large for the two-step reduction go to the standard library, and so does NaN,
        // since the comparison is false for it; SinCos would otherwise convert NaN to an integer.
        if (std::fabs(phi) <= ReducedUpTo) {
            SinCos(phi, sine, cosine);
        } else {
            sine = std::sin(phi);
            cosine = std::cos(phi);
        }
        c += cosine;
        s += sine;
    }
}

double CellMethods::CalculeAtomicDisplacement(const AtomBase& atom, std::int32_t h, std::int32_t k,
                                              std::int32_t l, double s, double aStar, double bStar, double cStar)
{
    // The absence of a Uanis object selects the isotropic form. With Uiso = 0.01 and s = 0.5, the
    // exponent is −8 · 0.01 · (π/2)² ≈ −0.197 and the factor about 0.82.
    if (atom.Uanis() == nullptr) {
        const double ps = s * Pi;
        return std::exp(ps * ps * -8.0 * atom.Uiso);
    }
    // Each index is scaled by its reciprocal axis length, and the off-diagonal terms count twice
    // because the tensor is symmetric. With orthogonal axes and equal diagonal U, q is U/d² = 4 s²
    // U, which gives the isotropic exponent again.
    const double ha = h * aStar, kb = k * bStar, lc = l * cStar;
    const double q = atom.U11 * ha * ha + atom.U22 * kb * kb + atom.U33 * lc * lc + 2.0 * atom.U12 * ha * kb +
                     2.0 * atom.U13 * ha * lc + 2.0 * atom.U23 * kb * lc;
    return std::exp(-2.0 * Pi * Pi * q);
}

std::size_t StructureFactorTerms::BytesFor(std::size_t atoms, std::size_t species)
{
    // The record's block and its two arrays, each heap block with the allocator's own word or two.
    constexpr std::size_t Block = 16;
    // Three allocations are counted: the record, its form factors per species and its terms per
    // atom. An array added to the record would need its own size and another Block here, or the
    // cache budget would be undercounted.
    return sizeof(StructureFactorTerms) + Block + species * sizeof(double) + Block +
           atoms * sizeof(AtomReflectionTerms) + Block;
}

double CellMethods::SumTerms(std::span<const AtomReflectionTerms> terms, std::span<const double> speciesF0,
                             const AtomStates& states, const AtomList& atoms, bool anomalous, bool centrosymmetric)
{
    return ModulusOf(SumsOf(terms, speciesF0, states, atoms, anomalous), centrosymmetric);
}

StructureFactorSums CellMethods::SumsOf(std::span<const AtomReflectionTerms> terms, std::span<const double> speciesF0,
                                        const AtomStates& states, const AtomList& atoms, bool anomalous)
{
    // Terms are per atom but form factors are per species, so each atom reaches its f0 through the
    // species index in its state. Terms, states and atoms must therefore describe the same atom
    // list.
    const std::vector<AtomState>& atomStates = states.States();
    return Sums(
        terms.size(), [&](std::size_t i) { return std::pair(&terms[i], speciesF0[atomStates[i].Species]); }, atoms,
        anomalous);
}

double CellMethods::CalculeStructureFactor(std::span<const std::int32_t> hkl, const AtomList* atoms, double d,
                                           double aStar, double bStar, double cStar)
{
    // Without atoms, or with other than three indices, the result is 1 and not 0, so a cell
    // without atoms still has a nonzero |F|² for each reflection.
    if (!ThreeIndices(hkl) || atoms == nullptr || atoms->empty()) return 1.0;
    const HKLTriple t = Triple(hkl);
    double a = 0.0, b = 0.0;
    for (const auto& atom : *atoms) {
        const FullTerms full = TermsOf(t, *atom, d, aStar, bStar, cStar);
        const double w = full.Terms.OccupancyT * full.F0;
        a += w * full.Terms.C;
        b += w * full.Terms.S;
    }
    return a * a + b * b;
}

double CellMethods::CalculeStructureFactorASF(std::span<const std::int32_t> hkl, const AtomList* atoms,
                                              bool centrosymmetric, double d, double aStar, double bStar,
                                              double cStar)
{
    if (!ThreeIndices(hkl) || atoms == nullptr || atoms->empty()) return 1.0;
    const HKLTriple t = Triple(hkl);
    // With anomalous scattering a reflection and its Friedel mate can differ in a structure
    // without a centre, so both are summed and averaged at the end.
    const HKLTriple mate = Negated(t);
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    double arm = 0.0, aim = 0.0, brm = 0.0, bim = 0.0;
    for (const auto& atom : *atoms) {
        const FullTerms full = TermsOf(t, *atom, d, aStar, bStar, cStar);
        const double fr = (full.F0 + atom->FPrime) * full.Terms.OccupancyT;
        const double fi = atom->FDoublePrime * full.Terms.OccupancyT;
        ar += fr * full.Terms.C;
        ai += fi * full.Terms.C;
        br += fr * full.Terms.S;
        bi += fi * full.Terms.S;
        // With a centre the mate has the same modulus, so its position sums are skipped. Otherwise
        // just those sums are redone for −h −k −l, because the form factor and displacement do not
        // change with the sign of the indices.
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

// Uses positions and form factors only: occupancy, displacement and dispersion are left out, so a
// small occupancy or a strong displacement does not shrink the result.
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

void CellMethods::FormTerms(StructureFactorTerms& terms, const HKLTriple& hkl, double d, const AtomList* atoms,
                            const AtomStates& states, double aStar, double bStar, double cStar)
{
    // Without atoms the record is left exactly as it was, so its pass and sums are not to be taken
    // as updated; CalculeStructureFactorKept returns before reaching here.
    if (atoms == nullptr || atoms->empty()) return;
    const std::size_t n = atoms->size();
    const std::vector<AtomState>& atomStates = states.States();
    if (atomStates.size() != n) throw std::logic_error("CellMethods::FormTerms: the states are not the atoms'");
    // Values, not flags: a record whose indices moved, or terms of other states, keep nothing.
    const bool fresh = terms.StatesId != states.Id() || terms.HKL != hkl || terms.Atoms.size() != n;
    // The position sums do not depend on d: a lattice move keeps them.
    const bool newD = fresh || !(terms.D == d);
    const std::size_t speciesCount = states.Species().size();
    // Form factors depend on d and on the species list. A list that changed since the terms' pass
    // invalidates them even if its length is the same, since the species indices may now mean
    // other rows.
    const bool newSpecies = newD || terms.F0.size() != speciesCount || states.SpeciesPass() > terms.Pass;
    if (fresh) {
        terms.HKL = hkl;
        terms.StatesId = states.Id();
        terms.Atoms.assign(n, AtomReflectionTerms{});
    }
    // Sums left from the previous terms no longer apply; CalculeStructureFactorKept sets the flag
    // again after summing.
    terms.SumsFormed = false;
    terms.D = d;
    const double s = 1.0 / (2.0 * d);
    if (newSpecies) {
        terms.F0.resize(speciesCount);
        for (std::size_t j = 0; j < speciesCount; ++j) terms.F0[j] = FormFactor(states.Species()[j], s);
    }
    // T of each distinct Uiso at this d, formed at its first use when every atom needs its T.
    thread_local std::vector<double> displacement;
    // NaN marks an entry not yet formed. The table is filled for this one d and is indexed by the
    // atoms' Displacement; being local to the thread, it lets parallel reflections work without
    // sharing it.
    if (newD) displacement.assign(states.Uisos().size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i) {
        const AtomBase& atom = *(*atoms)[i];
        const AtomState& state = atomStates[i];
        AtomReflectionTerms& t = terms.Atoms[i];
        // Changes are judged per atom and per kind. With terms at pass 4, an atom whose positions
        // changed in pass 5 and whose values last changed in pass 3 gets new C and S, and at an
        // unchanged d keeps its OccupancyT.
        if (fresh || state.PositionsPass > terms.Pass) PositionSums(hkl, atom.Positions, t.C, t.S);
        if (!newD && state.ValuesPass <= terms.Pass) continue;
        double factor = 0.0;
        if (state.Anisotropic) {
            factor = CalculeAtomicDisplacement(atom, hkl[0], hkl[1], hkl[2], s, aStar, bStar, cStar);
        } else if (newD) {
            double& shared = displacement[state.Displacement];
            if (std::isnan(shared)) shared = IsotropicDisplacement(s, atom.Uiso);
            factor = shared;
        } else {
            // At an unchanged d the shared table was not reset and may hold factors of another
            // reflection, so the factor is computed directly.
            factor = IsotropicDisplacement(s, atom.Uiso);
        }
        t.OccupancyT = atom.Occupation * factor;
    }
    // Set last, because the comparisons above need the pass at which the terms were formed before.
    // If a call above throws, the old pass stays and the changed atoms are redone next time.
    terms.Pass = states.Pass();
}

double CellMethods::CalculeStructureFactorKept(StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                                               const AtomList* atoms, const AtomStates& states, bool anomalous,
                                               bool centrosymmetric, double aStar, double bStar, double cStar)
{
    if (atoms == nullptr || atoms->empty()) return 1.0;
    FormTerms(terms, hkl, d, atoms, states, aStar, bStar, cStar);
    // The sums are stored before the modulus is taken, so they stay available in the record
    // together with the flag that marks them as formed.
    terms.Sums = SumsOf(terms.Atoms, terms.F0, states, *atoms, anomalous);
    terms.SumsFormed = true;
    return ModulusOf(terms.Sums, centrosymmetric);
}

double CellMethods::CalculeStructureFactorDirect(const HKLTriple& hkl, double d, const AtomList* atoms,
                                                 const AtomStates& states, bool anomalous, bool centrosymmetric,
                                                 double aStar, double bStar, double cStar)
{
    // One scratch record per thread keeps its array storage between calls. The result follows the
    // same path as kept terms, so both ways of working give the same arithmetic.
    thread_local StructureFactorTerms scratch;
    scratch.StatesId = 0;  // no states have this id: everything is formed afresh
    return CalculeStructureFactorKept(scratch, hkl, d, atoms, states, anomalous, centrosymmetric, aStar, bStar,
                                      cStar);
}

bool CellMethods::TermsCurrent(const StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                               const AtomStates& states)
{
    // This form scans every atom on each call. When testing many records against the same states,
    // take LatestChange once and use the other overload, as the KeptTermsOffer constructor does.
    return TermsCurrent(terms, hkl, d, states, LatestChange(states));
}

bool CellMethods::TermsCurrent(const StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                               const AtomStates& states, std::uint64_t latestChange)
{
    // Current means that FormTerms would have nothing to redo: same states, indices, d and sizes,
    // and no species or atom change after the terms' pass. A NaN in d compares unequal and so is
    // never current.
    return terms.StatesId == states.Id() && terms.HKL == hkl && terms.D == d &&
           terms.Atoms.size() == states.States().size() && terms.F0.size() == states.Species().size() &&
           states.SpeciesPass() <= terms.Pass && latestChange <= terms.Pass;
}

std::uint64_t CellMethods::LatestChange(const AtomStates& states)
{
    // Stays 0 when there are no atoms, which counts as older than or equal to any pass.
    std::uint64_t latest = 0;
    for (const AtomState& state : states.States()) latest = std::max({latest, state.PositionsPass, state.ValuesPass});
    return latest;
}

bool CellMethods::IsSystematicallyAbsent(const HKLTriple& hkl, const Dovrakel::Crystallography::OperatorArray* operators)
{
    // Without operators, as for a lattice word or Laue symbol, no reflection can be ruled out.
    if (operators == nullptr) return false;
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    for (const auto& slot : *operators) {
        if (!slot) continue;
        const Dovrakel::Crystallography::SeitzMatrix& m = *slot;
        // Only an operator whose rotation part maps hkl onto itself can extinguish it. The row
        // vector hkl multiplies the matrix from the left, and the loop stops at the first index
        // that differs.
        bool invariant = true;
        for (int j = 0; j < 3 && invariant; ++j)
            invariant = std::fabs(h * m(0, j) + k * m(1, j) + l * m(2, j) - hkl[static_cast<std::size_t>(j)]) < 1e-9;
        if (!invariant) continue;
        // A non-integer product of hkl with the translation makes the contributions cancel. For a
        // twofold screw axis along b with translation 1/2, (0, 1, 0) gives 0.5 and is absent,
        // while (0, 2, 0) gives 1 and is not ruled out by it.
        const double ht = h * m(0, 3) + k * m(1, 3) + l * m(2, 3);
        if (std::fabs(ht - std::round(ht)) > 1e-6) return true;
    }
    return false;
}

AtomStates::AtomStates() : id_(NextStatesId.fetch_add(1, std::memory_order_relaxed)) {}

void AtomStates::Refresh(const AtomList* atoms)
{
    // Advanced before any stamp is written, so stamps start at 1 and 0 can mean that a state was
    // never filled.
    ++pass_;
    const std::size_t n = atoms != nullptr ? atoms->size() : 0;
    states_.resize(n);
    // The old species list is set aside for the comparison at the end; both lists are rebuilt from
    // scratch in order of first appearance.
    const std::vector<Atoms::XrayScatteringInfo> previousSpecies = std::move(species_);
    species_.clear();
    uisos_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const AtomBase& atom = *(*atoms)[i];
        AtomState& state = states_[i];
        const auto row = std::find_if(species_.begin(), species_.end(), [&](const Atoms::XrayScatteringInfo& r) {
            return SameRow(r, atom.ScatteringRow);
        });
        // The index is taken before push_back, which may invalidate the iterator. For a new row
        // the distance equals the old size, which is the place where the row is then appended.
        state.Species = static_cast<std::size_t>(row - species_.begin());
        if (row == species_.end()) species_.push_back(atom.ScatteringRow);
        const bool anisotropic = atom.Uanis() != nullptr;
        if (!anisotropic) {
            const auto uiso =
                std::find_if(uisos_.begin(), uisos_.end(), [&](double u) { return SameValue(u, atom.Uiso); });
            state.Displacement = static_cast<std::size_t>(uiso - uisos_.begin());
            if (uiso == uisos_.end()) uisos_.push_back(atom.Uiso);
        }
        const std::array<double, 6> u{atom.U11, atom.U22, atom.U33, atom.U12, atom.U13, atom.U23};
        // A state that was never filled counts as changed, even if the atom has no positions to
        // compare.
        bool positionsSame = state.PositionsPass != 0 && state.Positions.size() == atom.Positions.size();
        for (std::size_t p = 0; positionsSame && p < atom.Positions.size(); ++p)
            positionsSame = state.Positions[p] == atom.Positions[p];
        bool valuesSame = state.ValuesPass != 0 && state.A == atom.ScatteringRow.A && state.B == atom.ScatteringRow.B &&
                          state.C == atom.ScatteringRow.C && SameValue(state.Occupation, atom.Occupation) &&
                          SameValue(state.Uiso, atom.Uiso) && state.Anisotropic == anisotropic;
        // The six components matter only for an anisotropic atom; for an isotropic one they may
        // differ without making its terms stale. A switch between the two forms was already caught
        // through state.Anisotropic.
        for (std::size_t j = 0; valuesSame && anisotropic && j < u.size(); ++j)
            valuesSame = SameValue(state.U[j], u[j]);
        // Positions and values carry separate stamps, so a changed occupancy or Uiso does not
        // force the costly position sums to be formed again.
        if (!positionsSame) {
            state.Positions = atom.Positions;
            state.PositionsPass = pass_;
        }
        if (!valuesSame) {
            state.A = atom.ScatteringRow.A;
            state.B = atom.ScatteringRow.B;
            state.C = atom.ScatteringRow.C;
            state.Occupation = atom.Occupation;
            state.Uiso = atom.Uiso;
            state.U = u;
            state.Anisotropic = anisotropic;
            state.ValuesPass = pass_;
        }
    }
    // Order counts as well as content: if the same rows appear in another order, atoms have new
    // species indices although their own values did not change, and kept form factors must be
    // formed again.
    const bool speciesSame = speciesPass_ != 0 && previousSpecies.size() == species_.size() &&
                             std::equal(species_.begin(), species_.end(), previousSpecies.begin(), SameRow);
    if (!speciesSame) speciesPass_ = pass_;
}

KeptTermsOffer::KeptTermsOffer(const AtomStates& states,
                               std::span<const std::pair<std::int64_t, ReflectionHKL*>> records)
    : states_(states.States()), species_(states.Species()), uisos_(states.Uisos())
{
    const std::uint64_t latest = CellMethods::LatestChange(states);
    for (const auto& [key, record] : records) {
        if (record == nullptr || !record->Terms) continue;
        const StructureFactorTerms& terms = *record->Terms;
        // Terms that lag behind the states are left out, because the offer carries no stamp of its
        // own that would let a receiver see they are old.
        if (!CellMethods::TermsCurrent(terms, record->HKL(), record->D, states, latest)) continue;
        // The offsets are taken before the data is appended. With 2 species and 3 atoms, the third
        // record starts at 4 in the form factors and at 6 in the atom terms.
        records_.push_back({key, terms.HKL, terms.D, f0_.size(), atoms_.size()});
        f0_.insert(f0_.end(), terms.F0.begin(), terms.F0.end());
        atoms_.insert(atoms_.end(), terms.Atoms.begin(), terms.Atoms.end());
    }
    // Give finds keys by binary search and relies on this order.
    std::sort(records_.begin(), records_.end(), [](const Offered& x, const Offered& y) { return x.key < y.key; });
}

// Compares values and not ids or passes, because two builds number their states independently.
// Species and displacement indices and the lengths of all lists must match too, since the stored
// terms are laid out by them.
bool KeptTermsOffer::Fits(const AtomStates& states) const
{
    const auto sameState = [&](const AtomState& x, const AtomState& y) {
        if (x.Positions != y.Positions || x.A != y.A || x.B != y.B || x.C != y.C ||
            !SameValue(x.Occupation, y.Occupation) || !SameValue(x.Uiso, y.Uiso) || x.Anisotropic != y.Anisotropic ||
            x.Species != y.Species || x.Displacement != y.Displacement)
            return false;
        for (std::size_t j = 0; x.Anisotropic && j < x.U.size(); ++j)
            if (!SameValue(x.U[j], y.U[j])) return false;
        return true;
    };
    return std::equal(states_.begin(), states_.end(), states.States().begin(), states.States().end(), sameState) &&
           std::equal(species_.begin(), species_.end(), states.Species().begin(), states.Species().end(), SameRow) &&
           std::equal(uisos_.begin(), uisos_.end(), states.Uisos().begin(), states.Uisos().end(), SameValue);
}

// Does not test Fits itself: the caller must have done so for these states, or the terms would be
// marked as current for atoms they do not describe. On false the terms are left untouched.
bool KeptTermsOffer::Give(std::int64_t key, std::size_t hint, const HKLTriple& hkl, StructureFactorTerms& terms,
                          const AtomStates& states) const
{
    const Offered* found = nullptr;
    // The hint is the caller's guess at the record's index and saves the search when both lists
    // run alike; a wrong hint costs just the binary search.
    if (hint < records_.size() && records_[hint].key == key) {
        found = &records_[hint];
    } else {
        const auto at = std::lower_bound(records_.begin(), records_.end(), key,
                                         [](const Offered& r, std::int64_t k) { return r.key < k; });
        if (at != records_.end() && at->key == key) found = &*at;
    }
    if (found == nullptr || found->hkl != hkl) return false;
    const auto f0 = f0_.begin() + static_cast<std::ptrdiff_t>(found->f0);
    const auto atoms = atoms_.begin() + static_cast<std::ptrdiff_t>(found->atoms);
    terms.HKL = hkl;
    // The offered d is kept, not the receiver's. If they differ, FormTerms notices and redoes form
    // factors and displacement but still reuses the position sums.
    terms.D = found->d;
    // The id and pass of the receiving states are written in, so FormTerms treats the terms as its
    // own and redoes nothing that has not changed.
    terms.StatesId = states.Id();
    terms.Pass = states.Pass();
    terms.F0.assign(f0, f0 + static_cast<std::ptrdiff_t>(species_.size()));
    terms.Atoms.assign(atoms, atoms + static_cast<std::ptrdiff_t>(states_.size()));
    terms.SumsFormed = false;
    return true;
}

std::optional<double> KeptTermsOffer::F2(std::int64_t key, std::size_t hint, const HKLTriple& hkl, double d,
                                         const AtomList* atoms, const AtomStates& states, bool anomalous,
                                         bool centrosymmetric, double aStar, double bStar, double cStar) const
{
    // Nothing found means no value, and the caller has to compute |F|² another way. Otherwise the
    // terms are summed in this thread's scratch record, with any difference in d put right on the
    // way.
    thread_local StructureFactorTerms scratch;
    if (atoms == nullptr || atoms->empty() || !Give(key, hint, hkl, scratch, states)) return std::nullopt;
    return CellMethods::CalculeStructureFactorKept(scratch, hkl, d, atoms, states, anomalous, centrosymmetric, aStar,
                                                   bStar, cStar);
}

double CellMethods::calculeF2Esd(const Math::CarrierToCalcule* data, const HKLTriple& hkl, const AtomList* atoms,
                                 bool centrosymmetric, bool anomalous, double d, double dEsd, double f2,
                                 double aStar, double bStar, double cStar,
                                 const Dovrakel::Crystallography::OperatorArray* operators)
{
    // An unset or zero |F|² is handed back unchanged as its own uncertainty.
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
                // Each term is the uncertainty times the numerical derivative. With f2 = 100, a
                // shifted value of 102, a step of 0.001 and an uncertainty of 0.0005, the term is
                // 1. Squares are added, so correlations between parameters are not included.
                const double term = node->get_ESD() * (shifted - f2) / delta;
                sum += term * term;
            }
        }
    }
    if (!std::isnan(dEsd) && dEsd != 0.0) {
        // The step in d is one ten-thousandth of d, for example 0.0002 at d = 2. The reciprocal
        // axis lengths are held fixed here.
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
    std::vector<double> result(n);
    // Requests with an unset or zero |F|² take no part in the sums and get their F2 back as the
    // result, as in the single form.
    const auto active = [&](std::size_t r) { return !(std::isnan(requests[r].F2) || requests[r].F2 == 0.0); };

    // The reflections are taken a block at a time, so that the unshifted
    // terms held are those of one block for every atom, not of every
    // reflection. Each block shifts the parameters in the same order from the
    // same steps (a fixed step turns its sign at each backward shift): the
    // steps of the parameters are put back before every block as they were
    // before the first, and each reflection gets the same sums as in one block.
    constexpr std::size_t Block = 1024;
    // A node used by more than one atom is listed once, so its saved step is the one from before
    // any shift.
    std::vector<std::pair<Node*, double>> steps;
    if (atoms != nullptr)
        for (const auto& atom : *atoms)
            for (Node* node : ParameterNodes(*atom))
                if (node != nullptr && std::none_of(steps.begin(), steps.end(),
                                                    [node](const auto& kept) { return kept.first == node; }))
                    steps.emplace_back(node, node->Delta);
    // Sized for the largest block; entry b · atomCount + i belongs to reflection b of the block
    // and atom i. A shorter last block uses just the front part.
    std::vector<FullTerms> base(std::min(n, Block) * atomCount);
    std::vector<FullTerms> row(atomCount);
    std::vector<double> shifted(std::min(n, Block));
    for (std::size_t first = 0; first < n; first += Block) {
        const std::size_t count = std::min(Block, n - first);
        if (first > 0)
            for (const auto& [node, delta] : steps) node->Delta = delta;

        // The unshifted terms of every atom for the block's reflections, atom-major per reflection.
        for (std::size_t b = 0; b < count; ++b)
            for (std::size_t i = 0; i < atomCount; ++i)
                base[b * atomCount + i] =
                    TermsOf(requests[first + b].HKL, *(*atoms)[i], requests[first + b].D, aStar, bStar, cStar);

        // The parameter loop is outside and the reflection loop inside, so each shift and position
        // rebuild is done once per block instead of once per reflection.
        for (std::size_t i = 0; i < atomCount; ++i) {
            AtomBase& atom = *(*atoms)[i];
            const std::array<Node*, 5> nodes = ParameterNodes(atom);
            for (std::size_t p = 0; p < nodes.size(); ++p) {
                Node* node = nodes[p];
                if (!HasEsd(node)) continue;
                std::fill(shifted.begin(), shifted.end(), 0.0);
                const double delta = WithShift(*node, BackwardStep(p, *node, data), atom, data, operators, [&] {
                    for (std::size_t b = 0; b < count; ++b) {
                        const std::size_t r = first + b;
                        if (!active(r)) continue;
                        // The row starts from the unshifted terms of all atoms and then replaces
                        // the shifted atom's entry. The copy is needed each time because the
                        // buffer still holds the previous reflection's terms.
                        std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(b * atomCount), atomCount,
                                    row.begin());
                        row[i] = TermsOf(requests[r].HKL, atom, requests[r].D, aStar, bStar, cStar);
                        shifted[b] = SumFull(row, *atoms, anomalous, centrosymmetric);
                    }
                });
                // Read after WithShift has restored the atom, in the same order as in the single
                // form.
                const double esd = node->get_ESD();
                for (std::size_t b = 0; b < count; ++b) {
                    const std::size_t r = first + b;
                    if (!active(r)) continue;
                    const double term = esd * (shifted[b] - requests[r].F2) / delta;
                    sums[r] += term * term;
                }
            }
        }

        for (std::size_t b = 0; b < count; ++b) {
            const std::size_t r = first + b;
            const F2EsdRequest& q = requests[r];
            if (!active(r)) {
                result[r] = q.F2;
                continue;
            }
            if (!std::isnan(q.DEsd) && q.DEsd != 0.0) {
                const double dd = q.D * 1.0001;
                // Without atoms the plain forms return 1 at any d, and the same value is used
                // here.
                double f2d = 1.0;
                if (atomCount > 0) {
                    for (std::size_t i = 0; i < atomCount; ++i) {
                        // A change in d leaves the position sums as they are, so C and S come from
                        // the unshifted terms and just the form factor and the displacement are
                        // formed at the new d.
                        row[i] = base[b * atomCount + i];
                        const AtomBase& atom = *(*atoms)[i];
                        const double s = 1.0 / (2.0 * dd);
                        row[i].F0 = FormFactor(atom.ScatteringRow, s);
                        row[i].Terms.OccupancyT = atom.Occupation * CalculeAtomicDisplacement(
                                                                        atom, q.HKL[0], q.HKL[1], q.HKL[2], s,
                                                                        aStar, bStar, cStar);
                    }
                    f2d = SumFull(row, *atoms, anomalous, centrosymmetric);
                }
                const double term = (f2d - q.F2) * q.DEsd / (q.D * 0.0001);
                sums[r] += term * term;
            }
            // Taken once per reflection, after the parameter terms and the d term have all been
            // added.
            result[r] = std::sqrt(sums[r]);
        }
    }
    return result;
}

}  // namespace Dovrakel::Objects::Crystallography
