// Processing of fixture objects from script text: the hook order of a first
// build and of an unchanged rebuild, properties returning to their defaults,
// duplicates, unknown and misplaced words, child reuse and trimming, and the
// programming faults of wrong class tables.

#include <gtest/gtest.h>

#include "language/nodes/Variable.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/PropertyString.h"
#include "ObjectFixtures.h"

namespace ObjectsTest {
namespace {

// This script hits every branch of the fixture. The leading text picks the signature of text plus
// numbers, and each of the seven properties is given once within its limits: SCALE 0.5 is at least
// 0 and below 1, CYCLES 12 is at least 1, POINTS has six entries where 3 or 6 are allowed, and
// INDICES has the required three. The doubled escaping in TITLE puts backslash-quote pairs into
// the script itself.
const std::string GadgetScript =
    "Gadget \"label\" 1.5 2 3\n"
    "    SCALE 0.5\n"
    "    CYCLES 12\n"
    "    TITLE \"say \\\"hi\\\" twice\"\n"
    "    ACTIVE true\n"
    "    METHOD damping\n"
    "    POINTS [4 5 6 7 8 9]\n"
    "    INDICES [1 1 0]\n"
    "    LEAF 2.5\n"
    "    ITEM 1\n"
    "    ITEM 2\n";

// Evaluates without any carrier, which is enough for the constant values used here. The reference
// cast throws std::bad_cast when the property is of another kind, so a wrongly typed parameter
// fails the test instead of being misread.
double DecimalValue(const PropertyBase& p)
{
    return dynamic_cast<const PropertyDecimal&>(p).get_Value()->GetValue(nullptr, nullptr, nullptr);
}

TEST(ObjectProcess, BuildsEveryKindOfPropertyParameterAndChild)
{
    // Declared first and so destroyed last: the fixture rows stay installed while the pools and
    // the gadget live, and the destructor then sets the lookup back to null for the tests that
    // follow.
    FixtureTable table;
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, GadgetScript);
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});

    // The index counts rows of ParametersType: 0 is the bare line, 1 is numbers only, 2 is a text
    // followed by numbers.
    EXPECT_EQ(gadget->IndexParametersType, 2);
    // Two identifiers serve four parameters, because the last one, "value", repeats for each
    // further number admitted by MoreOfLast.
    EXPECT_EQ(*gadget->ParametersIdentifierSelected, (std::vector<std::string>{"label", "value"}));
    EXPECT_TRUE(gadget->IsLastIdentifierParametersRepeat());
    ASSERT_EQ(gadget->Parameters->size(), 4u);
    EXPECT_EQ(gadget->CountString, 1);
    EXPECT_EQ(gadget->CountDecimal, 3);  // the integers 2 and 3 widened
    EXPECT_EQ((*gadget->Parameters)[0]->ToString(), "label");
    EXPECT_EQ(DecimalValue(*(*gadget->Parameters)[3]), 3.0);
    EXPECT_EQ((*gadget->Parameters)[3]->IndexParameter, 3);
    EXPECT_EQ((*gadget->Parameters)[3]->TerminalLevel, 2);

    EXPECT_EQ(DecimalValue(*gadget->Properties[Scale]), 0.5);
    EXPECT_EQ(gadget->Property<PropertyInteger>(Cycles).get_Value(), 12);
    // The backslashes that protect the inner quotes in the script are gone from the stored text.
    EXPECT_EQ(gadget->Property<PropertyString>(Title).ToString(), "say \"hi\" twice");
    EXPECT_TRUE(gadget->Property<PropertyBoolean>(Active).get_Value());
    EXPECT_EQ(gadget->Property<PropertyEnumerator>(Method).get_Value(), EP::Damping);
    EXPECT_EQ(gadget->Property<PropertyArrayDecimal>(Points).ElementNodes().size(), 6u);
    EXPECT_EQ(gadget->Property<PropertyArrayInteger>(Indices).ToString(), "[1 1 0]");

    ASSERT_NE(gadget->Children[0], nullptr);
    // ObjectClass gives the upper-case word, whereas the hook log uses ClassName, which keeps the
    // form "Leaf".
    EXPECT_EQ(gadget->Children[0]->ObjectClass(), "LEAF");
    ASSERT_TRUE(gadget->ChildrenList[0]);
    ASSERT_EQ(gadget->ChildrenList[0]->size(), 2u);
    EXPECT_EQ((*gadget->ChildrenList[0])[1]->Parameters->at(0)->ToString(), "2");
}

