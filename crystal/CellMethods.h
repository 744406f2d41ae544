#pragma once
// Structure factors of a unit cell: |F|² of one reflection from the cell's atoms, with real
// form factors or with anomalous dispersion (f0 + f′ + i f″), the displacement factor of one
// atom, the bare |F|² of the absence test, and the standard uncertainty of |F|² by forward
// differences over the atom parameters and d. Stateless: everything comes in as arguments.
//
// Besides the plain forms, the per-reflection terms of each atom (position sums C and S, f0,
// occupancy × T) and the sums over the atoms can be kept between calls (StructureFactorTerms),
// so that only the atoms whose values moved are formed again, and |F|² with one atom displaced
// is the kept sums with that atom's share replaced: refinement asks for |F|² at every
// numerical derivative, and most of those move a single atom.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "crystal/AtomConstruction.h"
#include "crystal/ReflectionHKL.h"
#include "crystal/SymmetryClosure.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
}

namespace Dovrakel::Objects::Crystallography {

using Atoms::AtomBase;
using AtomList = Atoms::AtomMethods::AtomList;

// What enters |F|² of an atom, compared by value between two structure-factor steps.
struct AtomState {
    std::vector<Dovrakel::Crystallography::Position> Positions;
    std::array<double, 5> A{}, B{};
    double C = 0.0;
    double Occupation = std::numeric_limits<double>::quiet_NaN();
    double Uiso = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 6> U{};  // the anisotropic record, when the atom has one
    bool Anisotropic = false;
    // The refresh at which the positions, and the values T and the occupancy depend on
    // (occupancy, Uiso, the anisotropic record, the form-factor row), last changed.
    std::uint64_t PositionsPass = 0;
    std::uint64_t ValuesPass = 0;
    std::size_t Species = 0;       // the atom's form-factor row among AtomStates::Species
    std::size_t Displacement = 0;  // an isotropic atom's Uiso among AtomStates::Uisos
};

// The states of a cell's atoms, in atom order. Each Refresh is a pass; kept terms remember
// the pass they were made at, and only what changed after it is formed again.
class AtomStates {
public:
    AtomStates();
    AtomStates(const AtomStates&) = delete;
    AtomStates& operator=(const AtomStates&) = delete;

    // Compares every atom with its state and marks with a new pass what moved.
    void Refresh(const AtomList* atoms);
    const std::vector<AtomState>& States() const { return states_; }
    // The distinct form-factor rows of the atoms: f0 is formed once per row and reflection.
    const std::vector<Atoms::XrayScatteringInfo>& Species() const { return species_; }
    // The distinct Uiso of the isotropic atoms: T is formed once per value and reflection.
    const std::vector<double>& Uisos() const { return uisos_; }
    std::uint64_t Pass() const { return pass_; }
    // The pass at which the list of rows last changed (their order included).
    std::uint64_t SpeciesPass() const { return speciesPass_; }
    // Tells the states of two cells apart: terms made against other states are made anew.
    std::uint64_t Id() const { return id_; }

private:
    std::vector<AtomState> states_;
    std::vector<Atoms::XrayScatteringInfo> species_;
    std::vector<double> uisos_;
    std::uint64_t pass_ = 0;
    std::uint64_t speciesPass_ = 0;
    std::uint64_t id_;
};

// The terms of one atom for one reflection that depend on the atom alone.
struct AtomReflectionTerms {
    double C = 0.0, S = 0.0;  // Σ cos φ, Σ sin φ over the atom's positions
    double OccupancyT = 0.0;  // occupancy × displacement factor
};

// The sums over the atoms that |F|² is the modulus of: with real form factors A = Σ w C and
// B = Σ w S, w = (occupancy × T) × f0, held in Ar and Br; with dispersion Ar = Σ fr C,
// Ai = Σ fi C, Br = Σ fr S, Bi = Σ fi S, fr = (f0 + f′)(occupancy × T), fi = f″ (occupancy × T).
struct StructureFactorSums {
    double Ar = 0.0, Ai = 0.0, Br = 0.0, Bi = 0.0;
    bool Anomalous = false;

