#pragma once
// The experiment carrier: what a data object hands down to its phases,
// reflections, peaks and profile terms: its data carrier, radiation lines,
// element table, the instrument nodes with their evaluated values and the
// convolution grids. Written on the thread that pre-calculates the pattern,
// then only read, by several threads at once, without a lock.
//
// Names used elsewhere for these fields: FFTSize is GridSize, LGrid is
// FourierGrid, XNCGrid is OffsetGrid; radiationCarriers is Radiations and
// carrierToCalcule is CarrierToCalcule; the data carrier's XNCStep is its
// meanStep.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/DictionarySlim.h"
#include "language/CarrierRadiation.h"
#include "language/CarrierToCalcule.h"
#include "language/ProfileList.h"

namespace Dovrakel::Objects::Atoms {
class AtomInfo;
}

namespace Dovrakel::Math {
class CarrierReflection;
namespace Nodes {
class Node;
}
}  // namespace Dovrakel::Math

namespace Dovrakel::Objects::AllCarriers {

class CarrierExperimental {
public:
    using Node = Math::Nodes::Node;

    CarrierExperimental() = default;
    CarrierExperimental(const CarrierExperimental&) = delete;
    CarrierExperimental& operator=(const CarrierExperimental&) = delete;

    // Element table of the pattern's phases by atomic number, in order of
    // adding; entries are only added.
    Plinthos::Collections::DictionarySlim<std::int16_t, std::shared_ptr<Atoms::AtomInfo>> AtomInfos;
    // The data carrier through which every expression of the object is evaluated.
    Math::CarrierToCalcule CarrierToCalcule;
    // The radiation lines, the most intense first after ReorderRadiation.
    std::vector<std::shared_ptr<CarrierRadiation>> Radiations;
    // The profile terms declared directly under the pattern: its very list.
    std::shared_ptr<Objects::Profiles::ProfileList> Profiles;

    // Instrument nodes, owned by the pattern's properties and children; none
    // when not given.
    Node* nZero = nullptr;
    Node* nDisplacement = nullptr;
    std::optional<std::vector<Node*>> nShiftTan;  // SHIFTPOLYNOMIALTAN coefficients
    std::optional<std::vector<double>> ShiftTan;  // evaluated nShiftTan
    Node* nCutoff = nullptr;
    Node* nProfileXMax = nullptr;
    Node* nTwoThetaMono = nullptr;
    Node* nPK = nullptr;
    Node* nAlpha = nullptr;
    Node* nMuT = nullptr;
    Node* nMuR = nullptr;  // the capillary's mur
    Node* nDispL = nullptr;
    Node* nDispV = nullptr;
    Node* nAbsFunction = nullptr;

    // Convolution grids, in transform order for the first two.
    std::vector<double> SGrid;        // s offsets (1/Å), GridSize values
    std::vector<double> FourierGrid;  // Fourier variable L (Å), GridSize values
    std::vector<double> OffsetGrid;   // 2θ offsets around a peak centre, odd length

    double Zero = 0.0;
    double Displacement = 0.0;
    double Cutoff = 0.005;      // fraction of the data's intensity range
    double ProfileXMax = 0.0;   // half-range of a peak in degrees 2θ; +∞ for none
    double SMax = 0.0;          // half-range of the s grid
    double TwoThetaMono = std::numeric_limits<double>::quiet_NaN();
    double CutoffIntensity = 1e-12;  // the cutoff in intensity units
    double PK = 0.0;
    double Alpha = 0.0;
    double MuT = 0.0;
    double MuRAL = 0.0;  // Sabine's A_L of MuR
    double MuRAB = 0.0;  // Sabine's A_B of MuR
    double MuR = 0.0;
    double DispL = 0.0;
    double DispV = 0.0;
    double AbsFunction = 0.0;
    // Instrument lengths that no script property sets; 0 or NaN means not given.
    double LengthA = 0.0;
    double LengthB = 0.0;
    std::int32_t GridSize = 0;  // N, a power of two
    bool IsIntensityCorrect = false;
    bool IsShiftCorrect = false;
    bool VariableSlit = false;
    bool UseAnomalousScattering = false;
    // Raised for the passes of a numerical derivative's sides: each peak is
    // drawn over the points its drawing at the present values covered
    // (Profiles::DrawnExtent), not out to where the displaced profile falls
    // to the cutoff.
    bool HoldExtents = false;

    // The instrument nodes by name, for messages that name the offending value.
    Node* get_nTwoThetaMono() const { return nTwoThetaMono; }
    Node* get_nPK() const { return nPK; }
    Node* get_nAlpha() const { return nAlpha; }
    Node* get_nMuT() const { return nMuT; }
    Node* get_nMuR() const { return nMuR; }
    Node* get_nDispL() const { return nDispL; }
    Node* get_nDispV() const { return nDispV; }
    Node* get_nAbsFunction() const { return nAbsFunction; }

    // Evaluates every node into its value (NaN for a missing or peak-dependent
    // node), then GetdInterval. `reflection` may be null.
    void Calcule(const Math::CarrierReflection* reflection);

    // The d-spacing range of the data's 2θ range with the radiation lines
    // (Bragg's law); nothing while the data extremes are unknown.
    void GetdInterval();
    // The d-spacing range of 2θ from xmin to xmax with these wavelengths
    // (Bragg's law): the shortest wavelength at the largest angle reaches the
    // smallest d, the longest at the smallest angle the largest.
    static std::pair<double, double> DInterval(double xmin, double xmax, std::span<const double> lambdas);

    // Puts the most intense line first (stable; ties by shorter wavelength)
    // when some later line is strictly more intense than the first, then takes
    // the first line's wavelength as the data carrier's Lambda.
    void ReorderRadiation();
};

}  // namespace Dovrakel::Objects::AllCarriers