TEST(ObjectProcess, DefaultsStandWhenNothingIsGiven)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n");
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    // A bare line is allowed by the nullopt row, yet no row counts as selected: the index stays -1
    // and Parameters stays unset rather than becoming an empty list.
    EXPECT_EQ(gadget->IndexParametersType, -1);
    EXPECT_FALSE(gadget->Parameters);
    for (const auto& p : gadget->Properties) EXPECT_TRUE(p->IsDefault());
    EXPECT_EQ(DecimalValue(*gadget->Properties[Scale]), 0.25);
    EXPECT_EQ(gadget->Property<PropertyInteger>(Cycles).get_Value(), 5);
    EXPECT_EQ(gadget->Property<PropertyString>(Title).ToString(), "none");
    EXPECT_FALSE(gadget->Property<PropertyBoolean>(Active).get_Value());
    EXPECT_EQ(gadget->Property<PropertyEnumerator>(Method).get_Value(), EP::Marquardt);
    EXPECT_EQ(gadget->Property<PropertyArrayInteger>(Indices).ToString(), "[1 0 0]");
    // Gadget sets no default child, so an absent LEAF leaves a null slot, and a list without any
    // ITEM is unset rather than empty.
    EXPECT_EQ(gadget->Children[0], nullptr);
    EXPECT_FALSE(gadget->ChildrenList[0]);
}

TEST(ObjectProcess, FullPathOnFirstBuildShortPathOnUnchangedRebuild)
{
    auto pools = NewPools();
    const std::string text = "Gadget 1\n    LEAF 2\n    ITEM 3\n";
    // The log is one static vector shared by all tests in the process, so it has to be emptied
    // before the calls to be compared.
    HookLog().clear();
    auto gadget = Build<Gadget>(*pools, text);
    // The hooks of one child after BeforeProcessAnything. Children run to completion one after the
    // other inside the parent's own sequence, between its ResetCountChildren and its
    // AssignChildrenList, so the parent's later checks see finished children.
    const std::vector<std::string> child = {"AllwaysBeforeProcess", "ResetCountChildren", "VerifyCountChildren",
                                            "PosProcess",           "VerifyProcess",      "AfterProcess",
                                            "AllwaysAfterProcess"};
    std::vector<std::string> expected = {"Gadget AllwaysBeforeProcess", "Gadget ResetCountChildren"};
    for (const char* kind : {"Leaf", "Item"}) {
        // BeforeProcessAnything is expected for the children only; the top-level gadget logs none.
        expected.push_back(std::string(kind) + " BeforeProcessAnything");
        for (const auto& hook : child) expected.push_back(std::string(kind) + " " + hook);
    }
    for (const char* hook : {"AssignChildrenList", "VerifyCountChildren", "PosProcess", "VerifyProcess",
                             "AfterProcess", "AllwaysAfterProcess"})
        expected.push_back(std::string("Gadget ") + hook);
    EXPECT_EQ(HookLog(), expected);

    // The same text again, moved two lines down: equal records, the short path.
    HookLog().clear();
    // Kept to show that the unchanged rebuild leaves the child object itself in place, not merely
    // an equal one.
    const ObjectBase* leaf = gadget->Children[0].get();
    gadget->Update(ReadOne(*pools, "\n\n" + text));
    // The short path leaves out ResetCountChildren, AssignChildrenList, VerifyProcess and
    // AfterProcess, and no child logs a hook at all. Work that must happen on every update
    // therefore belongs in one of the four hooks that remain.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Gadget AllwaysBeforeProcess", "Gadget VerifyCountChildren",
                                                   "Gadget PosProcess", "Gadget AllwaysAfterProcess"}));
    EXPECT_EQ(gadget->Line(), 3);  // the stored record follows the text
    EXPECT_EQ(gadget->Children[0].get(), leaf);
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
}

TEST(ObjectProcess, CancelledRunStopsAfterTheChangeCheck)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n");
    // A recorded error is what cancels the run. It is written after the build, so the gadget is
    // complete and only the update meets the cancelled state.
    pools->ErrorsWrite(1, 1110, "x", "");
    HookLog().clear();
    gadget->Update(ReadOne(*pools, "Gadget 2\n"));
    EXPECT_TRUE(HookLog().empty());
    // The new parameter 2 is still noticed: the change flag is set before the cancellation stops
    // the update, and not even AllwaysBeforeProcess runs.
    EXPECT_TRUE(gadget->IsChanged);
}

