// The CALCULATION object over real DATA objects: its properties, the check of
// the loaded data, the cycles of each run mode, the repair of a step that
// breaks an expression, and the uncertainties propagated after a run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "data/Calculation.h"
#include "data/DataHarness.h"
#include "foundation/ProgressLine.h"
#include "language/objects/PropertyInteger.h"

namespace {

using Dovrakel::Objects::Calculation;
using ::testing::HasSubstr;

class CalculationTest : public DataTest::DataHarness {
protected:
    // A calculation of this run state processed from the CALCULATION block of
    // `settings` (read apart, so that the run's variables stay as built), or
    // from an empty block; then its initial pre-calculation.
    Calculation& MakeCalculation(const std::string& settings = "")
    {
        Dovrakel::ObjectFields empty;
        empty.Pools = &pools;
        calculation = std::make_unique<Calculation>(empty);
        if (!settings.empty()) {
            Dovrakel::Pools scratch{std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                    std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                                    std::make_shared<Plinthos::Numbers::NumberServices>()};
            Dovrakel::Reader reader(scratch);
            reader.Read(settings);
            for (Dovrakel::ObjectFields r : reader.Tokens.Objects)
                if (Dovrakel::Objects::ToUpperAscii(r.Word.value_or("")) == "CALCULATION") {
                    Rebind(r);
                    calculation->Process(r);
                    break;
                }
        }
        calculation->PreCalculeNode();
        calculation->PreCalcule(nullptr, nullptr);
        return *calculation;
    }

    void Rebind(Dovrakel::ObjectFields& record)
    {
        record.Pools = &pools;
        if (record.Children)
            for (auto& child : *record.Children) Rebind(child);
    }

    // The variables of the script as the builder makes them (expressions
    // resolved), then its data objects with their files read.
    void LoadWithVariables(const std::string& script)
    {
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        pools.set_IsBuilding(true);
        const auto& declared = reader.Tokens.VariablesExplicit;
        for (std::size_t i = 0; i < declared.size(); ++i) {
            auto variable = std::make_shared<DataTest::Variable>(declared[i]);
            variable->Key = static_cast<std::int32_t>(i);
            pools.VariablesTryAdd(variable);
        }
        pools.VariablesProcessKeyList();
        pools.set_IsBuilding(false);
        for (const auto& [key, v] : pools.VariablesRead()) v->ProcessDependence();
        for (const auto& [key, v] : pools.VariablesRead()) v->GetValue(nullptr, nullptr, nullptr);
        Load(script);
    }

    // The number of "Cycle n" lines of the terminal.
    int CycleLines() const
    {
        const std::string t = pools.get_TerminalText();
        const std::regex cycle("\r\n *Cycle [0-9]+");
        return static_cast<int>(std::distance(std::sregex_iterator(t.begin(), t.end(), cycle), std::sregex_iterator()));
    }

    std::unique_ptr<Calculation> calculation;
};

// x = 10, 10.5 ... 20 and y = 3 + 0.5 x with a small alternating offset.
std::string Line21()
{
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i <= 20; ++i) rows.emplace_back(10 + 0.5 * i, 3 + 0.5 * (10 + 0.5 * i) + (i % 2 ? 0.1 : -0.1));
    return DataTest::TwoColumns(rows);
}

TEST_F(CalculationTest, PropertiesTakeTheirDefaultsAndGoBackToThem)
{
    Calculation& c = MakeCalculation();
    EXPECT_EQ(c.get_cycles(), 3);
    EXPECT_TRUE(c.get_isMarquardt());
    EXPECT_TRUE(c.get_Boolean(Calculation::DerivationBothSide));
    EXPECT_FALSE(c.get_Boolean(Calculation::RapidyRecalcule));
    EXPECT_TRUE(c.get_Boolean(Calculation::DynamicLambda));
    EXPECT_TRUE(c.get_Boolean(Calculation::ManageHighCorrelation));
    EXPECT_EQ(c.highCorrelationLimit, 0.99);
    EXPECT_FALSE(pools.get_IsProfileInPeak());

    Calculation& s = MakeCalculation("CALCULATION\n    Cycles 7\n    Stabilization Damping\n    DynamicLambda false\n"
                                     "    CalculeProfileInPeak true\n    HighCorrelationLimit 0.9\n");
    EXPECT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    EXPECT_EQ(s.get_cycles(), 7);
    EXPECT_TRUE(s.get_isDamping());
    EXPECT_FALSE(s.get_Boolean(Calculation::DynamicLambda));
    EXPECT_EQ(s.highCorrelationLimit, 0.9);
    EXPECT_TRUE(pools.get_IsProfileInPeak());
    s.Reset();
    EXPECT_EQ(s.get_cycles(), 3);
    EXPECT_TRUE(s.get_isMarquardt());
    EXPECT_TRUE(s.get_Boolean(Calculation::DynamicLambda));
}

