// Background functions under a data object: the keyword table in any letter
// case, reuse and replacement by position, CenteredInMiddle following the
// owner class, POLYNOMIAL's values, the calculated pattern as the sum of the
// functions, and the background curves with their names.

#include <gtest/gtest.h>

#include "DataHarness.h"
#include "data/Polynomial.h"

namespace DataTest {
namespace {

using Dovrakel::Objects::Functions::FunctionBase;
using Dovrakel::Objects::Functions::FunctionList;
using Dovrakel::Objects::Functions::Polynomial;

class Functions : public DataHarness {
protected:
    Polynomial& Function(std::size_t object, std::size_t index)
    {
        return dynamic_cast<Polynomial&>(*objects.at(object)->functions->at(index));
    }
};

TEST_F(Functions, PolynomialAddsItsSeries)
{
    Write("a.xye", "0 1\r\n1 1\r\n2 1\r\n");
    Write("b.xye", "10 1\r\n50 1\r\n90 1\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1 2\n"
         "DATA \"b.xye\"\n    Polynomial 1 2 3\n        CenteredInMiddle true\n"
         "DATA \"a.xye\"\n    POLYNOMIAL \"bkg\" 1 2 3\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    for (std::size_t i = 0; i < objects.size(); ++i) {
        DataXYE& object = *objects[i];
        object.PreCalculeNode();
        object.PreCalcule();
        object.CalculeYc(false);
    }
    EXPECT_EQ(objects[0]->background, (Segments{{1, 3, 5}}));  // 1 + 2x, exactly 1 at x = 0
    // Centred on 10..90: c0 at the middle, the sum at the top, the alternating sum at the bottom.
    EXPECT_EQ(objects[1]->background, (Segments{{2, 1, 6}}));
    // A leading text takes no coefficient.
    EXPECT_EQ(Function(2, 0).values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(objects[2]->background, (Segments{{1, 6, 17}}));
}

TEST_F(Functions, PatternIsTheSumOfTheFunctions)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1\n    POLYNOMIAL 0 1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    const DataXYE& data = *objects[0];
    EXPECT_EQ(data.yCalculated, (Segments{{2, 3}}));
    EXPECT_EQ(data.difference, (Segments{{-8, -7}}));
    EXPECT_EQ(data.Yc, *data.yCalculated);
    Calculate();  // the arrays are cleared before every calculation
    EXPECT_EQ(data.yCalculated, (Segments{{2, 3}}));

    const auto [curves, names] = data.GetBackgroundData();
    ASSERT_TRUE(curves && names);
    EXPECT_EQ(*curves, (std::vector<Segments>{{{1, 1}}, {{1, 2}}}));
    EXPECT_EQ(*names, (std::vector<std::string>{"POLYNOMIAL", "POLYNOMIAL_2"}));
}

TEST_F(Functions, CurveNamesCompareTheWordsAsWritten)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Load("DATA \"a.xye\"\n    Polynomial 1\n    polynomial 1\n    Polynomial 1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    EXPECT_EQ(*objects[0]->GetBackgroundData().second,
              (std::vector<std::string>{"Polynomial", "polynomial", "Polynomial_3"}));
}

TEST_F(Functions, BlocksAreReusedByPosition)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Build("DATA \"a.xye\"\n    POLYNOMIAL 1\n    POLYNOMIAL 2\n    POLYNOMIAL 3\n");
    ASSERT_EQ(objects[0]->functions->size(), 3u);
    const std::vector<std::shared_ptr<FunctionBase>> first = *objects[0]->functions;

    // A changed second block is processed into the same object.
    Build("DATA \"a.xye\"\n    POLYNOMIAL 1\n    POLYNOMIAL 5\n    POLYNOMIAL 3\n");
    EXPECT_EQ(*objects[0]->functions, first);
    EXPECT_EQ(Function(0, 1).Parameters->at(0)->ToString(), "5");