TEST(ObjectProcess, RemovedPropertyReturnsToItsDefault)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n    SCALE 0.5\n    CYCLES 7\n    METHOD None\n");
    const Node* given = gadget->Property<PropertyDecimal>(Scale).Value.get();
    EXPECT_EQ(gadget->Property<PropertyInteger>(Cycles).get_Value(), 7);

    // A changed value re-parses the same node.
    gadget->Update(ReadOne(*pools, "Gadget\n    SCALE 0.75\n    CYCLES 7\n    METHOD None\n"));
    EXPECT_EQ(gadget->Property<PropertyDecimal>(Scale).Value.get(), given);
    EXPECT_EQ(DecimalValue(*gadget->Properties[Scale]), 0.75);

    // SCALE and CYCLES disappear while METHOD stays, so the reset has to work property by
    // property: the first two go back to 0.25 and 5, and METHOD keeps its given None.
    gadget->Update(ReadOne(*pools, "Gadget\n    METHOD None\n"));
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    // This reference is read again after the next Update, so the property object must stay in
    // place across rebuilds; only its value node may change.
    auto& scale = gadget->Property<PropertyDecimal>(Scale);
    EXPECT_TRUE(scale.IsDefault());
    EXPECT_FALSE(scale.IsAssigned());
    EXPECT_EQ(DecimalValue(scale), 0.25);
    EXPECT_EQ(gadget->Property<PropertyInteger>(Cycles).get_Value(), 5);
    EXPECT_EQ(gadget->Property<PropertyEnumerator>(Method).get_Value(), EP::None);

    // Given again after the reset: a new node, the default node untouched.
    gadget->Update(ReadOne(*pools, "Gadget\n    SCALE 0.5\n"));
    // After a reset the value and the default are the same node. Parsing 0.5 into it would
    // overwrite the default, and a later removal would then return 0.5 instead of 0.25.
    EXPECT_NE(scale.Value, scale.Default);
    EXPECT_EQ(scale.Default->GetValue(nullptr, nullptr, nullptr), 0.25);
}

TEST(ObjectProcess, ArrayPropertyGivenAndRemovedKeepsItsDefaultArray)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n    POINTS [0 1 2 3 4 5]\n    INDICES [0 0 1]\n");
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    auto& points = gadget->Property<PropertyArrayDecimal>(Points);
    auto& indices = gadget->Property<PropertyArrayInteger>(Indices);
    EXPECT_NE(points.Value, points.Default);
    gadget->Update(ReadOne(*pools, "Gadget\n"));
    EXPECT_TRUE(points.IsDefault());
    // Three elements are those of the default [1 2 3]. Had the six given numbers been parsed into
    // the default array, six would be left here.
    EXPECT_EQ(points.ElementNodes().size(), 3u);
    EXPECT_EQ(indices.ToString(), "[1 0 0]");
}

TEST(ObjectProcess, DuplicatedPropertyAndChildRecord1160OnEachLine)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n    SCALE 0.5\n    SCALE 0.75\n");
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{3, 1160, "SCALE", ""}, {2, 1160, "SCALE", ""}}));
    EXPECT_EQ(DecimalValue(*gadget->Properties[Scale]), 0.5);

    // A fresh run state is needed because the errors recorded above would cancel the processing of
    // the next script.
    pools = NewPools();
    // Children are matched without regard to letter case, so "leaf" repeats LEAF, while each error
    // quotes the word as it was written.
    gadget = Build<Gadget>(*pools, "Gadget\n    LEAF 1\n    leaf 2\n");
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{3, 1160, "leaf", ""}, {2, 1160, "LEAF", ""}}));
}

TEST(ObjectProcess, UnknownAndMisplacedWords)
{
    // The fixture rows cover only GADGET, SIG and SCALE; words such as Stabilization and
    // Experimental fall through to the compiled-in class table.
    FixtureTable table;
    auto pools = NewPools();
    Build<Gadget>(*pools, "Gadget\n    SCALE 0.5\n    Frobnicate 2\n");
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{{3, 1110, "Frobnicate", "Unrecognized object or property: \"Frobnicate\""}}));

    pools = NewPools();
    Build<Gadget>(*pools, "Gadget\n    Cycles 2\n    cycles2 3\n    Experimental \"a\"\n");
    EXPECT_EQ(Errors(*pools)[0], ErrorRow(3, 1110, "cycles2", "Unrecognized object or property: \"cycles2\""));

    pools = NewPools();
    // Code 1113 is for a word the class table knows but that belongs elsewhere, and its detail
    // says where; 1110 is for a word that nothing recognizes.
    Build<Gadget>(*pools, "Gadget\n    Stabilization None\n");
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{{2, 1113, "Stabilization", "Stabilization is a property of CALCULATION"}}));

    pools = NewPools();
    Build<Gadget>(*pools, "Gadget\n    Experimental \"a\"\n");
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{{2, 1113, "Experimental", "Experimental can't be child of other object"}}));
}

