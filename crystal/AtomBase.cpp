/*
 * Turns one atom line into the evaluated state that a unit cell computes with: coordinates, site,
 * occupancy, displacement and dispersion. PreCalcule is the centre: it evaluates the nodes, moves
 * the atom onto a nearby special position, looks up its site and compares the outcome with the
 * values of the last pass to raise the change flags. The site list and the metric count for a pass
 * only if they are set before it. The flags are raised here but not cleared, and the equivalent
 * positions are filled from outside, so masses and results are meaningful only after that.
 */
#include "crystal/AtomBase.h"

#include <algorithm>
#include <string>

#include "crystal/AtomMethods.h"
#include "crystal/AtomicWeight.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/NumberFormat.h"
#include "language/results/GetterResultsObjects.h"
#include "language/IPools.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyString.h"

namespace Dovrakel::Objects::Atoms {

namespace {

using PT = PropertyType;

Plinthos::DependencyInjection::ArgumentException NullArgument(const std::string& name)
{
    return {"Value cannot be null. (Parameter '" + name + "')", name};
}

// A coordinate differs from its last value; NaN always differs.
bool Differs(double value, double last) { return !(value == last); }

}  // namespace

// The service is checked before anything uses it, and the pools are attached before Process,
// because the checks on the record report their errors through them.
AtomBase::AtomBase(const Dovrakel::ObjectFields& record, std::shared_ptr<IWyckoffServices> wyckoffServices)
    : wyckoffServices_(std::move(wyckoffServices))
{
    if (!wyckoffServices_) throw NullArgument("wyckoffServices");
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
}

// The rows here, in ParameterMin and in ParameterMax run in parallel: row i of the bounds belongs
// to signature i. A new form needs a row at the same place in all three.
const SignatureTable* AtomBase::ParametersType() const
{
    static const SignatureTable table{
        Signature{{PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal}},
        Signature{{PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal}},
        Signature{{PT::String, PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal}},
        Signature{{PT::String, PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal, PT::Decimal}},
    };
    return &table;
}

// The second number of an entry is the parameter index, which counts the label: occupancy is 3
// without a label and 4 with one, Uiso 4 or 5. Occupancy may not go below 0, while Uiso may go
// down to -0.3.
const ParameterTable<BoundEntry>* AtomBase::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 3, true}},
        std::vector<BoundEntry>{{0.0, 3, true}, {-0.3, 4, true}},
        std::vector<BoundEntry>{{0.0, 4, true}},
        std::vector<BoundEntry>{{0.0, 4, true}, {-0.3, 5, true}},
    };
    return &table;
}

// Only Uiso has an upper bound, so the two forms without it have no entries; occupancy is not
// limited from above.
const ParameterTable<BoundEntry>* AtomBase::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{
        std::nullopt,
        std::vector<BoundEntry>{{2.5, 4, true}},
        std::nullopt,
        std::vector<BoundEntry>{{2.5, 5, true}},
    };
    return &table;
}

