// Every message of the properties, pinned with its exact text and spacing:
// the token checks (1131, 1134, 1141), enumerator words (2420), dependences
// (2100), values at pre-calculation (2210, 2220, 2230) and array lengths (2310).

#include <gtest/gtest.h>

#include <functional>

#include "foundation/Constants.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"
#include "ObjectFixtures.h"

namespace ObjectsTest {
namespace {

using Plinthos::NaN;

// Build a Gadget from the text, then pre-calculate it.
std::function<void(Dovrakel::Pools&)> Script(std::string text)
{
    // The text is captured by value because the returned function outlives the parameter. Errors
    // from building and from pre-calculation both land in the pools, which remain after the gadget
    // is gone.
    return [text](Dovrakel::Pools& pools) {
        auto gadget = Build<Gadget>(pools, text);
        gadget->PreCalculeNode();
        gadget->PreCalcule(nullptr, nullptr);
    };
}

// A record of one token for a holder, as an object line or a property line gives it.
Dovrakel::ObjectFields TokenRecord(Dovrakel::Pools& pools, const std::string& word, const std::string& text,
                                   NodeType kind, int line = 4)
{
    // The default line is 4, so an expected row starting with 4 shows that the message took its
    // place and word from this record. A row starting with 0 comes from a holder that was given no
    // token.
    Dovrakel::ObjectFields record;
    record.Pools = &pools;
    record.Word = word;
    record.Tokens = std::vector<ObjectToken>{{text, kind}};
    record.Line = line;
    return record;
}

template <class P>
std::unique_ptr<P> Bare(Dovrakel::Pools& pools)
{
    auto p = std::make_unique<P>();
    p->ObjectFields = BareRecord(&pools);
    return p;
}

// The whole error list is compared, so an additional message fails a case just as a missing one
// does. Differences in spacing between the property classes, such as "1 (excluding)" for decimals
// and "1(including)" for integers, are part of what is pinned.
TEST(PropertyMessages, EveryFormat)
{
    FixtureTable table;
    // These eleven names appear when the mask allows nothing. With the default mask the message
    // stops after the first five. It lists what the mask refuses, not what the node depends on.
    const std::string allNames = "x; xpeak; dreflection; ipeak; fwhm; Variables; xmin; xmax; ymin; ymax; Refinable Variable";
    struct Case {
        const char* name;
        std::function<void(Dovrakel::Pools&)> run;
        std::vector<ErrorRow> errors;
    };
    // The limits of Gadget show in the texts: SCALE runs from 0 up to but not including 1, CYCLES
    // starts at 1, POINTS takes 3 or 6 elements from 0 upwards, and INDICES takes 3. Current
    // decimals are printed with five significant digits, so -0.123456 reads -0.12346.
    const std::vector<Case> cases = {
        {"1134 without data", Script("Gadget\n    SCALE\n"),
         {{2, 1134, "SCALE", "No data was assigned\r\nCorrect syntax: \r\nScale number\r\n"}}},
        {"1134 two tokens", Script("Gadget\n    SCALE 1 (2)\n"), {{2, 1134, "SCALE", "Wrong expression: \"1 (2)\""}}},
        {"1131 malformed token", Script("Gadget\n    SCALE f(x) 2\n"),
         {{2, 1131, "SCALE", "Wrong expression: \"f(x) 2\""}}},
        {"1131 integer that does not parse", Script("Gadget\n    CYCLES 1.5\n"),
         {{2, 1131, "CYCLES", "Wrong expression: \"1.5\""}}},
        {"1131 boolean word", Script("Gadget\n    ACTIVE maybe\n"), {{2, 1131, "ACTIVE", "Wrong expression: \"maybe\""}}},
        {"1131 decimal array given a number", Script("Gadget\n    POINTS 5\n"),
         {{2, 1131, "POINTS", "Wrong expression: \"5\""}}},
        {"1131 integer array given a data extreme", Script("Gadget\n    INDICES xmin\n"),
         {{2, 1131, "INDICES", "Wrong expression: \"xmin\""}}},
        {"1141 property with a block", Script("Gadget\n    TITLE \"a\"\n        LEAF 1\n"), {{2, 1141, "TITLE", ""}}},
        {"2420 no enumerator", Script("Gadget\n    METHOD Foo\n"),
         {{2, 2420, "METHOD", "The value Foo is not a valid enumerator"}}},
        {"2310 decimal array", Script("Gadget\n    POINTS [1 2]\n"),
         {{2, 2310, "POINTS", "Property POINTS must be array of length 3 or 6"}}},
        {"2310 integer array", Script("Gadget\n    INDICES [1 2]\n"),
         {{2, 2310, "INDICES", "Property INDICES must be array of length 3"}}},
        {"2310 three lengths",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyArrayInteger>(pools);
             p->Process(TokenRecord(pools, "P", "[1 2 3 4]", NodeType::Array));
             // Setting the lengths after the value is enough to report the mismatch; no
             // pre-calculation is needed. Four elements match none of 1, 2 and 3.
             p->SetPossibilities(std::vector<std::int32_t>{1, 2, 3});
         },
         {{4, 2310, "P", "Property P must be array of length 1, 2 or 3"}}},
        {"2310 default at initialisation",
         [](Dovrakel::Pools& pools) {
             // No token is processed here, so the default array itself is measured against the
             // allowed length.
             auto p = Bare<PropertyArrayDecimal>(pools);
             p->SetDefault(Gadget::ArrayText("[1 2]"));
             p->SetPossibilities(std::vector<std::int32_t>{3});
         },
         {{0, 2310, "PropertyArrayDecimal", "Property PropertyArrayDecimal must be array of length 3"}}},
        {"2220 decimal maximum excluded", Script("Gadget\n    SCALE 1\n"),
         {{2, 2220, "SCALE", "Decimal property SCALE must be less than 1 (excluding): Current 1"}}},
        {"2220 decimal minimum, value in G5", Script("Gadget\n    SCALE -0.123456\n"),
         {{2, 2220, "SCALE", "Decimal property SCALE must be more than 0 (including): Current -0.12346"}}},
        {"2220 decimal parameter",
         [](Dovrakel::Pools& pools) {
             auto leaf = Build<Leaf>(pools, "LEAF -2\n");
             leaf->PreCalcule(nullptr, nullptr);
         },
         {{1, 2220, "LEAF", "Decimal parameter [1st] of LEAF must be more than 0 (including): Current -2"}}},
        {"2220 integer", Script("Gadget\n    CYCLES 0\n"),
         {{2, 2220, "CYCLES", "Integer of property CYCLES must be more than 1(including): Current 0"}}},
        {"2220 integer parameter",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyInteger>(pools);
             // The index turns the wording from "property" to "parameter number 0". The value 3
             // equals the maximum, which fails because the bound is exclusive.
             p->IndexParameter = 0;
             p->SetMax(std::int32_t{3}, false);
             p->Process(TokenRecord(pools, "Sig", "3", NodeType::Number));
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {{4, 2220, "Sig", "Integer of parameter number 0 must be less than 3(excluding): Current 3"}}},
        {"2220 decimal array element", Script("Gadget\n    POINTS [1 -1 -2]\n"),
         {{2, 2220, "POINTS",
           "Decimal with index 1 of ArrayDecimal property POINTS must be more than 0(including): Current -1"}}},
        {"2220 enumerator", Script("Gadget\n    METHOD FFT\n"),
         {{2, 2220, "METHOD", "Property METHOD must be a enumerator Marquardt, Damping or None: Current FFT"}}},
        {"2220 enumerator parameter",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyEnumerator>(pools);
             p->IndexParameter = 1;
             p->SetPossibilities(std::vector<EP>{EP::Damping});
             // The word is matched in any case and reported by its enumerator name: "none" becomes
             // "None". It is a valid enumerator but not among the possibilities, hence 2220 and
             // not 2420.
             p->Process(TokenRecord(pools, "Sig", "none", NodeType::Variable));
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {{4, 2220, "Sig", "Parameter number 1 must be a enumerator Damping: Current None"}}},
        {"2230 decimal",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyDecimal>(pools);
             p->SetDefault(2.0);
             // Denied values apply to a default too. Here 2 is the second entry of the list, so
             // the whole list has to be searched.
             p->SetDeny(std::vector<double>{1.0, 2.0});
             p->PreCalculeNode();
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {{0, 2230, "PropertyDecimal", "Decimal property PropertyDecimal can't be 2"}}},
        {"2230 integer",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyInteger>(pools);
             p->SetDefault(std::int32_t{3});
             p->SetDeny(std::vector<std::int32_t>{3});
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {{0, 2230, "PropertyInteger", "Integer of property PropertyInteger can't be 3"}}},
        {"2210 decimal",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyDecimal>(pools);
             // A fixed node delivers NaN directly, without relying on a formula that happens to
             // fail.
             p->SetDefault(std::shared_ptr<Node>(std::make_shared<FixedNode>(&pools, NaN)));
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {{0, 2210, "PropertyDecimal", "Decimal property PropertyDecimal returned NaN"}}},
        {"2210 not reported without the peak it depends on",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyDecimal>(pools);
             // The last argument marks the node as dependent on a peak. PreCalcule gets null
             // arguments and thus no peak, so NaN is an expected result here and must stay silent.
             p->SetDefault(std::shared_ptr<Node>(std::make_shared<FixedNode>(&pools, NaN, false, true)));
             p->PreCalcule(nullptr, nullptr, nullptr);
         },
         {}},
        {"2210 decimal array element",
         [](Dovrakel::Pools& pools) {
             auto gadget = Build<Gadget>(pools, "Gadget\n    POINTS [1 2 3]\n");
             // The reference leads into the gadget, which has to stay alive until PreCalcule has
             // run.
             auto& points = gadget->Property<PropertyArrayDecimal>(Points);
             (*points.Value->Elements)[1] = std::make_unique<FixedNode>(&pools, NaN);
             // Drops the stored values, so that PreCalcule takes them from the elements again and
             // meets the NaN node just placed at index 1.
             points.Value->Values.reset();
             points.PreCalcule(nullptr, nullptr, nullptr);
         },
         {{2, 2210, "POINTS", "Decimal with index 1 of ArrayDecimal property POINTS returned NaN"}}},
        {"2100 decimal property",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyDecimal>(pools);
             p->SetDefault(std::shared_ptr<Node>(std::make_shared<FixedNode>(&pools, 1.0, true)));
             // The dependence check is run explicitly through VerifyProcess; it needs no value
             // from pre-calculation.
             p->VerifyProcess();
         },
         {{0, 2100, "PropertyDecimal", "Property PropertyDecimal can't be dependent on: x; xpeak; dreflection; ipeak; fwhm"}}},
        {"2100 decimal parameter, nothing allowed",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyDecimal>(pools);
             p->IndexParameter = 0;
             p->Dependences = DependenceMask{};
             p->Process(TokenRecord(pools, "Sig", "1", NodeType::Number));
             p->Value = std::make_shared<FixedNode>(&pools, 1.0, false, true);
             p->VerifyProcess();
         },
         {{4, 2100, "Sig", "parameter [0] of Sig can't be dependent on: " + allNames}}},
        {"2100 decimal array parameter",
         [](Dovrakel::Pools& pools) {
             auto p = Bare<PropertyArrayDecimal>(pools);
             p->IndexParameter = 2;
             p->Process(TokenRecord(pools, "Sig", "[1 2]", NodeType::Array));
             // The array [1 2] is constant, so the dependence is set by hand to make the check
             // fail.
             p->Value->IsXDependent = true;
             p->VerifyProcess();
         },
         {{4, 2100, "Sig", "Parameter number 2 can't be dependent on: x; xpeak; dreflection; ipeak; fwhm"}}},
    };
    for (const Case& c : cases) {
        auto pools = NewPools();
        c.run(*pools);
        EXPECT_EQ(Errors(*pools), c.errors) << c.name;
    }
}