TEST(ObjectProcess, VariableStatementsInsideABlockAreLeftToTheReader)
{
    auto pools = NewPools();
    auto a = std::make_shared<Dovrakel::Math::Nodes::Variable>(pools.get());
    a->Identifier = "a";
    a->Key = 1;
    ASSERT_TRUE(pools->VariablesTryAdd(a));
    pools->VariablesProcessKeyList();
    // The word "a" is neither a property nor a child of Gadget; it passes without a 1110 only
    // because a variable of that name is registered in the pools.
    Build<Gadget>(*pools, "Gadget\n    a = 5\n");
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    Build<Gadget>(*pools, "Gadget\n    A = 5\n");  // names are matched with their letter case
    EXPECT_EQ(std::get<1>(Errors(*pools).at(0)), 1110);
}

TEST(ObjectProcess, ChildListsAreReusedByPositionAndTrimmed)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget\n    ITEM 1\n    ITEM 2\n    LEAF 1\n");
    // The address identifies the object at position 0, so the check after the update can tell
    // reuse from replacement.
    const ObjectBase* first = (*gadget->ChildrenList[0])[0].get();

    gadget->Update(ReadOne(*pools, "Gadget\n    ITEM 7\n"));
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    // One record remains for two old items: position 0 is processed again with the value 7, and
    // the surplus item is dropped from the end.
    ASSERT_EQ(gadget->ChildrenList[0]->size(), 1u);
    EXPECT_EQ((*gadget->ChildrenList[0])[0].get(), first);
    EXPECT_EQ(first->Parameters->at(0)->ToString(), "7");
    // The missing LEAF puts the default back into the slot; without this step the child of the
    // earlier script would live on.
    EXPECT_EQ(gadget->Children[0], gadget->ChildrenDefault[0]);

    gadget->Update(ReadOne(*pools, "Gadget\n"));
    // With no ITEM left the list becomes unset, the same state as in a gadget that never had one.
    EXPECT_FALSE(gadget->ChildrenList[0]);
}

TEST(ObjectProcess, SingleChildComesBackFromItsDefaultAsANewObject)
{
    // A class whose absent child is a default object: the default is never handed a record.
    class WithDefault final : public Logged {
    public:
        // The default is set in the constructor, so it is already there when the object is first
        // processed and the slot has to be filled for an absent LEAF.
        WithDefault() { ChildrenDefault = {std::make_shared<Leaf>()}; }
        std::int32_t TotalChildren() const override { return 1; }
        bool ProcessChildren(const Dovrakel::ObjectFields& record) override
        {
            // The comparison is exact, unlike the one in Gadget, so the scripts below must write
            // LEAF in capitals. A record without a word also returns false here.
            if (record.Word != "LEAF") return false;
            ProcessSingleChild<Leaf>(0, record);
            return true;
        }
    };
    auto pools = NewPools();
    auto object = Build<WithDefault>(*pools, "WithDefault\n");
    const auto fallback = object->ChildrenDefault[0];
    EXPECT_EQ(object->Children[0], fallback);  // absent: the slot holds the default
    object->Update(ReadOne(*pools, "WithDefault\n    LEAF 3\n"));
    EXPECT_NE(object->Children[0], fallback);
    object->Update(ReadOne(*pools, "WithDefault\n"));
    EXPECT_EQ(object->Children[0], fallback);
    // A second round from the default checks that the slot again gets an object of its own, and
    // not the shared default.
    object->Update(ReadOne(*pools, "WithDefault\n    LEAF 4\n"));
    EXPECT_NE(object->Children[0], fallback);
    // Had either LEAF record been processed on the default, it would now hold the parameter 3 or
    // 4.
    EXPECT_FALSE(fallback->Parameters);
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
}

