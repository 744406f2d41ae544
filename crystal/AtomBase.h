#pragma once
// The script object of one atom of a unit cell: a child line of a CELL block whose first word
// is an X-ray scattering species, "FE3+ 0.25 0.25 0.5 1 0.008" (species, x, y, z, occupancy,
// Uiso), optionally with a label before x. Each pre-calculation evaluates the parameters,
// snaps the coordinates to special fractions, finds the Wyckoff site, refuses a refinable
// coordinate that symmetry fixes and raises a flag for what changed; the cell consumes and
// clears the flags, fills the equivalent positions and attaches the element record.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crystal/AtomInfo.h"
#include "crystal/AtomResultsSeam.h"
#include "crystal/IWyckoffServices.h"
#include "crystal/SymmetryClosure.h"
#include "crystal/XrayScattering.h"
#include "foundation/Constants.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Atoms {

class AtomBase final : public ObjectBase, public IAtomResults {
public:
    // Makes the atom and processes the record at once. An absent service is a programming
    // fault: Plinthos::DependencyInjection::ArgumentException naming "wyckoffServices".
    AtomBase(const Dovrakel::ObjectFields& record, std::shared_ptr<IWyckoffServices> wyckoffServices);

    // ---- state read by the cell, the structure factors and the phase ----
    std::optional<std::string> Label;       // none until a declaration gives one
    std::shared_ptr<AtomInfo> ElementInfo;  // the experiment's record of the element; shared
    std::vector<Dovrakel::Crystallography::Position> Positions;  // equivalent positions, filled by the cell
    std::optional<WyckoffList> WyckoffInfos;           // the sites of the cell's space group
    const WyckoffInfo* WyckoffSite = nullptr;          // the site of the last pre-calculation
    const WyckoffInfo* LastWyckoffSite = nullptr;      // the site before that
    // The site with the point of its orbit on which the atom lies and the coordinates it
    // fixes; meaningful while WyckoffSite is set.
    WyckoffMatch SiteMatch;
    double FPrime = 0.0;        // f' at the current radiation; 0 when not used
    double FDoublePrime = 0.0;  // f'' at the current radiation; 0 when not used
    double Occupation = 0.0;
    double Uiso = 0.0;          // square angstrom
    double PosX = 0.0, PosY = 0.0, PosZ = 0.0;  // snapped to special fractions
    double LastOccupation = std::numeric_limits<double>::lowest();
    double LastUiso = std::numeric_limits<double>::lowest();
    double LastPosX = std::numeric_limits<double>::lowest();
    double LastPosY = std::numeric_limits<double>::lowest();
    double LastPosZ = std::numeric_limits<double>::lowest();
    bool SiteChanged = false;        // the site, or the special status of a coordinate, changed
    bool PositionsChanged = false;   // x, y or z changed: the equivalent positions are stale
    bool ScatteringChanged = false;  // position, Oc, Uiso or species changed
    XrayScatteringInfo ScatteringRow;

    // No object class builds an anisotropic displacement child: every atom is isotropic, and
    // the six values stay NaN.
    const ObjectBase* Uanis() const { return Children.empty() ? nullptr : Children[0].get(); }
    double U11 = Plinthos::NaN, U22 = Plinthos::NaN, U33 = Plinthos::NaN, U12 = Plinthos::NaN, U13 = Plinthos::NaN,
           U23 = Plinthos::NaN;

    // The decimal parameters' nodes; x is parameter 1 after a label, else 0. Uiso exists only
    // in the forms that have it.
    Math::Nodes::Node* nX() const { return DecimalNode(0); }
    Math::Nodes::Node* nY() const { return DecimalNode(1); }
    Math::Nodes::Node* nZ() const { return DecimalNode(2); }
    Math::Nodes::Node* nOccupation() const { return DecimalNode(3); }
    Math::Nodes::Node* nUiso() const { return DecimalNode(4); }

    // The special position within SnapReach of the coordinates as evaluated, onto which the atom
    // is moved; none while the atom is not beside one, or before the cell hands its metric.
    std::optional<SpecialPositionSnap> Snap;
    // An atom closer than this to a special position of its site table is a typing of that
    // position (0.3333 for 1/3, 1e-8 for 0): it is moved onto it. Angstrom.
    static constexpr double SnapReach = 0.01;

    // The metric tensor of the cell (a_i . a_j, square angstrom), handed by the cell before each
    // pre-calculation; it measures how far the atom is from a special position. Without one the
    // atom is never moved.
    void SetMetric(const Eigen::Matrix3d& metric);

    // The coordinates the equivalent positions are built from: PosX, PosY, PosZ, except that a
    // coordinate the site fixes takes the site's exact value. A truncated third (0.3333) would
    // otherwise stay apart from its images and multiply the positions.
    std::array<double, 3> SymmetryCoordinates() const;

    // A row other than the present one (key, Z, charge, C, A and B compared) replaces it,
    // zeroes f' and f'' and raises ScatteringChanged.
    void SetScattering(const XrayScatteringInfo& row);
    // A new list replaces the present one and forgets the site (SiteChanged); an absent list
    // drops the list and keeps the site.
    void SetWyckoffInfos(const std::optional<WyckoffList>& sites);
    // Attaches the experiment's record of the element and takes f' and f'' from it when
    // anomalous scattering is used (else both 0). A clean record given while the attached one
    // is not clears the attached one. An absent record is a programming fault
    // (ArgumentException naming "atomInfo").
    void SetASF(const std::shared_ptr<AtomInfo>& atomInfo, bool anomalous);

    // The atom's mass in the cell (g/mol): weight x positions x occupancy.
    double TotalWeigth() const;
    double TotalWeigthEsd() const;

    void GetResults(Results::ResultsAtom& results, const Math::CarrierToCalcule* data) override;

    // ---- syntax: x y z Oc [Uiso], optionally after a label ----
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;
    std::int32_t TotalChildren() const override { return 1; }
    std::int32_t TerminalLevel() const override { return 5; }

    // Every run tells once more of the atoms it moves onto special positions.
    void AllwaysBeforeProcess() override;
    void AfterProcess() override;
    // Without an anisotropic child, the forms without Uiso are refused (1143).
    void VerifyCountChildren() override;
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    // An atom has no pattern of its own: a programming fault.
    void CalculeYc() override;

private:
    Math::Nodes::Node* DecimalNode(std::size_t index) const;
    bool IsStopped() const;
    // The site of (x, y, z) in the present list, with its orbit point; none without a list.
    void FindSite(double x, double y, double z);
    // Whether each coordinate is fixed: by the site, or without one by being special.
    std::array<bool, 3> FixedCoordinates(const std::array<double, 3>& position) const;

    // The special position the atom is moved onto, searched again when the coordinates as
    // evaluated, the site list or the metric's presence changed; a refinable coordinate is never
    // moved or fixed by it.
    void UpdateSnap(const std::array<double, 3>& evaluated, const std::array<Math::Nodes::Node*, 3>& nodes);
    // The terminal line that names the atom, the site it was moved onto and how far.
    void ReportSnap();

    std::shared_ptr<IWyckoffServices> wyckoffServices_;
    std::optional<Eigen::Matrix3d> metric_;
    std::array<double, 3> lastEvaluated_{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::lowest()};
    std::array<bool, 3> snapKeep_{};           // the coordinates the snap leaves as evaluated
    bool snapStale_ = true;
    const WyckoffInfo* reportedSnap_ = nullptr;  // the site last told of in this run
};

}  // namespace Dovrakel::Objects::Atoms