TEST(PropertyMessages, BoundsAreCheckedAtTheirEdges)
{
    struct Case {
        const char* text;
        bool error;
    };
    for (const Case& c : {Case{"Gadget\n    SCALE 0\n", false}, Case{"Gadget\n    SCALE 0.999\n", false},
                          Case{"Gadget\n    CYCLES 1\n", false}, Case{"Gadget\n    POINTS [0 0 0]\n", false},
                          Case{"Gadget\n    METHOD none\n", false}}) {
        auto pools = NewPools();
        Script(c.text)(*pools);
        EXPECT_EQ(pools->ErrorsCount() > 0, c.error) << c.text;
    }
}

// An error flag describes the latest call of Process, not whether the held value matches the
// latest record.
TEST(PropertyMessages, RejectedTokenKeepsTheValueAndAnUnchangedRecordIsNotParsedAgain)
{
    auto pools = NewPools();
    auto p = Bare<PropertyInteger>(*pools);
    p->Process(TokenRecord(*pools, "CYCLES", "4", NodeType::Number));
    // One record is kept for both calls, because the second call must see it unchanged.
    const Dovrakel::ObjectFields bad = TokenRecord(*pools, "CYCLES", "x", NodeType::Variable);
    p->Process(bad);
    EXPECT_TRUE(p->IsError);
    // The rejected "x" leaves the 4 of the first record in place.
    EXPECT_EQ(p->get_Value(), 4);
    p->Process(bad);
    // The repeated record is skipped as unchanged, which clears the flag although its token is as
    // wrong as before. The error count stays at 1 for the same reason.
    EXPECT_FALSE(p->IsError);
    EXPECT_EQ(pools->ErrorsCount(), 1);
}

}  // namespace
}  // namespace ObjectsTest
