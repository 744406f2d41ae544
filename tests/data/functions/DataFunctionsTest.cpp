// The analytic functions under a DATA object: its calculated pattern is the
// sum of its functions, a function without the radiation it needs stops the
// run, and the factory turns their blocks, in any letter case, into objects
// of their classes and reuses them by position.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/data/DataHarness.h"
#include "FunctionHarness.h"
#include "data/FunctionFactory.h"
#include "data/functions/Chebyshev.h"
#include "data/functions/CosineFourrier.h"
#include "data/functions/DebyeLike.h"
#include "data/functions/FunctionArctangent.h"
#include "data/functions/FunctionPsVoigt.h"
#include "data/functions/Inverse.h"
#include "data/functions/LogDistribution.h"
#include "data/functions/Logistic.h"
#include "data/functions/PolynomialFraction.h"
#include "data/functions/PolynomialInverse.h"
#include "data/functions/ThreePolynomials.h"

namespace DataTest {
namespace {

using namespace Dovrakel::Objects::Functions;
using BackgroundTest::MakeFunction;
using std::numbers::pi;

class AnalyticUnderData : public DataHarness {
protected:
    // The functions of `scripts`, one block each, given to data object 0 in order.
    void Attach(const std::vector<std::string>& scripts)
    {
        FunctionList list;
        list.emplace();
        for (const std::string& script : scripts) {
            list->push_back(MakeFunction(pools, script));
            ASSERT_TRUE(list->back()) << script;
        }
        objects.at(0)->functions = std::move(list);
    }
};

// Chebyshev 2t² − 1 on x = 1 … 5 (t = (x − 3)/2), a logistic step, an
// inverse, a pseudo-Voigt peak and a constant cosine term, point by point.
double Sum(double x)
{
    const double t = (x - 3) / 2;
    const double lorentz = (2 / (pi * 0.5)) / (1 + std::pow(2 * (x - 3) / 0.5, 2));
    const double gauss = std::sqrt(4 * std::log(2.0) / pi) / 0.5 * std::exp(-4 * std::log(2.0) * std::pow((x - 3) / 0.5, 2));
    return (2 * t * t - 1) + 8 / (1 + std::exp(-(x - 3))) + 10 / x + 5 * (0.5 * lorentz + 0.5 * gauss) + 1.5;
}

TEST_F(AnalyticUnderData, PatternIsTheSumOfTheFunctions)
{
    Write("a.xye", "1 10\r\n2 10\r\n3 10\r\n4 10\r\n5 10\r\n");
    Load("DATA \"a.xye\"\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Attach({"CHEBYSHEV 0 0 1", "LOGISTIC 3 8 1", "INVERSE 10", "FUNCTIONPSVOIGT 3 5 0.5 0.5", "COSINEFOURIER 1.5"});
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const DataXYE& data = *objects[0];
    ASSERT_TRUE(data.yCalculated && data.difference);
    for (std::size_t j = 0; j < 5; ++j) {
        const double x = static_cast<double>(j + 1);
        EXPECT_NEAR(data.yCalculated->at(0).at(j), Sum(x), 1e-12) << x;
        EXPECT_EQ(data.difference->at(0).at(j), data.yCalculated->at(0).at(j) - 10) << x;
    }
    // One background curve per function, in block order.
    const auto [curves, names] = data.GetBackgroundData();
    ASSERT_TRUE(curves && names);
    EXPECT_EQ(*names, (std::vector<std::string>{"CHEBYSHEV", "LOGISTIC", "INVERSE", "FUNCTIONPSVOIGT", "COSINEFOURIER"}));
    EXPECT_EQ(curves->at(2), (Segments{{10, 5, 10.0 / 3, 2.5, 2}}));

    // A second calculation starts from zero arrays again.
    const Segments first = *data.yCalculated;
    Calculate();
    EXPECT_EQ(*data.yCalculated, first);
}

TEST_F(AnalyticUnderData, DebyeLikeWithoutARadiationStopsTheRun)
{
    Write("a.xye", "10 1\r\n20 1\r\n");
    Load("DATA \"a.xye\"\n");
    Attach({"INVERSE 10", "DEBYELIKE 3 2"});
    Calculate();
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{
                            {1, 4110, "DEBYELIKE", "It is necessary a radiation to calcule this function"}}));
    EXPECT_EQ(objects[0]->yCalculated, (Segments{{0, 0}}));
}

// The rows the function factory needs for the analytic keywords; until they
// are in its table, the factory cases below cannot run.
TEST(FunctionFactory, FindsEveryAnalyticKeyword)
{
    for (const FunctionKind& kind : AnalyticFunctionKinds())
        EXPECT_NE(FindFunctionKind(kind.Keyword), nullptr) << kind.Keyword;
}

TEST_F(AnalyticUnderData, FactoryFindsTheKeywordsInAnyCase)
{
    Write("a.xye", "1 10\r\n2 10\r\n");
    Load("DATA \"a.xye\"\n"
         "    chebyshev 0 1\n    CosineFourier 1\n    inverse 1\n    PolynomialInverse 0 1\n"
         "    polynomialfraction 0 1\n    DebyeLike 1 1\n    logDistribution 1 0.5\n"
         "    FunctionArcTangent 0 1 1\n    Logistic 0 1 1\n    functionPsVoigt 1 1 1 0.5\n"
         "    threePolynomials 1 1 1 1 1 1 2\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto& list = *objects[0]->functions;
    ASSERT_EQ(list.size(), 11u);
    const std::vector<const std::type_info*> classes{
        &typeid(Chebyshev),          &typeid(CosineFourrier), &typeid(Inverse),         &typeid(PolynomialInverse),
        &typeid(PolynomialFraction), &typeid(DebyeLike),      &typeid(LogDistribution), &typeid(FunctionArctangent),
        &typeid(Logistic),           &typeid(FunctionPsVoigt), &typeid(ThreePolynomials)};
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(typeid(*list[i]), *classes[i]) << i;
}

TEST_F(AnalyticUnderData, FactoryReplacesOnlyTheChangedClass)
{
    Write("a.xye", "1 10\r\n2 10\r\n3 10\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1\n    POLYNOMIAL 2\n    POLYNOMIAL 3\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const std::vector<std::shared_ptr<FunctionBase>> first = *objects[0]->functions;
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1\n    CHEBYSHEV 0 0 1\n    POLYNOMIAL 3\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto& list = *objects[0]->functions;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], first[0]);
    EXPECT_NE(dynamic_cast<Chebyshev*>(list[1].get()), nullptr);
    EXPECT_EQ(list[2], first[2]);
    Calculate();
    // 1 + (2t² − 1) + 3 with t = -1, 0, 1.
    EXPECT_EQ(objects[0]->yCalculated, (Segments{{5, 3, 5}}));
}

}  // namespace
}  // namespace DataTest
