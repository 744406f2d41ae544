#pragma once
// A run state with the real lexer and text services, and a small stand-in for
// the builder's variable stage: a script is read by the reader, its declared
// names are checked, its declarations and hidden variables become variables
// in script order (keys 0, 1, ... and -1, -2, ...), and the initial
// calculation runs the dependence pass, the evaluation and the restraint
// checks, each stage stopping at the first recorded error.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "interpreter/Reader.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "language/nodes/Variable.h"

namespace VariablesTest {

using Dovrakel::Error;
using Dovrakel::VariableFields;
using Dovrakel::Math::CarrierAlias;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Math::Nodes::Variable;

using Plinthos::NaN;

class VariableHarness : public ::testing::Test {
protected:
    VariableHarness()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
    }

    // Reads the script and builds its variables; no initial calculation.
    void Build(const std::string& script)
    {
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        if (pools.get_IsCancel()) return;
        pools.set_IsBuilding(true);
        Variable::VerifyInternalIdentfiers(reader.Tokens.VariablesExplicit, pools);
        const auto add = [this](const VariableFields& record, int32_t key, int32_t step) {
            auto variable = std::make_shared<Variable>(record);
            variable->Key = key;
            while (!pools.VariablesTryAdd(variable)) variable->Key += step;
        };
        for (size_t i = 0; i < reader.Tokens.VariablesExplicit.size(); ++i)
            add(reader.Tokens.VariablesExplicit[i], static_cast<int32_t>(i), 1);
        for (size_t i = 0; i < reader.Tokens.VariablesImplicit.size(); ++i)
            add(reader.Tokens.VariablesImplicit[i], -static_cast<int32_t>(i) - 1, -1);
        pools.VariablesProcessKeyList();
        pools.set_IsBuilding(false);
    }

    // The builder's initial calculation of the variables.
    void Calculate()
    {
        if (pools.get_IsCancel()) return;
        const auto keys = pools.get_VariableKeys();
        for (const int32_t key : *keys) {
            if (pools.get_IsCancel()) return;
            Variable* v = pools.VariablesRead(key);
            v->ClearDependence();
            v->ProcessDependence();
        }
        for (const int32_t key : *keys) {
            if (pools.get_IsCancel()) return;
            Variable* v = pools.VariablesRead(key);
            if (!v->get_IsInternalDependent() && !v->get_IsImplicit()) v->GetValue(nullptr, nullptr, nullptr);
        }
        for (const int32_t key : *keys) {
            if (pools.get_IsCancel()) return;
            Variable* v = pools.VariablesRead(key);
            if (!v->get_IsInternalDependent() && !v->get_IsImplicit()) v->RestrictionVerify();
        }
    }

    void Run(const std::string& script)
    {
        Build(script);
        Calculate();
    }

    // The variable declared with this identifier (exact spelling).
    Variable* Find(const std::string& identifier)
    {
        for (const auto& [key, variable] : pools.VariablesRead())
            if (variable != nullptr && variable->Identifier == identifier) return variable;
        ADD_FAILURE() << "no variable " << identifier;
        return nullptr;
    }

    // The recorded errors as "code line source: detail" texts.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const Error& e : pools.ErrorsRead())
            texts.push_back(std::to_string(e.Code) + " " + std::to_string(e.Line) + " " + e.Object + ": " + e.Detail);
        return texts;
    }

    Dovrakel::Pools pools;
};

}  // namespace VariablesTest