// A text as first parameter is taken as the label and shifts the decimals by one, so Uiso (index
// 4) is parameter 5 after a label. Null means an empty list or a parameter that is not decimal. On
// a form without Uiso, index 4 lies past the end and is left to at(), so nUiso must not be used
// there.
Math::Nodes::Node* AtomBase::DecimalNode(std::size_t index) const
{
    if (!Parameters || Parameters->empty()) return nullptr;
    const bool labelled = dynamic_cast<const PropertyString*>(Parameters->front().get()) != nullptr;
    const auto& parameter = Parameters->at(index + (labelled ? 1 : 0));
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(parameter.get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

// The signatures allow one text at most, so the loop finds the label or nothing. Without a text
// the present Label stays.
void AtomBase::AfterProcess()
{
    if (!Parameters) return;
    for (const auto& parameter : *Parameters) {
        const auto* text = dynamic_cast<const PropertyString*>(parameter.get());
        if (text == nullptr || text->IsNull()) continue;
        if (Label != text->Value) Label = text->Value;
    }
}

// Only decimals are counted, so a label does not matter: 4 decimals without a child give 1143, 5
// decimals with a child give 1144, and the other two combinations pass.
void AtomBase::VerifyCountChildren()
{
    if (pools() != nullptr && pools()->get_IsCancel()) return;
    ObjectBase::VerifyCountChildren();
    std::int32_t decimals = 0;
    if (Parameters) {
        for (const auto& parameter : *Parameters)
            if (dynamic_cast<const PropertyDecimal*>(parameter.get()) != nullptr) ++decimals;
    }
    const bool anisotropic = Uanis() != nullptr;
    if (decimals < 5 && !anisotropic) {
        pools()->ErrorsWrite(Line(), 1143, ObjectClass(),
                             "The Uanis object must be assigned when the atom object only have 4 decimal parameter");
    } else if (decimals == 5 && anisotropic) {
        pools()->ErrorsWrite(Line(), 1144, ObjectClass(),
                             "The Uanis object only can be assigned when the atom object have 4 decimal parameter");
    }
}

// An equal row returns early and so keeps f' and f''. After a change they stay 0 until SetASF is
// called again.
void AtomBase::SetScattering(const XrayScatteringInfo& row)
{
    if (row == ScatteringRow) return;
    ScatteringRow = row;
    FPrime = 0.0;
    FDoublePrime = 0.0;
    ScatteringChanged = true;
}

void AtomBase::SetWyckoffInfos(const std::optional<WyckoffList>& sites)
{
    if (!sites) {
        WyckoffInfos.reset();
        snapStale_ = true;
        return;
    }
    // Lists are compared by address and length, not by content: an equal list stored elsewhere
    // counts as new.
    if (WyckoffInfos && WyckoffInfos->data() == sites->data() && WyckoffInfos->size() == sites->size()) return;
    WyckoffInfos = sites;
    // The site points into the old list, so it must not outlive it. Being null, it also makes the
    // next PreCalcule search again even if the atom has not moved.
    WyckoffSite = nullptr;
    SiteChanged = true;
    snapStale_ = true;
}

// Only the first metric asks for a new search. A later one is stored, but the present snap keeps
// its shift until the coordinates or the site list change.
void AtomBase::SetMetric(const Eigen::Matrix3d& metric)
{
    if (!metric_) snapStale_ = true;
    metric_ = metric;
}

void AtomBase::AllwaysBeforeProcess() { reportedSnap_ = nullptr; }

void AtomBase::UpdateSnap(const std::array<double, 3>& evaluated, const std::array<Math::Nodes::Node*, 3>& nodes)
{
    // Clearing first means that each early return below leaves the atom unmoved.
    Snap.reset();
    if (!metric_ || !WyckoffInfos) return;
    const std::array<bool, 3> keep = {nodes[0]->get_IsFit(), nodes[1]->get_IsFit(), nodes[2]->get_IsFit()};
    std::optional<SpecialPositionSnap> snap =
        wyckoffServices_->NearestSpecialPosition(WyckoffInfos, evaluated, *metric_, SnapReach, keep);
    if (!snap) return;
    // A position that already lies on a site at least as symmetric (within the tolerances of its
    // written decimals) stays as it is.
    const auto exact = wyckoffServices_->FindWyckoffSite(WyckoffInfos, evaluated[0], evaluated[1], evaluated[2]);
    // A lower multiplicity means a more symmetric site: an atom on a site of 8 moves to one of 4,
    // while one already on a site of 4 stays.
    if (exact && exact->Site != nullptr && exact->Site->Multiplicity <= snap->Site->Multiplicity) return;
    Snap = snap;
    snapKeep_ = keep;
}

// Has to run after FindSite, so that the line names the site on which the atom really landed. The
// remembered site keeps the message from repeating at each pre-calculation; another site is told
// of again.
void AtomBase::ReportSnap()
{
    if (!Snap || pools() == nullptr) return;
    const WyckoffInfo* site = WyckoffSite != nullptr ? WyckoffSite : Snap->Site;
    if (site == reportedSnap_) return;
    reportedSnap_ = site;
    const std::string name = Label && !Label->empty() ? "\"" + *Label + "\"" : std::string(ScatteringRow.Key);
    // Multiplicity 4 and letter c give "4c".
    std::string position = std::to_string(site->Multiplicity);
    position.push_back(static_cast<char>(site->Letter));
    pools()->TerminalWrite(2, "Atom " + name + " (line " + std::to_string(Line()) + ") moved by " +
                                  Plinthos::Numbers::Format(Snap->Distance, "G2") + " Å onto Wyckoff position " +
                                  position);
}

bool AtomBase::IsStopped() const
{
    return pools() != nullptr && (pools()->get_IsCancel() || pools()->get_isCancelOptimiation());
}

// Without a match SiteMatch is emptied too, so the fixed coordinates of an earlier site cannot
// linger beside a null WyckoffSite.
void AtomBase::FindSite(double x, double y, double z)
{
    const auto match = WyckoffInfos ? wyckoffServices_->FindWyckoffSite(WyckoffInfos, x, y, z) : std::nullopt;
    SiteMatch = match.value_or(WyckoffMatch{});
    WyckoffSite = SiteMatch.Site;
}

std::array<bool, 3> AtomBase::FixedCoordinates(const std::array<double, 3>& position) const
{
    if (WyckoffSite != nullptr) return SiteMatch.Fixed;
    return {AtomMethods::IsSpecialPosition(position[0]), AtomMethods::IsSpecialPosition(position[1]),
            AtomMethods::IsSpecialPosition(position[2])};
}

// The steps depend on their order: evaluate, snap, find the site, refuse fixed refinable
// coordinates, compare, and only then store the Last values. A stop on the way leaves LastPosX to
// LastUiso as they were, so the next pass still sees the move.
void AtomBase::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection*)
{
    if (IsStopped()) return;
    ObjectBase::PreCalcule(data, nullptr);
    if (IsStopped()) return;
    for (const auto& child : Children) {
        if (!child) continue;
        if (IsStopped()) return;
        child->PreCalcule(data, nullptr);
    }
    if (IsStopped()) return;

    const std::array<Math::Nodes::Node*, 3> nodes = {nX(), nY(), nZ()};
    std::array<double, 3> evaluated{};
    for (std::size_t i = 0; i < 3; ++i)
        evaluated[i] = AtomMethods::RoundSpecialPosition(nodes[i]->GetValue(data, nullptr, nullptr));
    // The search is repeated only when its input changed. The comparison uses the coordinates
    // before the shift, since the shifted ones depend on the result of the search.
    if (snapStale_ || Differs(evaluated[0], lastEvaluated_[0]) || Differs(evaluated[1], lastEvaluated_[1]) ||
        Differs(evaluated[2], lastEvaluated_[2])) {
        UpdateSnap(evaluated, nodes);
        lastEvaluated_ = evaluated;
        snapStale_ = false;
    }
    std::array<double, 3> position = evaluated;
    // With x evaluated as 0.0005 and a shift of -0.0005, PosX becomes 0; if x is refinable it
    // stays 0.0005.
    if (Snap)
        for (std::size_t i = 0; i < 3; ++i)
            if (!snapKeep_[i]) position[i] += Snap->Shift[i];
    PosX = position[0];
    PosY = position[1];
    PosZ = position[2];
    const std::array<double, 3> last = {LastPosX, LastPosY, LastPosZ};

    // Compared after the shift: a change from 0.0005 to 0.0004 that both times ends on 0 is no
    // move and raises nothing.
    const bool moved = Differs(PosX, LastPosX) || Differs(PosY, LastPosY) || Differs(PosZ, LastPosZ);
    if (moved) {
        PositionsChanged = true;
        ScatteringChanged = true;
        // Must precede FindSite, which overwrites WyckoffSite.
        LastWyckoffSite = WyckoffSite;
        FindSite(PosX, PosY, PosZ);
    }
    // A position without a site is searched again at every pre-calculation.
    if (WyckoffSite == nullptr && WyckoffInfos) {
        // With the last site cleared, any site found now counts as a change in the comparison
        // further down.
        LastWyckoffSite = nullptr;
        FindSite(PosX, PosY, PosZ);
    }
    ReportSnap();

    const std::array<bool, 3> fixed = FixedCoordinates(position);
    static constexpr std::array<const char*, 3> names = {"x", "y", "z"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each offending coordinate is reported separately, so one atom can give up to three
        // errors.
        if (!fixed[i] || !nodes[i]->get_IsFit()) continue;
        pools()->AddErrorNode(4, Line(), 2250, ObjectClass(),
                              std::string("Special atom position (") + names[i] + " = " +
                                  Plinthos::Numbers::Format(position[i], "G4") + ") can not be refinable",
                              nodes[i]);
    }
    if (IsStopped()) return;

    // Sites are entries of one list, so comparing pointers is enough. Without a site, a moved
    // coordinate counts only if it is special now or was before: leaving a special 0.25 for a
    // general 0.26 raises the flag, going on to a general 0.27 does not.
    if (WyckoffSite != LastWyckoffSite) {
        SiteChanged = true;
    } else if (WyckoffSite == nullptr) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (Differs(position[i], last[i]) && (fixed[i] || AtomMethods::IsSpecialPosition(last[i]))) {
                SiteChanged = true;
                break;
            }
        }
    }
    LastPosX = PosX;
    LastPosY = PosY;
    LastPosZ = PosZ;
    LastWyckoffSite = WyckoffSite;

    Occupation = nOccupation()->GetValue(data, nullptr, nullptr);
    Uiso = nUiso()->GetValue(data, nullptr, nullptr);
    // The flag is only ever raised here; one left from the move or from a new species must
    // survive.
    if (!ScatteringChanged && (Differs(Occupation, LastOccupation) || Differs(Uiso, LastUiso)))
        ScatteringChanged = true;
    LastOccupation = Occupation;
    LastUiso = Uiso;
}

