// A phase's share of the results: its record with the rows of its
// reflections, the uncertainties only the phase can give a reflection (d and
// F² need the cell, the orientation factor needs every model), the relative
// intensities, the surfaces of its models and terms, and its chart ticks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "crystal/Cell.h"
#include "crystal/CellMethods.h"
#include "crystal/LatticeBase.h"
#include "crystal/ReflectionHKL.h"
#include "diffraction/Phase.h"
#include "foundation/Constants.h"
#include "foundation/ProgressLine.h"
#include "language/CarrierExperimental.h"
#include "language/nodes/Node.h"
#include "language/results/GetterResultsObjects.h"
#include "language/results/ResultsPhase.h"
#include "profiles/ProfileBase.h"
#include "profiles/Split.h"
#include "profiles/VoigtianMStructBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Plinthos::Numbers::NumberESD;
using Results::GetterResultsObjects;

using Plinthos::NaN;
// Threshold on the intensity: rows are given only to reflections that reach it, and both
// reflection loops in GetResults test against it.
constexpr double Tiny = 1e-12;

// An uncertainty the phase computes for a row; the reflection writes the value.
void SetEsd(NumberESD& field, double esd, const char* format = nullptr)
{
    // Rows are reused between collections, so the text of an earlier one is dropped here. The
    // Value member is left alone, and the format changes only when one is passed.
    field.HasValue = true;
    field.Text.reset();
    field.ESD = esd;
    if (format != nullptr) field.Format = format;
}

// d to 12 decimal places, ties to even, so that spacings equal but for rounding sort by h and k.
double RoundedD(double d) { return std::nearbyint(d * 1e12) / 1e12; }

// Returns the row at the index, growing the list when it is too short. An existing row comes back
// with its old content, which callers overwrite field by field. A later call may resize the list,
// so code that needs a row again keeps its index, not a reference.
Results::ResultsReflection& Row(std::vector<Results::ResultsReflection>& rows, std::size_t index)
{
    if (rows.size() <= index) rows.resize(index + 1);
    return rows[index];
}

}  // namespace

