#pragma once
// Structure factors of a unit cell: |F|² of one reflection from the cell's atoms, with real
// form factors or with anomalous dispersion (f0 + f′ + i f″), the displacement factor of one
// atom, the bare |F|² of the absence test, and the standard uncertainty of |F|² by forward
// differences over the atom parameters and d. Stateless: everything comes in as arguments.
//
// Besides the plain forms, the per-reflection terms of each atom (position sums C and S, f0,
// occupancy × T) can be kept between calls (StructureFactorTerms), so that only the atoms
// whose values moved are summed again: refinement asks for |F|² at every numerical
// derivative, and most of those move a single atom.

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

// What enters |F|² of an atom, compared by value between two structure-factor steps. The
// versions change whenever the positions, or any value f0 and T depend on, change.
struct AtomState {
    std::vector<Dovrakel::Crystallography::Position> Positions;
    std::array<double, 5> A{}, B{};
    double C = 0.0;
    double Occupation = std::numeric_limits<double>::quiet_NaN();
    double Uiso = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 6> U{};  // the anisotropic record, when the atom has one
    bool Anisotropic = false;
    std::uint64_t PositionsVersion = 0;
    std::uint64_t ValuesVersion = 0;
    std::size_t Species = 0;  // the atom's form-factor row among AtomStates::Species
};

// The states of a cell's atoms, in atom order, with the counter that gives new versions.
class AtomStates {
public:
    // Compares every atom with its state and gives a new version to what moved.
    void Refresh(const AtomList* atoms);
    const std::vector<AtomState>& States() const { return states_; }
    // The distinct form-factor rows of the atoms: f0 is formed once per row and reflection.
    const std::vector<const Atoms::XrayScatteringInfo*>& Species() const { return species_; }

private:
    std::vector<AtomState> states_;
    std::vector<const Atoms::XrayScatteringInfo*> species_;
    std::uint64_t nextVersion_ = 1;
};

// The terms of one atom for one reflection.
struct AtomReflectionTerms {
    double C = 0.0, S = 0.0;  // Σ cos φ, Σ sin φ over the atom's positions
    double F0 = 0.0;          // form factor at s = 1/(2d)
    double OccupancyT = 0.0;  // occupancy × displacement factor
    std::uint64_t PositionsVersion = 0, ValuesVersion = 0;
};

// The kept terms of one reflection record, valid for the indices and d they were made for.
struct StructureFactorTerms {
    HKLTriple HKL{0, 0, 0};
    double D = std::numeric_limits<double>::quiet_NaN();
    std::vector<AtomReflectionTerms> Atoms;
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
    static double FormFactor(const Atoms::XrayScatteringInfo& row, double s);
    // C = Σ cos φ, S = Σ sin φ over the positions, φ = ((h x + k y) + l z) · 2π.
    static void PositionSums(const HKLTriple& hkl, const std::vector<Dovrakel::Crystallography::Position>& positions,
                             double& c, double& s);
    // T = exp(−8 (π s)² Uiso); with an anisotropic record T = exp(−2π² Q),
    // Q = U11 (h a*)² + U22 (k b*)² + U33 (l c*)² + 2 U12 h k a* b* + 2 U13 h l a* c* + 2 U23 k l b* c*.
    static double CalculeAtomicDisplacement(const AtomBase& atom, std::int32_t h, std::int32_t k, std::int32_t l,
                                            double s, double aStar, double bStar, double cStar);

    // |F|² with f = f0: (Σ w C)² + (Σ w S)², w = (occupancy × T) × f0. 1.0 for indices that are
    // not three, or without atoms.
    static double CalculeStructureFactor(std::span<const std::int32_t> hkl, const AtomList* atoms, double d,
                                         double aStar, double bStar, double cStar);
    // |F|² with f = f0 + f′ + i f″; for a group without inversion ½(|F(h)|² + |F(−h)|²).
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
    // made again only when its state's versions, or the indices or d, differ from those they
    // were made for. `states` runs parallel to `atoms`. 1.0 without atoms.
    static double CalculeStructureFactorKept(StructureFactorTerms& terms, const HKLTriple& hkl, double d,
                                             const AtomList* atoms, const AtomStates& states,
                                             bool anomalous, bool centrosymmetric, double aStar, double bStar,
                                             double cStar);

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

    // The terms of one atom for one reflection.
    static AtomReflectionTerms AtomTerms(const HKLTriple& hkl, const AtomBase& atom, double d, double aStar,
                                         double bStar, double cStar);
    // |F|² from the terms of every atom, in atom order.
    static double SumTerms(std::span<const AtomReflectionTerms> terms, const AtomList& atoms, bool anomalous,
                           bool centrosymmetric);
};

}  // namespace Dovrakel::Objects::Crystallography