std::array<double, 3> AtomBase::SymmetryCoordinates() const
{
    if (WyckoffSite == nullptr) return {PosX, PosY, PosZ};
    return SiteMatch.Coordinates(PosX, PosY, PosZ);
}

void AtomBase::SetASF(const std::shared_ptr<AtomInfo>& atomInfo, bool anomalous)
{
    if (!atomInfo) throw NullArgument("atomInfo");
    if (ElementInfo != atomInfo) {
        // The record is shared, so clearing it shows in every atom attached to it. The attached
        // record then stays in place of the one given.
        if (atomInfo->get_IsClean() && ElementInfo && !ElementInfo->get_IsClean())
            ElementInfo->ClearAllData();
        else
            ElementInfo = atomInfo;
    }
    // Read after the exchange above, so the values come from the record now attached. A change of
    // f' or f'' does not raise ScatteringChanged.
    if (anomalous && ElementInfo->Scattering && ElementInfo->Scattering->Values) {
        FPrime = ElementInfo->Scattering->Values->X;
        FDoublePrime = ElementInfo->Scattering->Values->Y;
    } else {
        FPrime = 0.0;
        FDoublePrime = 0.0;
    }
}

// The weight of the attached record is preferred; if it is absent or 0, the table is read at Z -
// 1, so oxygen (Z = 8) is entry 7. Four positions at occupancy 0.5 count as two atoms, and no
// positions give 0.
double AtomBase::TotalWeigth() const
{
    const double n = static_cast<double>(Positions.size());
    double w = 0.0;
    if (ElementInfo && ElementInfo->Z != 0 && ElementInfo->Weight != 0.0)
        w = ElementInfo->Weight;
    else
        w = AtomicWeight::AtomicWeightInfos().at(static_cast<std::size_t>(ScatteringRow.Z - 1)).Weight;
    return w * n * Occupation;
}

