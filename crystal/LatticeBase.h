#pragma once
// The lattice of a unit cell: the six direct parameters and everything derived
// from them (direct cosines, reciprocal parameters, metric tensors, volumes,
// d-spacings), the checks of the parameter expressions, the propagation of
// their uncertainties, and the state of the reflection enumeration and of the
// Laue families. One concrete class per lattice system (LatticeSystems.h).
//
// Threads: the parameter and derived fields are written only by
// CalculeLatticeParameters and the two uncertainty routines, on the thread
// that pre-calculates or reports the cell; CalculeD, the properties and the
// tensors are then read from parallel loops without a lock.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "crystal/CrystalCodes.h"
#include "crystal/ReflectionHKL.h"
#include "foundation/Constants.h"
#include "foundation/ListSlim.h"

namespace Dovrakel {
class IPools;
namespace Math {
class CarrierToCalcule;
class CarrierReflection;
class CarrierAlias;
namespace Nodes {
class Node;
}
}  // namespace Math
}  // namespace Dovrakel

namespace Dovrakel::Objects::Crystallography {

using LaueCode = std::optional<Dovrakel::Crystallography::LaueClass>;

// A family computed since the cache was last cleared, with the d-spacing of
// the record it was computed for (NaN when that had none).
struct FamilyEntry {
    std::shared_ptr<const FamilyList> Family;
    double D = std::numeric_limits<double>::quiet_NaN();
};

class LatticeBase {
public:
    using Node = Math::Nodes::Node;
    using CarrierToCalcule = Math::CarrierToCalcule;

    LatticeBase(IPools& pools, std::int32_t line);
    LatticeBase(const LatticeBase&) = delete;
    LatticeBase& operator=(const LatticeBase&) = delete;
    virtual ~LatticeBase() = default;

    // The lattice of a lattice-system code (none above 6), or of a word: a Laue
    // symbol or lattice-system name in any case (none for other words).
    static std::unique_ptr<LatticeBase> LatticeConstruct(std::uint8_t latticeSystem, IPools& pools,
                                                         std::int32_t line, std::uint8_t axisChoice);
    static std::unique_ptr<LatticeBase> LatticeConstruct(const std::string& word, IPools& pools,
                                                         std::int32_t line);

    // ---- data model ----
    IPools& pools;
    std::shared_mutex latticeLock;               // guards familyFound
    std::vector<Node*> parameterNodes;           // the cell's numeric parameters, script order
    Plinthos::Collections::ListSlim<FamilyEntry> familyCache;
    Eigen::Matrix3d MetricTensor = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d ReciprocalMetricTensor = Eigen::Matrix3d::Zero();
    double a = Plinthos::NaN, b = Plinthos::NaN, c = Plinthos::NaN;             // ångström
    double alpha = Plinthos::NaN, beta = Plinthos::NaN, gamma = Plinthos::NaN;  // degrees
    double PreviousA = Plinthos::NaN, PreviousB = Plinthos::NaN, PreviousC = Plinthos::NaN;
    double PreviousAlpha = Plinthos::NaN, PreviousBeta = Plinthos::NaN, PreviousGamma = Plinthos::NaN;
    double Volume = Plinthos::NaN;
    double CosAlpha = 0.0, CosBeta = 0.0, CosGamma = 0.0;
    double AStar = 0.0, BStar = 0.0, CStar = 0.0;
    double CosAlphaStar = 0.0, CosBetaStar = 0.0, CosGammaStar = 0.0;
    double VolumeStar = 0.0;
    std::int32_t line = 0;
    // Highest index per axis and key multipliers of the last enumeration.
    std::int32_t MaxH = 0, MaxK = 0, MaxL = 0;
    std::int64_t MultiplierH = 0, MultiplierK = 0, MultiplierL = 0;
    std::int16_t terminalLevel = 4;
    std::uint8_t axisChoice = 255;
    bool parametersChanged = false;
    bool familyFound = false;

    // ---- parameters (defaults of the fields left NaN) ----
    double B() const { return std::isnan(b) ? a : b; }
    double C() const { return std::isnan(c) ? a : c; }
    double Alpha() const { return std::isnan(alpha) ? 90.0 : alpha; }
    double Beta() const { return std::isnan(beta) ? 90.0 : beta; }
    virtual double Gamma() const { return std::isnan(gamma) ? 90.0 : gamma; }
    virtual std::int32_t TotalParameters() const { return 6; }
    // The position of the first angle among the parameter nodes: the angles
    // follow the edges (a system without angle parameters has none there).
    virtual std::size_t FirstAngleParameter() const { return 3; }
    // The class name: the source of the lattice's error records.
    virtual std::string_view ClassName() const = 0;

    // Edges finite and positive, angles finite and strictly between 0° and 180°:
    // the parameters of a cell whose reflections can be enumerated.
    bool ParametersUsable() const;

    // [a, B, C, Alpha, Beta, Gamma].
    std::array<double, 6> GetLatticeParameters() const;

    // The lattice system evaluates its nodes and then calls this base step:
    // volume, reciprocal parameters, metric tensors.
    virtual void CalculeLatticeParameters();
    void CalculeReciprocalParametrs();
    void CalculeGS();
    virtual void CalculeVolume();
    void CalculeVolumeS();
    // d-spacing (ångström) from the reciprocal values; changes nothing.
    virtual double CalculeD(const HKLTriple& hkl) const;
    // The same for a record's HKL, stored into its D.
    double CalculeD(ReflectionHKL& reflection) const;

