#pragma once
// Patterns with phases built from script text: the EXPERIMENTAL and
// SIMULATION objects of a script (reused by position on a later build, as the
// builder does) and one calculation of a pattern.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataHarness.h"
#include "crystal/IWyckoffServices.h"
#include "data/ExperimentalBase.h"
#include "foundation/Locator.h"
#include "foundation/NumberFormat.h"

namespace DataTest {

using Dovrakel::Objects::AllCarriers::CarrierExperimental;
using Dovrakel::Objects::Data::ExperimentalBase;
using Dovrakel::Objects::Data::Simulation;
using Dovrakel::Objects::Diffraction::Phase;

class ExperimentalFixture : public DataHarness {
protected:
    ExperimentalFixture()
    {
        pools.set_ProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
        // Cells take their Wyckoff positions from the service the program registers at start-up.
        auto& container = Plinthos::DependencyInjection::Locator::Container();
        if (!container.Resolve<Dovrakel::Objects::Atoms::IWyckoffServices>())
            container.RegisterLazySingleton<Dovrakel::Objects::Atoms::IWyckoffServices,
                                            Dovrakel::Objects::Atoms::WyckoffServices>();
    }

    // Makes or updates the EXPERIMENTAL and SIMULATION objects of the script.
    void BuildPatterns(const std::string& script)
    {
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        if (pools.get_IsCancel()) return;
        if (pools.VariablesCount() == 0) {
            const auto& declared = reader.Tokens.VariablesExplicit;
            pools.set_IsBuilding(true);
            for (std::size_t i = 0; i < declared.size(); ++i) {
                auto variable = std::make_shared<Variable>(declared[i]);
                variable->Key = static_cast<std::int32_t>(i);
                pools.VariablesTryAdd(variable);
            }
            pools.VariablesProcessKeyList();
            pools.set_IsBuilding(false);
            for (const auto& [key, v] : pools.VariablesRead()) v->ProcessDependence();
            for (const auto& [key, v] : pools.VariablesRead()) v->GetValue(nullptr, nullptr, nullptr);
        }
        std::size_t n = 0;
        for (const Dovrakel::ObjectFields& record : reader.Tokens.Objects) {
            const std::string word = Dovrakel::Objects::ToUpperAscii(record.Word.value_or(""));
            if (word != "EXPERIMENTAL" && word != "SIMULATION") continue;
            if (n < objects.size() && objects[n]->ClassWord() == word) {
                objects[n]->Update(record);
            } else {
                std::shared_ptr<DataXYE> made;
                if (word == "SIMULATION")
                    made = std::make_shared<Simulation>(record);
                else
                    made = std::make_shared<Experimental>(record);
                if (n < objects.size())
                    objects[n] = made;
                else
                    objects.push_back(made);
            }
            ++n;
        }
        objects.resize(n);
    }

    // Builds and reads the data files of the measured patterns.
    void LoadPatterns(const std::string& script)
    {
        BuildPatterns(script);
        for (const auto& object : objects) {
            if (pools.get_IsCancel()) return;
            if (object->ClassWord() == "EXPERIMENTAL") object->ProcessDataFilesBeforeCalcule();
        }
    }

    // A simulated pattern made as the builder makes it.
    void Simulate(std::size_t i = 0)
    {
        objects.at(i)->WriteXYInterval();
        if (!pools.get_IsCancel()) objects.at(i)->CalculeSymulation();
    }

    ExperimentalBase& Pattern(std::size_t i = 0) { return dynamic_cast<ExperimentalBase&>(*objects.at(i)); }
    CarrierExperimental& Carrier(std::size_t i = 0) { return Pattern(i).carrier; }

    // "a.xye": x from `first` to `last` in steps of `step` (written with two
    // decimals), y = 100.
    void WriteData(double first, double last, double step, const std::string& name = "a.xye")
    {
        std::string text;
        const int count = static_cast<int>(std::lround((last - first) / step));
        for (int i = 0; i <= count; ++i)
            text += Plinthos::Numbers::Format(first + i * step, "F2") + " 100\r\n";
        Write(name, text);
    }
};

}  // namespace DataTest