// Fills the record in a fixed order: node uncertainties first, because the scale reads them, then
// general properties, cell, profiles, orientation models and surfaces, then user reflections, cell
// reflections and finally the relative intensities, which need every row. Cancellation is polled
// between the steps; a cancelled call returns at once and leaves the record partly filled, without
// trimming old rows.
void Phase::GetResults(Results::ResultsPhase& record, const AllCarriers::CarrierExperimental& experimental)
{
    if (IsCancelled()) return;
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    const Results::ResultsCarriers carriers{data, nullptr, nullptr};
    CalculeAllESDNode(data, nullptr, nullptr);

    // The surfaces are appended by ResultPO3DImage further down, so a record used twice would list
    // them twice without this.
    record.Images3D.clear();
    record.Label = get_Label().value_or(std::string());
    GetterResultsObjects::GetProperties(*this, record, carriers);

    if (IsCancelled()) return;
    // Stays 0 when the scale has no node, and is passed in that form to each reflection's
    // GetResults.
    double scaleEsd = 0.0;
    // The scale's node is Properties[0]; CalculeAllESDNode above has set its uncertainty.
    if (const Math::Nodes::Node* node = get_nScale()) {
        scaleEsd = node->get_ESD();
        record.Scale = NumberESD::Plain(scale, scaleEsd);
    }

    if (IsCancelled()) return;
    if (cell) {
        // The cell's record is created on the first collection only and then filled again in
        // place.
        if (!record.Cell) {
            record.Cell = std::make_shared<Results::ResultsCell>();
            record.Cell->set_Name(std::string());
            record.Cell->Atoms.emplace();
        }
        cell->GetResults(*record.Cell, data);
    }

    if (IsCancelled()) return;
    if (profiles) {
        GetterResultsObjects::GetPropertyList(*profiles, &record.Profiles, carriers);
        // Bounded by both lists, since the record's list is indexed with the position of the
        // phase's profile. Null profiles and profiles without a split are skipped.
        for (std::size_t k = 0; k < profiles->size() && k < record.Profiles.size(); ++k) {
            Profiles::Split* split = (*profiles)[k] ? (*profiles)[k]->get_Split() : nullptr;
            if (split == nullptr) continue;
            std::vector<Results::ResultsObjectsGeneral>& children = record.Profiles[k].Children;
            // The split is written into the first child. One is added only when there is none, so
            // repeated collections do not pile up children.
            if (children.empty()) {
                children.emplace_back();
                children.front().set_Name(std::string());
            }
            GetterResultsObjects::GetResults(*split, children.front(), carriers);
        }
    }
    if (preferredOrientations)
        GetterResultsObjects::GetPropertyList(*preferredOrientations, &record.PreferredOrientations, carriers);
    ResultPO3DImage(experimental, record);

    // Built once here and shared by both reflection loops, instead of once for each reflection.
    const ReflectionXI::ResultGrids grids(experimental);
    // A phase without a label is named by its position counted from 1: an index of 0 gives "1",
    // while a label is put in quotes.
    const std::string name = record.Label.empty() ? std::to_string(record.Indexes[1] + 1) : "\"" + record.Label + "\"";
    Plinthos::ProgressLine progress("Collecting the results of phase " + name,
                                    [this](const std::string& line) { pools()->TerminalProgress(1, line); });
    // A row for each reflection at most, in room taken once: grown row by row,
    // the rows of a large list would be moved and held twice at each doubling.
    record.Reflections.reserve(static_cast<std::size_t>(refUser ? refUser->Count() : 0) +
                               (refCell ? static_cast<std::size_t>(refCell->size()) : 0));
    // User reflections: a row per reflection with an intensity, in their order.
    const std::int32_t experimentIndex = record.Indexes[0];
    const std::int32_t phaseIndex = record.Indexes[1];
    // Counts the user rows written so far, not the entries visited. If the first user reflection
    // is skipped, the second takes row 0 and Index 1. Its final value is also the row where the
    // cell's reflections begin.
    std::size_t u = 0;
    const int users = refUser ? refUser->Count() : 0;
    if (users > 0) progress.Doing("user reflections", static_cast<std::size_t>(users));
    for (int i = 0; i < users; ++i) {
        progress.Done(static_cast<std::size_t>(i));
        if (IsCancelled()) return;
        const std::shared_ptr<ReflectionXI> entry = refUser->Get(i);
        // Written as a negated comparison so that a NaN intensity is skipped too.
        if (!entry || !(entry->GetI() > Tiny)) continue;
        Results::ResultsReflection& row = Row(record.Reflections, u);
        entry->GetResults(row, experimental, carrierPhase.get(), scale, scaleEsd, &grids);
        row.Index = static_cast<std::int32_t>(u + 1);
        // The third number tells user rows (1) from cell rows (0), and the fourth is the row
        // position here but the map key for cell rows. The fifth is carried over from the row
        // itself.
        row.Ids = {experimentIndex, phaseIndex, 1, static_cast<std::int32_t>(u), row.Ids[4]};
        ++u;
    }

    // The cell's reflections, from the largest d down.
    std::size_t c = 0;
    if (refCell) {
        std::vector<std::pair<std::int64_t, ReflectionXI*>> entries;
        for (const auto& [key, reflection] : *refCell)
            if (reflection) entries.emplace_back(key, reflection.get());
        // Sort key of d, h and k; a reflection without indices counts as 0 0 0. Rounding d first
        // matters: 2.0000000000001 and 2 both become 2, so h and k decide instead of the noise.
        const auto order = [](const std::pair<std::int64_t, ReflectionXI*>& e) {
            const auto hkl = e.second->HKL().value_or(ReflectionXI::HKLTriple{0, 0, 0});
            return std::make_tuple(RoundedD(e.second->get_D()), hkl[0], hkl[1]);
        };
        std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            const auto ka = order(a), kb = order(b);
            // Larger tuples come first, so in a cubic cell [5 1 1] precedes [3 3 3], which has the
            // same d. The key of the map settles full ties and makes the order repeatable.
            if (ka != kb) return ka > kb;
            return a.first < b.first;
        });
        const Crystallography::LatticeBase* lattice = cell ? cell->Lattice.get() : nullptr;
        // The reported reflections with their rows and the uncertainty of d. The uncertainty
        // of F² shifts every refined atom parameter once for all of them, not once per row.
        struct Reported {
            ReflectionXI* reflection;
            std::size_t row;
        };
        std::vector<Reported> reported;
        std::vector<Crystallography::F2EsdRequest> requests;
        progress.Doing("uncertainties of d", entries.size(), "reflections");
        for (const auto& entry : entries) {
            // The position is the distance from the start of the vector, which works because the
            // loop takes its entries by reference.
            progress.Done(static_cast<std::size_t>(&entry - entries.data()));
            const auto& [key, reflection] = entry;
            if (IsCancelled()) return;
            if (reflection->Peaks().empty() || reflection->GetI() < Tiny) continue;
            // Cell rows follow the user rows without gaps, whatever is skipped above: with two
            // user rows, the first reported reflection gets row 2 and Index 3.
            const std::size_t r = u + reported.size();
            Results::ResultsReflection& row = Row(record.Reflections, r);
            row.Index = static_cast<std::int32_t>(r + 1);
            row.Ids = {experimentIndex, phaseIndex, 0, static_cast<std::int32_t>(key), row.Ids[4]};
            const auto hkl = reflection->HKL().value_or(ReflectionXI::HKLTriple{0, 0, 0});
            const double d = reflection->get_D();
            const double dEsd = lattice != nullptr ? cell->Lattice->CalculeDEsd(hkl, d, data) : 0.0;
            SetEsd(row.D, dEsd);
            reported.push_back({reflection, r});
            // With a lattice, one request is pushed for each reported reflection, so both vectors
            // share their indices. The loop that stores the F² uncertainties relies on it; a skip
            // added between the two pushes would shift them against each other.
            if (lattice != nullptr) {
                const auto& generated = reflection->get_ReflectionHKL();
                // A reflection that was not generated from the cell has no F² to take and enters
                // with 1.
                requests.push_back({hkl, d, dEsd, generated ? generated->F2 : 1.0});
            }
        }
        if (IsCancelled()) return;
        if (lattice != nullptr) {
            progress.Doing("uncertainties of F² of " + std::to_string(requests.size()) + " reflections");
            const std::vector<double> f2Esd = Crystallography::CellMethods::calculeF2Esd(
                data, requests, cell->Atoms ? &*cell->Atoms : nullptr, cell->Centro(), cell->UseAnomalous,
                lattice->AStar, lattice->BStar, lattice->CStar, cell->OperatorsOrNull());
            // Result k belongs to reported entry k, and the stored row index leads to its place
            // after the user rows.
            for (std::size_t k = 0; k < reported.size(); ++k)
                SetEsd(record.Reflections[reported[k].row].F2, f2Esd[k]);
        }
        progress.Doing("reflections", reported.size());
        for (const Reported& entry : reported) {
            progress.Done(static_cast<std::size_t>(&entry - reported.data()));
            if (IsCancelled()) return;
            Results::ResultsReflection& row = record.Reflections[entry.row];
            // CalculePOEsd shifts the refined parameters and pre-calculates every model again.
            // When it runs to its end it leaves the models at their unshifted values, which is the
            // state in which the reflection's own results are then collected.
            SetEsd(row.POrientation,
                   CalculePOEsd(preferredOrientations, data, carrierPhase.get(), &entry.reflection->get_Carrier()),
                   "F4");
            entry.reflection->GetResults(row, experimental, carrierPhase.get(), scale, scaleEsd, &grids);
        }
        c = reported.size();
    }
    // Rows of an earlier collection beyond the reported ones go.
    if (record.Reflections.size() > u + c) record.Reflections.resize(u + c);

    if (!record.Reflections.empty()) {
        double largest = NaN;
        // Finds the largest intensity over user and cell rows together, ignoring NaN. If every row
        // is NaN it stays NaN, and so do the relative values.
        for (const auto& row : record.Reflections)
            if (!std::isnan(row.I.Value) && (std::isnan(largest) || row.I.Value > largest)) largest = row.I.Value;
        // Value and uncertainty are scaled by the same factor: 50 with an uncertainty of 2 against
        // a largest of 200 gives 25 and 1. The uncertainty of the largest intensity itself does
        // not enter.
        for (auto& row : record.Reflections)
            row.IRelative = NumberESD::Plain(row.I.Value * 100.0 / largest, row.I.ESD * 100.0 / largest);
    }

    const double attenuation = CalculeXRAbsorption();
    // An attenuation of 0 or NaN leaves a default field instead of a number; otherwise the value
    // goes out with NaN as its uncertainty.
    record.MassAttenuationCoefficient =
        attenuation == 0.0 || std::isnan(attenuation) ? NumberESD{} : NumberESD::Plain(attenuation, NaN, "F2");
}

