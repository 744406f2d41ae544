#pragma once
// Fixture script classes with their own syntax tables, a run state that reads
// script text into records, a class-table seam holding the fixture rows, and
// a log of the processing hooks.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/ClassListLookup.h"
#include "language/DovrakelTextServices.h"
#include "language/ErrorMethods.h"
#include "language/LineEnds.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "language/objects/ObjectBase.h"

namespace ObjectsTest {

using namespace Dovrakel::Objects;
using Dovrakel::ObjectFields;
using Dovrakel::ObjectToken;
using Dovrakel::ProcessCodeBasic::NodeType;
using Dovrakel::Math::Nodes::Node;
using PT = Dovrakel::Enumerators::PropertyType;
using EP = Dovrakel::Enumerators::EnumeratorProperty;

inline std::unique_ptr<Dovrakel::Pools> NewPools()
{
    return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                             std::make_shared<DovrakelTextServices>(),
                                             std::make_shared<Plinthos::Numbers::NumberServices>());
}

// The records of a script text, read as the reader reads them.
inline std::vector<ObjectFields> Read(Dovrakel::Pools& pools, const std::string& text)
{
    pools.set_Lines(Dovrakel::Methods::GetLineList(text));
    return pools.get_DovrakelTextServices()->GetObjects(text, &pools);
}

inline ObjectFields ReadOne(Dovrakel::Pools& pools, const std::string& text) { return Read(pools, text).at(0); }

// (line, code, source, detail) of every recorded error.
using ErrorRow = std::tuple<int, int, std::string, std::string>;
inline std::vector<ErrorRow> Errors(const Dovrakel::Pools& pools)
{
    std::vector<ErrorRow> rows;
    for (const Dovrakel::Error& e : pools.ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Object, e.Detail);
    return rows;
}

// The class table with the fixture rows in front of the compiled-in one.
class FixtureLookup final : public Dovrakel::Basic::IClassSyntaxLookup {
public:
    std::optional<Dovrakel::Basic::ClassSyntaxRow> GetClassInfo(std::string_view upperWord) const override
    {
        if (upperWord == "GADGET") return Dovrakel::Basic::ClassSyntaxRow{"Gadget", {}, false, {"Gadget", "Gadget number ..."}};
        if (upperWord == "SIG") return Dovrakel::Basic::ClassSyntaxRow{"Sig", {}, false, {"Sig number"}};
        if (upperWord == "SCALE") return Dovrakel::Basic::ClassSyntaxRow{"Scale", {"GADGET"}, true, {"Scale number"}};
        return Dovrakel::Basic::ClassListLookup::Instance().GetClassInfo(upperWord);
    }
    bool IsScatteringKey(std::string_view upperWord) const override
    {
        return Dovrakel::Basic::ClassListLookup::Instance().IsScatteringKey(upperWord);
    }
};

// Installs the fixture rows for the life of a test.
struct FixtureTable {
    FixtureTable() { Dovrakel::Basic::ErrorMethods::SetClassSyntaxLookup(&lookup); }
    ~FixtureTable() { Dovrakel::Basic::ErrorMethods::SetClassSyntaxLookup(nullptr); }
    FixtureLookup lookup;
};

// A node with a fixed value and chosen context dependences.
class FixedNode : public Node {
public:
    FixedNode(Dovrakel::Math::Nodes::IPoolNode* pools, double value, bool x = false, bool xpeak = false)
        : Node(pools), value_(value), x_(x), xpeak_(xpeak)
    {
    }
    bool get_IsXDependent() const override { return x_; }
    bool get_IsXPeakDependent() const override { return xpeak_; }
    void PreCalculeNode() override {}
    double GetValue(const Dovrakel::Math::CarrierToCalcule*, const Dovrakel::Math::CarrierReflection*,
                    const Dovrakel::Math::CarrierAlias*) override
    {
        return value_;
    }

private:
    double value_;
    bool x_;
    bool xpeak_;
};

// Every hook call of the fixture objects, as "Class Hook".
inline std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

// A fixture object that logs its hooks.
class Logged : public ObjectBase {
public:
    void BeforeProcessAnything() override { Log("BeforeProcessAnything"); }
    void AllwaysBeforeProcess() override { Log("AllwaysBeforeProcess"); }
    void AllwaysAfterProcess() override { Log("AllwaysAfterProcess"); }
    void AfterProcess() override { Log("AfterProcess"); }
    void VerifyProcess() override { Log("VerifyProcess"); }
    void PosProcess() override { Log("PosProcess"); }
    void ResetCountChildren() override
    {
        Log("ResetCountChildren");
        ObjectBase::ResetCountChildren();
    }
    void VerifyCountChildren() override
    {
        Log("VerifyCountChildren");
        ObjectBase::VerifyCountChildren();
    }

protected:
    void Log(const char* hook) const { HookLog().push_back(ClassName() + " " + hook); }
};