    bool operator==(const StructureFactorSums&) const = default;
};

// The kept terms of one reflection record, valid for the indices and d they were made for,
// against the states (Id) and at the pass (Pass) they were made at.
struct StructureFactorTerms {
    HKLTriple HKL{0, 0, 0};
    double D = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t StatesId = 0;
    std::uint64_t Pass = 0;
    std::vector<double> F0;  // form factor at s = 1/(2d), one per row of AtomStates::Species
    std::vector<AtomReflectionTerms> Atoms;
    // The sums the record's |F|² was last formed from, with the terms as they stand; a
    // displaced atom's |F|² is these with that atom's share taken out and its new one put in.
    // FormTerms clears SumsFormed, CalculeStructureFactorKept sets it.
    StructureFactorSums Sums;
    bool SumsFormed = false;

    // What terms of `atoms` atoms with `species` rows hold, the record's own share included.
    static std::size_t BytesFor(std::size_t atoms, std::size_t species);
};

// A cell's kept terms as they stood, copied for another build of the same cell: a twin of the
// run, which would otherwise form every position sum again each time the run has moved its
// atoms. The other cell takes a record's terms when its atoms stand at the very values these
// were formed at (in the same order, with the same form-factor rows) and the record has the
// same indices: they are then the terms it would form itself, bit for bit. What depends on d
// is formed again where its d differs.
class KeptTermsOffer {
public:
    // The terms of the records that are current against `states`.
    KeptTermsOffer(const AtomStates& states, std::span<const std::pair<std::int64_t, ReflectionHKL*>> records);

    // Whether atoms of these states stand where the offered terms were formed.
    bool Fits(const AtomStates& states) const;
    // Puts the offered terms of the record `key` (at place `hint` of the records, when that is
    // its place) into `terms`, as if formed against `states` at its present pass: false, and
    // `terms` as they were, when none are offered for the key and indices.
    bool Give(std::int64_t key, std::size_t hint, const HKLTriple& hkl, StructureFactorTerms& terms,
              const AtomStates& states) const;
    // |F|² of the record `key` from its offered terms, formed again where they depend on d
    // and it differs, and kept nowhere: bit for bit CalculeStructureFactorKept's. None when
    // no terms are offered for the key and indices.
    std::optional<double> F2(std::int64_t key, std::size_t hint, const HKLTriple& hkl, double d,
                             const AtomList* atoms, const AtomStates& states, bool anomalous,
                             bool centrosymmetric, double aStar, double bStar, double cStar) const;
    std::size_t Count() const { return records_.size(); }

private:
    struct Offered {
        std::int64_t key = 0;
        HKLTriple hkl{0, 0, 0};
        double d = 0.0;
        std::size_t f0 = 0, atoms = 0;  // where its form factors and its atoms' terms begin
    };
    std::vector<AtomState> states_;
    std::vector<Atoms::XrayScatteringInfo> species_;
    std::vector<double> uisos_;
    std::vector<Offered> records_;  // in key order
    std::vector<double> f0_;
    std::vector<AtomReflectionTerms> atoms_;
};

// One reflection of the all-records uncertainty form.
struct F2EsdRequest {
    HKLTriple HKL{0, 0, 0};
    double D = 0.0;
    double DEsd = std::numeric_limits<double>::quiet_NaN();
    double F2 = 0.0;
};

class CellMethods {
public:
    CellMethods() = delete;

    static constexpr double TwoPi = 6.283185307179586;
    static constexpr double Pi = 3.141592653589793;

    // f0(s) = C + Σ A_i exp(−B_i s²), the terms added to C in index order; s = sinθ/λ in 1/Å.
    // Source: Waasmaier & Kirfel, Acta Cryst. A51 (1995) 416–431 (five Gaussians and a constant,
    // fitted for s up to 6 1/Å).
    static double FormFactor(const Atoms::XrayScatteringInfo& row, double s);
    // C = Σ cos φ, S = Σ sin φ over the positions, φ = ((h x + k y) + l z) · 2π.
    // Source: International Tables for Crystallography Vol. B, ch. 1.2 (Coppens).
    static void PositionSums(const HKLTriple& hkl, const std::vector<Dovrakel::Crystallography::Position>& positions,
                             double& c, double& s);
    // The same sums with a sine and cosine of the program's own, each within about an ulp of
    // the library's and some twice as fast (phases beyond ±1e5 rad take the library's). For
    // the displaced atoms of a derivative, whose sums enter only as a change from the kept ones.
    static void FastPositionSums(const HKLTriple& hkl,
                                 const std::vector<Dovrakel::Crystallography::Position>& positions, double& c,
                                 double& s);
    // T = exp(−8 (π s)² Uiso); with an anisotropic record T = exp(−2π² Q),
    // Q = U11 (h a*)² + U22 (k b*)² + U33 (l c*)² + 2 U12 h k a* b* + 2 U13 h l a* c* + 2 U23 k l b* c*.
    // Source: Trueblood et al., Acta Cryst. A52 (1996) 770–781.
    static double CalculeAtomicDisplacement(const AtomBase& atom, std::int32_t h, std::int32_t k, std::int32_t l,
                                            double s, double aStar, double bStar, double cStar);