// Builds the tick positions and their indices as two parallel vectors, ordered by peak position.
// It changes nothing in the phase.
Phase::Ticks Phase::GetReflecitonsData() const
{
    Ticks ticks;
    if (!refCell) return ticks;
    std::vector<std::pair<std::int64_t, const ReflectionXI*>> entries;
    for (const auto& [key, reflection] : *refCell)
        if (reflection) entries.emplace_back(key, reflection.get());
    // Both vectors get the size of the whole map, null entries included. Reflections without
    // indices are passed over below while c advances only on a write, so filled ticks are
    // contiguous and any remaining places at the end keep their default value.
    const std::size_t n = refCell->size();
    ticks.Positions.resize(n);
    ticks.HKLs.resize(n);
    // NaN first, then by 2θ; equal positions by key.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const double xa = a.second->GetxPeak(), xb = b.second->GetxPeak();
        // NaN compares false with every number, which would break the strict ordering std::sort
        // requires, so it is handled before the values. Positions 30, NaN and 25 come out as NaN,
        // 25, 30.
        if (std::isnan(xa) != std::isnan(xb)) return std::isnan(xa);
        if (!std::isnan(xa) && xa != xb) return xa < xb;
        return a.first < b.first;
    });
    std::size_t c = 0;
    for (const auto& [key, reflection] : entries) {
        const auto hkl = reflection->HKL();
        if (!hkl) continue;
        ticks.Positions[c] = std::array<double, 2>{reflection->GetxPeak(), 0.0};
        ticks.HKLs[c] = *hkl;
        ++c;
    }
    return ticks;
}