// Scales the uncertainty of the tabulated weight like the mass itself and takes the occupancy as
// exact. An element without a known uncertainty (NaN) contributes 0.
double AtomBase::TotalWeigthEsd() const
{
    if (!ElementInfo || ElementInfo->Z <= 0) return 0.0;
    const float u =
        AtomicWeight::AtomicWeightInfos().at(static_cast<std::size_t>(ElementInfo->Z - 1)).WeightUncertainty;
    if (std::isnan(u)) return 0.0;
    // This product is formed in single precision; widening earlier would change the last digits.
    const float perCell = u * static_cast<float>(Positions.size());
    return static_cast<double>(perCell) * Occupation;
}

void AtomBase::GetResults(Results::ResultsAtom& results, const Math::CarrierToCalcule* data)
{
    using Results::GetterResultsObjects;
    const Results::ResultsCarriers carriers{data, nullptr, nullptr};
    results.Label = Label.value_or(std::string());
    results.Type = std::string(ScatteringRow.Key);
    // The coordinates come from the nodes, not from PosX, PosY and PosZ, so a shift onto a special
    // position does not show in them.
    results.X = GetterResultsObjects::GetNumberESD(nX(), "G6", carriers);
    results.Y = GetterResultsObjects::GetNumberESD(nY(), "G6", carriers);
    results.Z = GetterResultsObjects::GetNumberESD(nZ(), "G6", carriers);
    results.Uiso = GetterResultsObjects::GetNumberESD(nUiso(), "G6", carriers);
    results.Occupation = GetterResultsObjects::GetNumberESD(nOccupation(), "G6", carriers);

    // If the record has nodes for f' and f'', these are reported through them; otherwise the plain
    // numbers of the atom are given without an uncertainty.
    if (ElementInfo && ElementInfo->Scattering && ElementInfo->Scattering->X != nullptr) {
        results.FPrime = GetterResultsObjects::GetNumberESD(ElementInfo->Scattering->X, "G6", carriers);
        results.FDoublePrime = GetterResultsObjects::GetNumberESD(ElementInfo->Scattering->Y, "G6", carriers);
    } else {
        const auto plain = [](double value) {
            Plinthos::Numbers::NumberESD number;
            number.Format = "G6";
            number.Value = value;
            number.HasValue = true;
            return number;
        };
        results.FPrime = plain(FPrime);
        results.FDoublePrime = plain(FDoublePrime);
    }

    // Counts the positions actually filled, not the multiplicity in the site table.
    results.Multiplicity = static_cast<std::int32_t>(Positions.size());
    const WyckoffInfo* site =
        WyckoffSite != nullptr ? WyckoffSite
        : WyckoffInfos         ? wyckoffServices_->GetWyckoffInfo(WyckoffInfos, PosX, PosY, PosZ)
                               : nullptr;
    results.Wyckoff = site != nullptr ? static_cast<char>(site->Letter) : '\0';
    results.Symmetry = site != nullptr ? std::string(site->SiteSymmetry) : std::string();
    results.Positions.clear();
    for (const Crystallography::Position& p : Positions) results.Positions.push_back({p[0], p[1], p[2]});
}

void AtomBase::CalculeYc() { throw NotImplementedException("AtomBase::CalculeYc"); }

}  // namespace Dovrakel::Objects::Atoms