TEST_F(CalculationTest, PropertyLimitsAreCheckedByThePreCalculation)
{
    MakeCalculation("CALCULATION\n    HighCorrelationLimit 1.5\n");
    ASSERT_EQ(pools.ErrorsCount(), 1);
    EXPECT_EQ(pools.ErrorsRead().front().Code, 2220);
}

TEST_F(CalculationTest, DataThatIsNotLoadedIsRefused)
{
    Write("a.xye", Line21());
    Build("a = @1\nDATA \"a.xye\"\n    POLYNOMIAL a\n");  // files not read
    Calculation& c = MakeCalculation();
    EXPECT_TRUE(c.Calcule(objects, 'W'));
    EXPECT_EQ(Errors(), (std::vector<DataTest::ErrorRow>{{0, 4320, "Calculation", "Some experimental data is not properly loaded"}}));
    EXPECT_THAT(pools.get_TerminalText(), Not(HasSubstr("Statistical factors")));
}

struct ModeCase {
    char mode;
    int cyclesProperty;
    int cycleLines;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << '-' << c.mode << " Cycles " << c.cyclesProperty; }

class RunModes : public CalculationTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RunModes, TheModeFixesTheNumberOfCycles)
{
    const ModeCase m = GetParam();
    Write("a.xye", Line21());
    const std::string settings = "CALCULATION\n    Cycles " + std::to_string(m.cyclesProperty) + "\n";
    Load(settings + "a = @1\nb = @0\nDATA \"a.xye\"\n    POLYNOMIAL a b\n        CenteredInMiddle false\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculation& c = MakeCalculation(settings);
    EXPECT_TRUE(c.Calcule(objects, m.mode));
    EXPECT_EQ(CycleLines(), m.cycleLines) << pools.get_TerminalText();
    EXPECT_EQ(pools.get_TerminalText().find("Initial: ") != std::string::npos, m.cycleLines > 0);
    EXPECT_THAT(pools.get_TerminalText(), HasSubstr("Statistical factors: Chi2 "));
}

// The linear fit lands in cycle 1 and stops after cycle 2, so only the modes
// that allow fewer cycles show fewer.
INSTANTIATE_TEST_SUITE_P(Table, RunModes,
                         ::testing::Values(ModeCase{'I', 5, 0}, ModeCase{'r', 5, 0}, ModeCase{'S', 5, 1},
                                           ModeCase{'W', 1, 1}, ModeCase{'W', 5, 2}, ModeCase{'M', 1, 2},
                                           ModeCase{'?', 1, 1}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             const char mode = info.param.mode;
                             return (mode == '?' ? std::string("Unknown") : std::string(1, mode)) + "Cycles" +
                                    std::to_string(info.param.cyclesProperty);
                         });

// A cycle that outlasts the progress interval says, while it runs, which cycle it is and what
// it does; the interval is shortened so that an ordinary cycle outlasts it.
TEST_F(CalculationTest, ALongCycleShowsWhatItDoes)
{
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i <= 200000; ++i)
        rows.emplace_back(10 + 0.0001 * i, 3 + 0.5 * (0.0001 * i) + (i % 2 ? 0.1 : -0.1));
    Write("a.xye", DataTest::TwoColumns(rows));
    Load("a = @1\nb = @0\nc = @0\nDATA \"a.xye\"\n    POLYNOMIAL a b c\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculation& c = MakeCalculation("CALCULATION\n    Cycles 1\n");
    Plinthos::ProgressLine::SetInterval(std::chrono::microseconds(200));
    const bool done = c.Calcule(objects, 'W');
    Plinthos::ProgressLine::SetInterval(std::chrono::seconds(5));
    EXPECT_TRUE(done);
    EXPECT_THAT(pools.get_TerminalText(),
                ::testing::ContainsRegex("\r\n *Cycle 1, (derivatives|the step)[^\r]* \\([0-9]+ s\\)"));
}

TEST_F(CalculationTest, AShiftThatBreaksAnExpressionIsDampedByHalving)
{
    // y = sqrt(a): from a = 1 towards y = 0.1 the full Gauss-Newton step goes below 0.
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i <= 20; ++i) rows.emplace_back(10 + 0.5 * i, 0.1 + (i % 2 ? 0.01 : -0.01));
    Write("f.xye", DataTest::TwoColumns(rows));
    LoadWithVariables("a = @1\ns = sqrt(a)\nDATA \"f.xye\"\n    POLYNOMIAL s\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculation& c = MakeCalculation();
    EXPECT_TRUE(c.Calcule(objects, 'S'));
    EXPECT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    const std::string t = pools.get_TerminalText();
    EXPECT_THAT(t, ::testing::ContainsRegex(
                       "\r\n        There were problems updating the variables:"
                       "\r\n            Line 2, Code 2210, Message \"Data value is NaN\", Object SquareRoot, Detail \"[^\"]*\""
                       "\r\n            The problematic variables were successfully damped. \\[[0-9]+ms\\]"));
    // The full shift is (m - 1) / 0.5 for the mean m of y; half of it is kept: a = m.
    EXPECT_NEAR(Find("a")->Value, 0.1 - 0.01 / 21, 1e-8);  // central differences
    EXPECT_NEAR(c.Chi2, c.factors.ssr / 20, 1e-15);
}

// The patterns a run keeps (a pattern asked for again at the same values is
// handed out again) are of that run only: the next run at the same values,
// over other points, calculates the pattern of those points.
TEST_F(CalculationTest, APatternIsKeptForOneRunOnly)
{
    Write("f.xye", Line21());
    LoadWithVariables("a = @2\nDATA \"f.xye\"\n    POLYNOMIAL 0 a\n");
    Calculation& c = MakeCalculation();
    ASSERT_TRUE(c.Calcule(objects, 'I')) << pools.get_TerminalText();
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i <= 20; ++i) rows.emplace_back(10 + 0.5 * i + 0.02 * i * i, 1.0);
    Write("g.xye", DataTest::TwoColumns(rows));
    // Both files written within one tick of a coarse file clock.
    std::filesystem::last_write_time(folder / "g.xye", std::filesystem::last_write_time(folder / "f.xye"));
    Load("a = @2\nDATA \"g.xye\"\n    POLYNOMIAL 0 a\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    ASSERT_TRUE(c.Calcule(objects, 'I')) << pools.get_TerminalText();
    // Under DATA the polynomial is not centred: 0 + a x.
    ASSERT_EQ(c.step().yc.size(), rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) EXPECT_EQ(c.step().yc[j], 2 * rows[j].first) << j;
}

TEST_F(CalculationTest, AfterALinearEstimateTheFinalPatternIsExact)
{
    // y = sqrt(a) towards y = 0.5 from a = 0.64: cycle 1 is exact, cycle 2 a
    // Broyden cycle whose pattern is the linear estimate.
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i <= 10; ++i) rows.emplace_back(i, 0.5);
    Write("f.xye", DataTest::TwoColumns(rows));
    const std::string settings = "CALCULATION\n    Cycles 2\n    RapidyRecalcule true\n";
    LoadWithVariables(settings + "a = @0.64\ns = sqrt(a)\nDATA \"f.xye\"\n    POLYNOMIAL s\n");
    Calculation& c = MakeCalculation(settings);
    ASSERT_TRUE(c.Calcule(objects, 'W')) << pools.get_TerminalText();
    EXPECT_EQ(CycleLines(), 2);
    const double exact = std::sqrt(Find("a")->Value);
    ASSERT_EQ(c.step().yc.size(), 11u);
    for (const double y : c.step().yc) EXPECT_EQ(y, exact);
    for (const double y : objects[0]->Yc.at(0)) EXPECT_EQ(y, exact);
    EXPECT_DOUBLE_EQ(c.factors.ssr, 11 * (0.5 - exact) * (0.5 - exact));
}