TEST(ObjectProcess, CancelledInitialisationLeavesNoChildrenArrays)
{
    auto pools = NewPools();
    // The error comes before the initialization: the seven properties are still created, but the
    // arrays for children are not sized. Code that indexes Children after a cancelled start must
    // allow for that.
    pools->ErrorsWrite(1, 1110, "x", "");
    Gadget gadget;
    gadget.InitializeProperties(pools.get());
    EXPECT_EQ(gadget.Properties.size(), 7u);
    EXPECT_TRUE(gadget.Children.empty());
    EXPECT_TRUE(gadget.ChildrenList.empty());

    Leaf leaf;  // no properties, no children
    leaf.InitializeProperties(NewPools().get());
    // This run is not cancelled; the arrays are empty because Leaf declares neither properties nor
    // children.
    EXPECT_TRUE(leaf.Properties.empty());
    EXPECT_TRUE(leaf.Children.empty());
    EXPECT_TRUE(leaf.ChildrenList.empty());
}

TEST(ObjectProcess, VariablesOfAllDecimalValuesKeyedOnce)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget 1\n    LEAF 2\n");
    // The two variables are not added to the pools. The dependence lists below hold plain pointers
    // to them, so these locals must live until the keys are collected.
    auto v = std::make_shared<Dovrakel::Math::Nodes::Variable>(pools.get());
    v->Key = 7;
    auto w = std::make_shared<Dovrakel::Math::Nodes::Variable>(pools.get());
    w->Key = 9;
    // Stand for parsed references: the dependence lists the parser would fill.
    gadget->Property<PropertyDecimal>(Scale).Default->VariablesDependet =
        std::make_shared<Dovrakel::Math::Nodes::VariableList>(Dovrakel::Math::Nodes::VariableList{v.get(), w.get()});
    dynamic_cast<PropertyDecimal&>(*gadget->Parameters->at(0)).Value->VariablesDependet =
        std::make_shared<Dovrakel::Math::Nodes::VariableList>(Dovrakel::Math::Nodes::VariableList{w.get()});
    dynamic_cast<PropertyDecimal&>(*gadget->Children[0]->Parameters->at(0)).Value->VariablesDependet =
        std::make_shared<Dovrakel::Math::Nodes::VariableList>(Dovrakel::Math::Nodes::VariableList{v.get()});
    // The parameter gives 9 first, SCALE then offers 7 and 9, and the leaf offers 7 again. Each
    // key is kept at its first appearance, which leaves 9, 7.
    EXPECT_EQ(gadget->GetAllVariablesDependent(), (std::vector<std::int32_t>{9, 7}));
}

// ---- programming faults of class tables ----

// A class with one property of a chosen type and a chosen default.
class OneProperty final : public ObjectBase {
public:
    // The tables are members rather than statics, so every object carries its own type and
    // default. The constructor only stores them; a mismatch shows when InitializeProperties reads
    // the entry for property 0.
    OneProperty(PropertyType type, std::any value) : types_{type}, defaults_{{std::move(value), 0}} {}
    const std::vector<PropertyType>* PropertiesType() const override { return &types_; }
    const std::vector<std::string>* PropertyNames() const override
    {
        static const std::vector<std::string> names{"P"};
        return &names;
    }
    const std::vector<ValueEntry>* PropertyDefault() const override { return &defaults_; }

private:
    std::vector<PropertyType> types_;
    std::vector<ValueEntry> defaults_;
};

TEST(ObjectProcess, DecimalDefaultsAreParsedFromTheirShortestText)
{
    for (const auto& [value, text] : std::vector<std::pair<std::any, std::string>>{
             {std::int32_t{3}, "3"}, {0.1, "0.1"}, {1e20, "1E+20"}}) {
        auto pools = NewPools();
        OneProperty object(PT::Decimal, value);
        object.InitializeProperties(pools.get());
        const auto& p = dynamic_cast<const PropertyDecimal&>(*object.Properties[0]);
        SCOPED_TRACE(text);
        // Integer and double defaults both go through text: 0.1 becomes "0.1" without trailing
        // digits, and 1e20 takes the exponent form "1E+20".
        EXPECT_EQ(p.Default->Text, text);
        // Until a script gives the property, the value is the default node itself and not a copy.
        EXPECT_EQ(p.Value, p.Default);
    }
}

TEST(ObjectProcess, NodesOfTheParametersInLineOrder)
{
    auto pools = NewPools();
    auto gadget = Build<Gadget>(*pools, "Gadget \"a\" 1 2\n");
    const auto nodes = gadget->GetNodesFromParameters(4);
    ASSERT_TRUE(nodes);
    // The text "a" contributes no node, so the positions here are not parameter positions: index 1
    // is the number 2, which is parameter 2 on the line.
    ASSERT_EQ(nodes->size(), 2u);
    EXPECT_EQ((*nodes)[1]->Text, "2");
    // Without parameters the result is unset rather than an empty list, so callers have to test it
    // before use.
    EXPECT_FALSE(Build<Gadget>(*pools, "Gadget\n")->GetNodesFromParameters(0));
}