    // |F|² with f = f0: (Σ w C)² + (Σ w S)², w = (occupancy × T) × f0. 1.0 for indices that are
    // not three, or without atoms.
    // Source: International Tables for Crystallography Vol. B, ch. 1.2 (Coppens).
    static double CalculeStructureFactor(std::span<const std::int32_t> hkl, const AtomList* atoms, double d,
                                         double aStar, double bStar, double cStar);
    // |F|² with f = f0 + f′ + i f″; for a group without inversion ½(|F(h)|² + |F(−h)|²).
    // Source: International Tables for Crystallography Vol. B, ch. 1.2 (Coppens).
    static double CalculeStructureFactorASF(std::span<const std::int32_t> hkl, const AtomList* atoms,
                                            bool centrosymmetric, double d, double aStar, double bStar,
                                            double cStar);
    // (Σ f0 C)² + (Σ f0 S)²: no occupancy, displacement or dispersion. 1.0 without atoms.
    static double CalculeF2Verify(const HKLTriple& hkl, const AtomList* atoms, double d);

    // Extinct by symmetry: some operator (R, t) leaves the indices as they are (h R = h) while
    // h·t is not a whole number (beyond 1e-6), so the images of every atom cancel in pairs.
    // Zeros that depend on the sites (the 222 of diamond) are not absences. Without operators,
    // nothing is absent.
    static bool IsSystematicallyAbsent(const HKLTriple& hkl, const Dovrakel::Crystallography::OperatorArray* operators);

    // The same |F|² as CalculeStructureFactor(ASF) from kept terms: the terms of an atom are
    // made again only when its state changed after the pass they were made at, or the
    // indices, d or the states differ from those they were made for. `states` runs parallel
    // to `atoms` and has been refreshed with them. 1.0 without atoms.
    static double CalculeStructureFactorKept(StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                                             const AtomList* atoms, const AtomStates& states,
                                             bool anomalous, bool centrosymmetric, double aStar, double bStar,
                                             double cStar);
    // The same value summed afresh, without keeping anything (bit for bit the kept form's).
    static double CalculeStructureFactorDirect(const HKLTriple& hkl, double d, const AtomList* atoms,
                                               const AtomStates& states, bool anomalous, bool centrosymmetric,
                                               double aStar, double bStar, double cStar);
    // Brings kept terms up to date as CalculeStructureFactorKept does, without the sum; atoms
    // absent or empty leave them as they are.
    static void FormTerms(StructureFactorTerms& terms, const HKLTriple& hkl, double d, const AtomList* atoms,
                          const AtomStates& states, double aStar, double bStar, double cStar);
    // The kept terms were made for these indices and d, against these states, and no atom
    // changed after them.
    static bool TermsCurrent(const StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                             const AtomStates& states);
    // The same with LatestChange(states) taken once for many records.
    static bool TermsCurrent(const StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                             const AtomStates& states, std::uint64_t latestChange);
    // The latest pass at which any atom's positions or values changed.
    static std::uint64_t LatestChange(const AtomStates& states);

    // The esd of |F|² by forward differences: each refinable atom parameter with an esd is
    // shifted by its node's step (backwards for an occupancy above 0.9999), the atom brought up
    // to date (positions from `operators`), |F|² formed again and (esd × ΔF² / Δ)² summed;
    // then d × 1.0001 with dEsd. f2 itself when f2 is NaN or 0. Every atom is left as found.
    static double calculeF2Esd(const Math::CarrierToCalcule* data, const HKLTriple& hkl, const AtomList* atoms,
                               bool centrosymmetric, bool anomalous, double d, double dEsd, double f2, double aStar,
                               double bStar, double cStar, const Dovrakel::Crystallography::OperatorArray* operators);
    // The same for many reflections at once: each parameter is shifted once, and only the
    // shifted atom's terms are made again for every reflection.
    static std::vector<double> calculeF2Esd(const Math::CarrierToCalcule* data, std::span<const F2EsdRequest> requests,
                                            const AtomList* atoms, bool centrosymmetric, bool anomalous, double aStar,
                                            double bStar, double cStar,
                                            const Dovrakel::Crystallography::OperatorArray* operators);

