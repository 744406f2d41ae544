#pragma once
// A CELL over the data harness's run state: the script's variables are made on the first
// build, its CELL block is processed into one cell (made on the first build, processed again
// afterwards, as the phase does), and the cell is pre-calculated with an experiment's d range,
// element records and anomalous option.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crystal/AtomBase.h"
#include "crystal/Cell.h"
#include "crystal/IWyckoffServices.h"
#include "crystal/XrayScattering.h"
#include "data/DataHarness.h"
#include "interpreter/Reader.h"
#include "language/CarrierToCalcule.h"
#include "language/objects/WordText.h"

namespace CellTest {

using namespace Dovrakel::Objects::Crystallography;
using Dovrakel::Objects::Atoms::AtomBase;
using Dovrakel::Objects::Atoms::AtomInfo;
using DataTest::ErrorRow;

inline std::int16_t AtomicNumber(std::string_view species)
{
    for (const auto& row : Dovrakel::Objects::Atoms::XrayScattering::XrayScatteringInfos())
        if (row.Key == species) return row.Z;
    ADD_FAILURE() << "no species " << species;
    return 0;
}

class CellFixture : public DataTest::DataHarness {
protected:
    CellFixture()
    {
        data.DMin = 1.0;
        data.DMax = 20.0;
    }

    void BuildCell(const std::string& script)
    {
        DataHarness::Build(script);
        if (pools.get_IsCancel()) return;
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        for (const Dovrakel::ObjectFields& record : reader.Tokens.Objects) {
            if (Dovrakel::Objects::ToUpperAscii(record.Word.value_or("")) != "CELL") continue;
            if (!cell) {
                cell = std::make_shared<Cell>();
                cell->WyckoffServices = std::make_shared<Dovrakel::Objects::Atoms::WyckoffServices>();
                cell->BeforeProcessAnything();
                cell->IsErrorParameters = false;
                cell->InitializeProperties(&pools);
                cell->Process(record);
            } else {
                cell->Update(record);
            }
            return;
        }
    }

    void PreCalcule()
    {
        cell->PreCalculeNode();
        cell->PreCalcule(data, atomInfos, anomalous);
    }

    // The experiment's record of an element with f′ and f″ as the values it holds and held.
    void SetDispersion(std::string_view species, double fp, double fdp)
    {
        const std::int16_t z = AtomicNumber(species);
        auto info = atomInfos.Find(z).value_or(nullptr);
        if (!info) {
            info = std::make_shared<AtomInfo>(z, std::string(species));
            atomInfos.Set(z, info);
        }
        info->Scattering.emplace();
        info->Scattering->Values = Dovrakel::Math::Point{fp, fdp};
        info->PreviousValues = Dovrakel::Math::Point{fp, fdp};
    }

    AtomBase& Atom(std::size_t i) { return *cell->Atoms.value().at(i); }

    // The records of the list by key.
    std::vector<std::pair<std::int64_t, std::shared_ptr<ReflectionHKL>>> Records() const
    {
        return cell->Reflections ? cell->Reflections->Snapshot()
                                 : std::vector<std::pair<std::int64_t, std::shared_ptr<ReflectionHKL>>>{};
    }

    // The record whose indices are of the family of hkl; none when the list has none.
    std::shared_ptr<ReflectionHKL> RecordOf(const HKLTriple& hkl) const
    {
        for (const auto& [key, record] : Records())
            if (cell->Lattice->IsSameFamily(hkl, record->HKL())) return record;
        return nullptr;
    }

    std::shared_ptr<Cell> cell;
    Dovrakel::Math::CarrierToCalcule data;
    AtomInfoDictionary atomInfos;
    bool anomalous = false;
};

}  // namespace CellTest
