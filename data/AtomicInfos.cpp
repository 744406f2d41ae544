// ExperimentalBase: the element table of a pattern. Every element of the
// phases' atoms gets one record, kept for the life of the pattern, holding
// its atomic weight and its f′, f″ and absorption at the energy of the main
// radiation line: from a SCATTERINGFACTOR child of the element when there is
// one, else from the element data files (which stop at 30 keV).

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/AtomInfo.h"
#include "crystal/AtomicWeight.h"
#include "data/ExperimentalBase.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

namespace {

struct QueuedElement {
    std::string Symbol;
    std::int16_t Z = 0;
};

// The element symbol of a species key: charge and digits dropped from its
// end, and the ISO marks removed ("Fe3+" → "Fe", "O2-" → "O", "CuISO" → "Cu").
std::string ElementSymbol(std::string key)
{
    while (!key.empty()) {
        const char last = key.back();
        if (!((last >= '0' && last <= '9') || last == '+' || last == '-')) break;
        key.pop_back();
    }
    for (std::size_t at = key.find("ISO"); at != std::string::npos; at = key.find("ISO", at)) key.erase(at, 3);
    // The cell's keys are the table's upper-case ones: the symbol is written as elements are (FE3+ → Fe).
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(key[i]))
                                          : std::tolower(static_cast<unsigned char>(key[i])));
    return key;
}

double TableWeight(std::int16_t z)
{
    const auto& rows = Atoms::AtomicWeight::AtomicWeightInfos();
    if (z < 1 || static_cast<std::size_t>(z) > rows.size()) return 0.0;
    return static_cast<double>(rows[static_cast<std::size_t>(z) - 1].Weight);
}

}  // namespace

void ExperimentalBase::BindScatteringFactor(Atoms::AtomInfo& record, Diffraction::ScatteringFactor& factor)
{
    if (!record.Scattering) record.Scattering.emplace();
    Math::PointNode& pair = *record.Scattering;
    const auto bind = [](Math::Nodes::Node*& held, Math::Nodes::Node* node) {
        if (held == node) return;
        held = node;
        if (node != nullptr) node->ProcessDependence();
    };
    bind(pair.X, factor.get_Fn1());
    bind(pair.Y, factor.get_Fn2());
    if (!pair.Values) pair.Values.emplace();
    if (pair.X != nullptr) {
        const double value = pair.X->GetValue(&carrier.CarrierToCalcule, nullptr, nullptr);
        record.PreviousValues.X = pair.Values->X;
        pair.Values->X = value;
    }
    if (pair.Y != nullptr) {
        const double value = pair.Y->GetValue(&carrier.CarrierToCalcule, nullptr, nullptr);
        record.PreviousValues.Y = pair.Values->Y;
        pair.Values->Y = value;
    }
}

void ExperimentalBase::CalculeAtomicInfos()
{
    std::vector<QueuedElement> queued;
    for (const auto& phase : phases) {
        if (!phase) continue;
        const auto atoms = phase->GetAtoms();
        if (!atoms) continue;
        for (const auto& [key, z] : *atoms) {
            if (key.empty() || z == 0) continue;
            std::string symbol = ElementSymbol(key);
            if (!symbol.empty()) queued.push_back({std::move(symbol), z});
        }
    }
    // Phases of user peaks alone need no element data, and no radiation.
    if (queued.empty()) return;
    if (carrier.Radiations.empty()) {
        pools()->ErrorsWrite(Line(), 1143, ObjectClass(),
                             "A radiation object must be assigned to utilize diffraction by atoms");
        return;
    }

    for (const QueuedElement& element : queued) {
        if (carrier.AtomInfos.ContainsKey(element.Z)) continue;
        auto record = std::make_shared<Atoms::AtomInfo>(element.Z, element.Symbol);
        // Cell masses and weight fractions need the weight whatever serves f′ and f″.
        record->Weight = TableWeight(element.Z);
        carrier.AtomInfos.TryAdd(element.Z, std::move(record));
    }

    const double energy = PlanckSpeedOfLight / carrier.Radiations.front()->Values[0];
    if (energy > HighestTabulatedEnergy)
        pools()->TerminalWrite(2, "There Energy of radiation (" + Plinthos::Numbers::Format(energy, "F0") +
                                      "eV) is lagger than maximum data in database (" + "30000eV).");
    const bool tabulated = std::isfinite(energy) && energy != 0 && energy <= HighestTabulatedEnergy;

    const auto report = [this](const Plinthos::VuskResult& result) {
        if (!result.IsSuccess && !IsBlank(result.MessageOrEmpty())) pools()->TerminalWrite(2, result.MessageOrEmpty());
    };
    for (const auto& [z, record] : carrier.AtomInfos.Snapshot()) {
        Diffraction::ScatteringFactor* factor = nullptr;
        for (const auto& candidate : scatteringFactors)
            if (candidate->Z == z) {
                factor = candidate.get();
                break;
            }
        if (factor != nullptr) {
            // The user's f′ and f″ hold at any energy.
            BindScatteringFactor(*record, *factor);
            continue;
        }
        // A factor removed from the script leaves no node of its own behind.
        if (record->Scattering) record->Scattering->X = record->Scattering->Y = nullptr;
        if (!tabulated) continue;
        report(atomServices->SetAtomScattering(*record, energy));
        report(atomServices->SetAbsorption(*record, energy));
    }
}

}  // namespace Dovrakel::Objects::Data