// A wrong class table is a mistake in the program, not in the script, so it is thrown and not
// recorded as a script error.
TEST(ObjectProcess, WrongTableEntriesAreProgrammingFaults)
{
    struct Case {
        const char* name;
        PropertyType type;
        std::any value;
    };
    // Each default has a type its property kind does not take. No conversion is attempted, not
    // even for the text "1" given to a decimal; an array of decimals wants a record with tokens,
    // and an array of integers wants a plain list.
    const std::vector<Case> cases = {
        {"decimal given a text", PT::Decimal, std::string("1")},
        {"integer given a double", PT::Integer, 1.5},
        {"text given an int", PT::String, std::int32_t{1}},
        {"boolean given an int", PT::Boolean, std::int32_t{1}},
        {"enumerator given a text", PT::Enumerator, std::string("None")},
        {"decimal array given an int list", PT::ArrayDecimal, std::vector<std::int32_t>{1}},
        {"decimal array given a record without tokens", PT::ArrayDecimal, ObjectFields{}},
        {"integer array given a record", PT::ArrayInteger, Gadget::ArrayText("[1]")},
    };
    for (const Case& c : cases) {
        auto pools = NewPools();
        OneProperty object(c.type, c.value);
        EXPECT_THROW(object.InitializeProperties(pools.get()), std::logic_error) << c.name;
    }

    // Declares a child list but does not override AssignChildrenList, so the base version runs and
    // throws. The message is compared word for word, so changing its text breaks this test.
    class Forgetful final : public ObjectBase {
    public:
        std::int32_t TotalChildrenList() const override { return 1; }
    };
    auto pools = NewPools();
    try {
        Build<Forgetful>(*pools, "Forgetful\n");
        ADD_FAILURE() << "a class with child lists and no AssignChildrenList";
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "AfterProcess() não foi implementado para ChildrenList");
    }

    class OutOfRange final : public ObjectBase {
    public:
        const std::vector<PropertyType>* PropertiesType() const override
        {
            static const std::vector<PropertyType> types{PT::Decimal};
            return &types;
        }
        const std::vector<BoundEntry>* PropertyMin() const override
        {
            // The middle number is the property index. The class has a single property, so 0 is
            // the only valid index and 1 lies just past the end.
            static const std::vector<BoundEntry> table{{0, 1, true}};
            return &table;
        }
    };
    OutOfRange object;
    EXPECT_THROW(object.InitializeProperties(pools.get()), std::out_of_range);
}

// The counterpart of the table faults: whatever a user writes must end as a recorded error and
// never as an exception.
TEST(ObjectProcess, NoScriptTextThrows)
{
    FixtureTable table;
    // The texts break one or more rules each. For example, "Gadget \"a\"" lacks the number its
    // signature demands, INDICES [1 2] has two entries instead of three, and ITEM 1.5 is not an
    // integer.
    const std::vector<std::string> lines = {
        "Gadget [1 2] \"a\" 1 f(x) 2\n",   "Gadget 1 \"a\" true [1 2] hkl xmin 1{2}\n",
        "Gadget\n    SCALE\n",             "Gadget\n    SCALE 1 2\n    CYCLES x\n",
        "Gadget\n    POINTS 5\n    INDICES [1 2]\n", "Gadget\n    ACTIVE maybe\n    METHOD Foo\n",
        "Gadget\n    TITLE\n        LEAF 1\n",      "Gadget\n    LEAF\n    LEAF \"x\"\n    ITEM 1.5\n",
        "Gadget \"a\"\n",                   "Gadget 1 2 3 4 5 6 7 8 9 10 \"x\"\n",
    };
    for (const std::string& text : lines) {
        auto pools = NewPools();
        // The later calculation steps are called as well, since they too must cope with an object
        // whose processing was cut short by an error.
        EXPECT_NO_THROW({
            auto gadget = Build<Gadget>(*pools, text);
            gadget->PreCalculeNode();
            gadget->PreCalcule(nullptr, nullptr);
        }) << text;
        // Not throwing is not enough: a text that was silently accepted would fail here.
        EXPECT_GT(pools->ErrorsCount(), 0) << text;
    }
}

}  // namespace
}  // namespace ObjectsTest