    // ---- checks ----
    // 2100 at the first parameter that depends on an evaluation context.
    void VerifyProcess();
    // 2210 for NaN parameters, 2220 for zero, negative or infinite ones; then
    // 2220 for angles that close no cell, the determinant of the metric not positive.
    void VerifyPreCalcule(const CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                          const Math::CarrierAlias* alias);

    // ---- uncertainties (forward differences over the parameter nodes) ----
    double CalculeVolumeEsd(const CarrierToCalcule* data);
    double CalculeDEsd(const HKLTriple& hkl, double d, const CarrierToCalcule* data);

    // ---- reflections ----
    // Adds a record for every triple of the system's region with DMin ≤ d ≤ DMax
    // (some only through an equivalent or the Friedel mate). everyTriple keeps
    // the descending l runs from ending early, for a cell without Laue class.
    virtual void CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                       bool everyTriple = false);
    // The triple's Laue family (equivalents up to Friedel, sorted descending).
    virtual FamilyList LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const;

    // ---- keys and families ----
    std::int64_t CalculeReflectionIndex(const HKLTriple& hkl) const;
    // Removes each entry equal or opposite to an earlier one.
    static void VerifyAfterLaueMultiplicity(FamilyList& family);
    // One record: a cached family holding its indices, or a new one.
    void CalculeReflectionMultiplicity(ReflectionHKL& reflection, LaueCode laue);
    // Every record: the first of each family (ascending key order, d within
    // 1e-12 Å) gets the family; the others are marked for removal.
    void CalculeReflectionMultiplicity(ReflectionDictionary& reflections, LaueCode laue);
    bool IsSameFamily(const HKLTriple& t1, const HKLTriple& t2) const;
    std::pair<std::optional<FamilyList>, double> GetListHKL(const HKLTriple& hkl, LaueCode laue) const;
    // Cosines between the direction and each family member, then each opposite member.
    std::optional<std::vector<double>> CalculeCosPhi(const HKLTriple& direction, const HKLTriple& hkl,
                                                     LaueCode laue) const;

protected:
    // Sets parametersChanged and copies the values when any moved or a previous one is NaN.
    void DetectChange(std::initializer_list<std::pair<double, double*>> values);
    // Evaluates a parameter node without contexts.
    double NodeValue(std::size_t index) const;

    // E/dMin truncated toward zero, as a double (the bound of an axis index).
    static double MaxOrder(double edge, double dMin);
    // The key multiplier of a maximum index: 10 for 0 and 1, then the power of
    // ten above ten times the maximum.
    static std::int64_t Multiplier(std::int32_t maxIndex);
    // A maximum index already checked to be at most the box limit.
    static std::int32_t ToIndex(double maxOrder);

    // The three forms of the maxima and multipliers: one edge (a for all three
    // axes), two edges (a for h and k, c for l), three edges.
    void MaxOrdemOneEdge(double dMin);
    void MaxOrdemTwoEdges(double dMin);
    void MaxOrdemThreeEdges(double dMin);

    // The region a system enumerates (index runs for one outer value i).
    struct Region {
        std::int32_t iFirst = 0, iLast = 0;
        bool hIsMinusI = false;  // h = -i, else h = i
        bool ascending = false;  // k = 0..kMax, l = 0..lMax; else k, l run down through 0
        bool wedge = false;      // descending k from h down to -h instead of kMax..-kMax
        std::int32_t kMax = 0, lMax = 0;
        double triples = 0.0;    // size of the region, for the message of an overfull list
    };
    // False (and nothing to enumerate) for an unusable d range; false with a
    // 2220 problem of the parameters for a negative or NaN size of the region or
    // parameters that make no cell; false with a 2220 record when the region
    // holds more than the limit of triples.
    bool AcceptEnumeration(const CarrierToCalcule& carrier, double triples);
    // A 2220 of the enumeration: a problem of the refined parameters during a refinement,
    // else (or with none behind them) the run's error.
    void ReportEnumerationProblem(const std::string& detail);
    // Counts the list first and records 2220, making nothing, when it holds more than
    // RecordLimit records; otherwise adds a record per triple in the d range.
    void Enumerate(ReflectionDictionary& reflections, const CarrierToCalcule& carrier, const Region& region,
                   bool everyTriple);
    // The triples of the region in the d range, counted up to past `limit`.
    std::int64_t CountInRange(const CarrierToCalcule& carrier, const Region& region, bool everyTriple,
                              std::int64_t limit) const;
    // The planes of constant i in the region, each walked by one thread.
    static std::size_t Planes(const Region& region)
    {
        return region.iLast >= region.iFirst ? static_cast<std::size_t>(region.iLast - region.iFirst) + 1 : 0;
    }
    // Visits the region on the pool, as the enumeration runs; take(hkl, d, plane) gets every
    // triple in the d range, with the plane of the walk it lies in (i - iFirst: one thread
    // walks a plane, in order), and stops the whole walk by answering false. A cancelled run
    // stops it too.
    template <class Take>
    void Walk(const CarrierToCalcule& carrier, const Region& region, bool everyTriple, const Take& take) const;

    // The whole box |h| <= MaxH, |k| <= MaxK, |l| <= MaxL with the three-edge maxima.
    void EnumerateBox(ReflectionDictionary& reflections, const CarrierToCalcule& carrier, bool everyTriple);

    // Cleans, sorts and returns a raw list of equivalents.
    static FamilyList FinishFamily(FamilyList raw);

public:
    // Limits of the enumeration, beyond which a cell is taken as a mistake.
    static constexpr double MaxTriples = 1e9;
    static constexpr std::int64_t MaxRecords = 500000;
    // The records one enumeration may make (MaxRecords unless a test sets a smaller one).
    std::int64_t RecordLimit = MaxRecords;
};

}  // namespace Dovrakel::Objects::Crystallography