    // Removing the middle block: position 2 takes the third block; the last object goes.
    Build("DATA \"a.xye\"\n    POLYNOMIAL 1\n    POLYNOMIAL 3\n");
    ASSERT_EQ(objects[0]->functions->size(), 2u);
    EXPECT_EQ(objects[0]->functions->at(1), first[1]);
    EXPECT_EQ(Function(0, 1).Parameters->at(0)->ToString(), "3");
    ASSERT_TRUE(objects[0]->ChildrenList.at(DataXYE::FunctionsList));
    EXPECT_EQ(objects[0]->ChildrenList.at(DataXYE::FunctionsList)->size(), 2u);

    Build("DATA \"a.xye\"\n");
    EXPECT_FALSE(objects[0]->ChildrenList.at(DataXYE::FunctionsList));
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

// A function of another class, standing at a position a POLYNOMIAL block takes.
class Other final : public FunctionBase {
public:
    void CalculeYc(Segments&, const Dovrakel::Objects::Functions::DataCarrier&,
                   const Dovrakel::Objects::Functions::DataPoints&) const override
    {
    }
};

TEST_F(Functions, FactoryReplacesAnObjectOfAnotherClass)
{
    Dovrakel::Reader reader(pools);
    reader.Read("DATA \"a.xye\"\n    polynomial 4\n    COSINEFOURRIER 1\n");
    const auto& block = *reader.Tokens.Objects.at(0).Children;
    FunctionList list;
    list.emplace();
    list->push_back(std::make_shared<Other>());
    const auto kept = std::make_shared<Other>();
    list->push_back(kept);

    std::int32_t count = 0;
    ASSERT_TRUE(FunctionBase::FunctionConstruct(block.at(0), list, count, false));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_NE(dynamic_cast<Polynomial*>(list->at(0).get()), nullptr);
    EXPECT_EQ(list->at(1), kept);

    // Spelt like the class, with a double R, the word names no function.
    EXPECT_FALSE(FunctionBase::FunctionConstruct(block.at(1), list, count, false));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list->size(), 2u);
}

TEST_F(Functions, UnknownWordIsReportedByTheParent)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Build("DATA \"a.xye\"\n    COSINEFOURRIER 1\n");
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{
                            {2, 1110, "COSINEFOURRIER", "Unrecognized object or property: \"COSINEFOURRIER\""}}));
}

TEST_F(Functions, IntervalOnlyUnderSimulations)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Build("DATA \"a.xye\"\n    INTERVAL 1 2 3\n");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(),
              (ErrorRow{2, 1110, "INTERVAL", "A interval object must be child only of Simulation or DataSimulation"}));
}

TEST_F(Functions, CenteredInMiddleFollowsTheOwnerClass)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    const std::string script = "DATA \"a.xye\"\n    POLYNOMIAL 1\n"
                               "EXPERIMENTAL \"a.xye\"\n    POLYNOMIAL 1\n"
                               "EXPERIMENTAL \"a.xye\"\n    POLYNOMIAL 1\n        CenteredInMiddle false\n";
    Build(script);
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_FALSE(Function(0, 0).IsCentered());
    EXPECT_TRUE(Function(1, 0).IsCentered());
    EXPECT_FALSE(Function(2, 0).IsCentered());

    // Processed again, a polynomial keeps the default it got when it was made.
    Build("DATA \"a.xye\"\n    POLYNOMIAL 2\n"
          "EXPERIMENTAL \"a.xye\"\n    POLYNOMIAL 2\n"
          "EXPERIMENTAL \"a.xye\"\n    POLYNOMIAL 1\n");
    EXPECT_FALSE(Function(0, 0).IsCentered());
    EXPECT_TRUE(Function(1, 0).IsCentered());
    EXPECT_TRUE(Function(2, 0).IsCentered());
}

TEST_F(Functions, CoefficientsAreVerifiedAtPreCalculation)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1 (sqrt(-1))\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    objects[0]->PreCalculeNode();
    objects[0]->PreCalcule();
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(std::get<1>(Errors().front()), 2210);
    objects[0]->CalculeYc(false);
    EXPECT_EQ(objects[0]->background, (Segments{{0, 0}}));  // a cancelled run adds nothing
}

}  // namespace
}  // namespace DataTest