void Phase::ResultPO3DImage(const AllCarriers::CarrierExperimental& experimental,
                            Results::ResultsPhase& record) const
{
    // Both metric tensors are needed by every surface, so without them none is added, not even for
    // the experimental's terms.
    if (!carrierPhase || !carrierPhase->G || !carrierPhase->GStar) return;
    const CarrierPhase& p = *carrierPhase;
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    for (Results::Results3DData& surface :
         POSurfaces(preferredOrientations, data, *p.G, *p.GStar, p.LatticeIndex, p.LatticeSetting, p.LaueIndex))
        record.Images3D.push_back(std::move(surface));

    // The size and strain terms of the phase, then those of the experimental,
    // which every phase's peaks receive.
    const auto add = [&](const Profiles::ProfileList* terms) {
        if (terms == nullptr) return;
        for (const auto& term : *terms) {
            std::vector<Results::Results3DData> surfaces;
            // Terms that cannot draw a surface fail the cast and add nothing; a null term does the
            // same.
            if (auto* image = dynamic_cast<Profiles::I3DImage*>(term.get()))
                surfaces = image->GetResults3DData(data, *p.G, *p.GStar, p.LatticeIndex, p.LatticeSetting, p.LaueIndex);
            for (Results::Results3DData& surface : surfaces) record.Images3D.push_back(std::move(surface));
        }
    };
    add(profiles.get());
    add(experimental.Profiles.get());
}

}  // namespace Dovrakel::Objects::Diffraction
