#pragma once
// A run state over a temporary work folder, a stand-in for the builder that
// makes the variables and the DATA and EXPERIMENTAL objects of a script (and
// reuses them on a second build, as the builder does), and the recorded
// errors and terminal text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/Data.h"
#include "data/ExperimentalBase.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "interpreter/Reader.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"
#include "language/objects/WordText.h"
#include "support/TempFolder.h"

namespace DataTest {

using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Objects::Data::Data;
using Dovrakel::Objects::Data::DataXYE;
using Dovrakel::Objects::Data::Experimental;
using Dovrakel::Objects::Data::Segments;
using EP = Dovrakel::Enumerators::EnumeratorProperty;

// (line, code, source, detail) of a recorded error.
using ErrorRow = std::tuple<int, int, std::string, std::string>;

class DataHarness : public ::testing::Test {
protected:
    DataHarness()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
        pools.set_WorkFolder(folder.Path().string());
    }

    // Reads the script; makes its variables (first build only) and its data
    // objects, reusing the object at the same position when its class is unchanged.
    void Build(const std::string& script)
    {
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        if (pools.get_IsCancel()) return;
        if (pools.VariablesCount() == 0) {
            const auto& declared = reader.Tokens.VariablesExplicit;
            // References are resolved after all variables exist, as the builder does.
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
            if (word != "DATA" && word != "EXPERIMENTAL") continue;
            const bool same = n < objects.size() && objects[n]->ClassWord() == word;
            if (same) {
                objects[n]->Update(record);
            } else {
                std::shared_ptr<DataXYE> made;
                if (word == "DATA")
                    made = Dovrakel::Objects::ObjectBase::Create<Data>(record, false);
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

    // Builds, then loads the files of every object as the interpreter does.
    void Load(const std::string& script)
    {
        Build(script);
        for (const auto& object : objects) {
            if (pools.get_IsCancel()) return;
            object->ProcessDataFilesBeforeCalcule();
        }
    }

    // One calculation of the pattern of object 0.
    void Calculate()
    {
        DataXYE& object = *objects.at(0);
        object.PreCalculeNode();
        object.PreCalcule();
        object.CalculeYc(false);
    }

    std::string Write(const std::string& name, const std::string& text) const { return folder.Write(name, text); }

    std::vector<ErrorRow> Errors() const
    {
        std::vector<ErrorRow> rows;
        for (const Dovrakel::Error& e : pools.ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Object, e.Detail);
        return rows;
    }

    Variable* Find(const std::string& identifier)
    {
        for (const auto& [key, variable] : pools.VariablesRead())
            if (variable != nullptr && variable->Identifier == identifier) return variable;
        ADD_FAILURE() << "no variable " << identifier;
        return nullptr;
    }

    TestSupport::TempFolder folder;
    Dovrakel::Pools pools;
    std::vector<std::shared_ptr<DataXYE>> objects;
};

// "x y\r\n" lines of a two-column file.
inline std::string TwoColumns(const std::vector<std::pair<double, double>>& rows)
{
    std::string text;
    for (const auto& [x, y] : rows) text += Plinthos::Numbers::Format(x, "R") + " " + Plinthos::Numbers::Format(y, "R") + "\r\n";
    return text;
}

// x from `first` to `last` in unit steps, y = 100.
inline std::string Ramp(int first, int last)
{
    std::vector<std::pair<double, double>> rows;
    for (int x = first; x <= last; ++x) rows.emplace_back(x, 100);
    return TwoColumns(rows);
}

}  // namespace DataTest