// A single child: one non-negative decimal.
class Leaf final : public Logged {
public:
    const SignatureTable* ParametersType() const override
    {
        static const SignatureTable table{{{PT::Decimal}}};
        return &table;
    }
    const ParameterTable<BoundEntry>* ParameterMin() const override
    {
        static const ParameterTable<BoundEntry> table{{{BoundEntry{0, 0, true}}}};
        return &table;
    }
};

// A child of a list: one integer.
class Item final : public Logged {
public:
    const SignatureTable* ParametersType() const override
    {
        static const SignatureTable table{{{PT::Integer}}};
        return &table;
    }
};

// Property indices of Gadget.
enum GadgetProperty { Scale, Cycles, Title, Active, Method, Points, Indices };

// A top-level fixture: no parameters, one or more numbers, or a text and one
// or more numbers; a property of every kind; a single child LEAF and a list of ITEM.
class Gadget final : public Logged {
public:
    const SignatureTable* ParametersType() const override
    {
        static const SignatureTable table{std::nullopt, Signature{{PT::Decimal, PT::MoreOfLast}},
                                          Signature{{PT::String, PT::Decimal, PT::MoreOfLast}}};
        return &table;
    }
    const IdentifierTable* ParametersIdentifier() const override
    {
        static const IdentifierTable table{{}, {"value"}, {"label", "value"}};
        return &table;
    }
    const std::vector<PropertyType>* PropertiesType() const override
    {
        static const std::vector<PropertyType> types{PT::Decimal, PT::Integer,      PT::String,      PT::Boolean,
                                                     PT::Enumerator, PT::ArrayDecimal, PT::ArrayInteger};
        return &types;
    }
    const std::vector<std::string>* PropertyNames() const override
    {
        static const std::vector<std::string> names{"SCALE", "CYCLES", "TITLE", "ACTIVE", "METHOD", "POINTS", "INDICES"};
        return &names;
    }
    const std::vector<ValueEntry>* PropertyDefault() const override
    {
        static const std::vector<ValueEntry> table{
            {0.25, Scale},
            {std::int32_t{5}, Cycles},
            {std::string("none"), Title},
            {false, Active},
            {EP::Marquardt, Method},
            {ArrayText("[1 2 3]"), Points},
            {std::vector<std::int32_t>{1, 0, 0}, Indices},
        };
        return &table;
    }
    const std::vector<BoundEntry>* PropertyMin() const override
    {
        static const std::vector<BoundEntry> table{{0, Scale, true}, {1, Cycles, true}, {0.0, Points, true}};
        return &table;
    }
    const std::vector<BoundEntry>* PropertyMax() const override
    {
        static const std::vector<BoundEntry> table{{1, Scale, false}};
        return &table;
    }
    const std::vector<ValueEntry>* PropertyPossibilities() const override
    {
        static const std::vector<ValueEntry> table{
            {std::vector<EP>{EP::Marquardt, EP::Damping, EP::None}, Method},
            {std::vector<std::int32_t>{3, 6}, Points},
            {std::vector<std::int32_t>{3}, Indices},
        };
        return &table;
    }
    std::int32_t TotalChildren() const override { return 1; }
    std::int32_t TotalChildrenList() const override { return 1; }

    bool ProcessChildren(const Dovrakel::ObjectFields& record) override
    {
        const std::string word = record.Word ? *record.Word : std::string();
        std::string upper;
        for (char c : word) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper == "LEAF") {
            ProcessSingleChild<Leaf>(0, record);
            return true;
        }
        if (upper == "ITEM") {
            ProcessListChild<Item>(0, record);
            return true;
        }
        return false;
    }
    // The items live in ChildrenList itself; nothing to publish.
    void AssignChildrenList() override { Log("AssignChildrenList"); }

    template <class P>
    P& Property(GadgetProperty index) const
    {
        return dynamic_cast<P&>(*Properties.at(static_cast<std::size_t>(index)));
    }

    static Dovrakel::ObjectFields ArrayText(const std::string& text)
    {
        Dovrakel::ObjectFields record;
        record.Tokens = std::vector<ObjectToken>{{text, NodeType::Array}};
        return record;
    }
};

// Builds a top-level object from a script text, as the builder does.
template <class T>
std::shared_ptr<T> Build(Dovrakel::Pools& pools, const std::string& text)
{
    return ObjectBase::Create<T>(ReadOne(pools, text), false);
}

}  // namespace ObjectsTest