TEST_F(CalculationTest, UncertaintiesFollowTheExpressions)
{
    LoadWithVariables("a = @1.5{±0.1}\nb = -4\nc = a*b\nd = c + 1\n");
    Calculation& calc = MakeCalculation();
    calc.CalculeESD();
    EXPECT_NEAR(Find("c")->get_ESD(), 0.4, 1e-9);
    EXPECT_NEAR(Find("d")->get_ESD(), 0.4, 1e-9);
    EXPECT_EQ(Find("b")->get_ESD(), 0.0);
    EXPECT_NEAR(Find("a")->get_ESD(), 0.1, 1e-15);
}

TEST_F(CalculationTest, AVariableTakenOutOfTheFitStaysUndetermined)
{
    LoadWithVariables("a = @1.5\nk = @2\nc = a*3\n");
    Calculation& calc = MakeCalculation();
    Find("a")->set_ESD(NAN);
    Find("k")->set_ESD(NAN);
    calc.removedInRun = {Find("a")->Key};
    calc.CalculeESD();
    EXPECT_TRUE(std::isnan(Find("a")->get_ESD()));
    // The propagation counts only sources with a determined uncertainty.
    EXPECT_EQ(Find("c")->get_ESD(), 0.0);
    EXPECT_EQ(Find("k")->get_ESD(), 0.0);  // never fitted: exact
}

}  // namespace