    // |F|² from the terms of every atom, in atom order; atom i has the form factor
    // speciesF0[states.States()[i].Species].
    static double SumTerms(std::span<const AtomReflectionTerms> terms, std::span<const double> speciesF0,
                           const AtomStates& states, const AtomList& atoms, bool anomalous, bool centrosymmetric);
    // The sums SumTerms takes the modulus of, added in atom order.
    static StructureFactorSums SumsOf(std::span<const AtomReflectionTerms> terms, std::span<const double> speciesF0,
                                      const AtomStates& states, const AtomList& atoms, bool anomalous);
    // |F|² of the sums: A² + B², or with dispersion |F(h)|², for a group without inversion
    // ½(|F(h)|² + |F(−h)|²). SumTerms gives the same bits.
    static double ModulusOf(const StructureFactorSums& sums, bool centrosymmetric);
    // What the sums change by when one atom's terms `was` become `now`: its share with `now`
    // less its share with `was`, f0 its form factor, added into `change`. The share is formed
    // as SumsOf forms it, so that a change of nothing adds zeros.
    static void AddShareChange(StructureFactorSums& change, const AtomReflectionTerms& was,
                               const AtomReflectionTerms& now, double f0, const AtomBase& atom);
    // The sums moved by a change: each sum plus its change, one rounding each.
    static StructureFactorSums Moved(const StructureFactorSums& sums, const StructureFactorSums& change);

private:
    // |F|² = Ar² + Br² + Ai² + Bi² + 2 Br Ai − 2 Ar Bi of F = (Ar − Bi) + i (Br + Ai).
    static double AnomalousModulus(double ar, double ai, double br, double bi)
    {
        return ar * ar + br * br + ai * ai + bi * bi + 2.0 * br * ai - 2.0 * ar * bi;
    }
};

// Formed once per reflection and displaced atom in a derivative: defined here, where the
// callers can have them inline.

inline double CellMethods::ModulusOf(const StructureFactorSums& sums, bool centrosymmetric)
{
    if (!sums.Anomalous) return sums.Ar * sums.Ar + sums.Br * sums.Br;
    const double plus = AnomalousModulus(sums.Ar, sums.Ai, sums.Br, sums.Bi);
    if (centrosymmetric) return plus;
    // The Friedel mate: cos(−φ) = cos φ and sin(−φ) = −sin φ, so its sums are (Ar, Ai, −Br, −Bi).
    const double minus = AnomalousModulus(sums.Ar, sums.Ai, -sums.Br, -sums.Bi);
    return 0.5 * (plus + minus);
}

inline void CellMethods::AddShareChange(StructureFactorSums& change, const AtomReflectionTerms& was,
                                        const AtomReflectionTerms& now, double f0, const AtomBase& atom)
{
    // Each share as the sums form it; for a small move the two are close, and their
    // difference is formed with next to no rounding.
    if (!change.Anomalous) {
        const double wasW = was.OccupancyT * f0;
        const double nowW = now.OccupancyT * f0;
        change.Ar += nowW * now.C - wasW * was.C;
        change.Br += nowW * now.S - wasW * was.S;
        return;
    }
    const double wasR = (f0 + atom.FPrime) * was.OccupancyT;
    const double wasI = atom.FDoublePrime * was.OccupancyT;
    const double nowR = (f0 + atom.FPrime) * now.OccupancyT;
    const double nowI = atom.FDoublePrime * now.OccupancyT;
    change.Ar += nowR * now.C - wasR * was.C;
    change.Ai += nowI * now.C - wasI * was.C;
    change.Br += nowR * now.S - wasR * was.S;
    change.Bi += nowI * now.S - wasI * was.S;
}

inline StructureFactorSums CellMethods::Moved(const StructureFactorSums& sums, const StructureFactorSums& change)
{
    StructureFactorSums moved = sums;
    moved.Ar += change.Ar;
    moved.Ai += change.Ai;
    moved.Br += change.Br;
    moved.Bi += change.Bi;
    return moved;
}

}  // namespace Dovrakel::Objects::Crystallography
