// What the refinement engine asks of a variable: the derivative step kept
// from crossing a restraint, a step that stops at a restraint, the undo of a
// step, and the displaced value that expressions and restraints see.

#include <cmath>
#include <string>
#include <vector>

#include "tests/language/nodes/VariableHarness.h"

namespace VariablesTest {
namespace {

// Drives the hooks of a variable by hand, in the order a refinement would use them.
// CalculeDeltaDerivative chooses Delta, the flag IsCalculeDerivative makes the variable answer
// with Value plus Delta, UpdateDeltaCommon applies a step cut at the restraints, and
// RestoreOldValue takes it back. Variables come from short program texts, after which the tests
// set their public fields directly. Dependants keep cached values, so a displacement shows in them
// just after the pools have recalculated them.
struct StepCase {
    const char* Name;
    const char* Declaration;  // of the variable a
    double Value;
    bool Backward;
    double Delta;
    std::vector<std::string> Errors;
};

// GoogleTest uses this to show the row's name when a case fails.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.Name; }

// The usual step is 1e-4 of the value, 0.0002 for 2, and 1e-6 at zero. A restraint nearer than the
// step shortens it to 0.999 of the distance: from 4.9999 to 5 that is 0.0000999 instead of
// 0.00049999. A value already outside uses the distance too and keeps the requested direction, so
// 6 with maximum 5 steps by +0.999. A value exactly on its maximum takes the usual step. In the
// last row Delta is set even though an error is recorded.
const std::vector<StepCase> StepCases = {
    {"relative forward", "a = @1", 2.0, false, 0.0002, {}},
    {"relative backward", "a = @1", 2.0, true, -0.0002, {}},
    {"zero", "a = @1", 0.0, false, 1e-6, {}},
    {"tiny positive", "a = @1", 0.000001, false, 1e-9, {}},
    {"tiny negative", "a = @1", -0.000001, false, 1e-6, {}},
    {"on the maximum", "a = @1 max 5", 5.0, false, 0.0005, {}},
    {"inside, not reaching the maximum", "a = @1 max 5", 4.9999, true, -0.00049999, {}},
    // The step stops short of the restraint it would cross: 0.999 of the distance.
    {"crossing the maximum", "a = @1 max 5", 4.9999, false, 0.999 * (5 - 4.9999), {}},
    {"crossing the minimum backward", "a = @1 min 1", 1.00005, true, -0.999 * (1.00005 - 1), {}},
    {"below the minimum, forward", "a = @1 min 100.5", 100.0, false, 0.4995, {}},
    {"above the maximum, forward", "a = @1 max 5", 6.0, false, 0.999, {}},
    {"below both limits", "a = @1 min 2e6 max 3e6", 1e6, false, 0.999 * 1e6, {}},
    // Both limits act: a fixed positive step, or too close to step at all.
    {"both limits, far apart", "a = @1 min 1 max 1.00000002", 1.00005, true, 1e-10, {}},
    {"both limits, close", "a = @1 min 1 max 1.0000000005", 1.00005, true, 1e-12, {}},
    {"both limits, equal", "a = @1 min 2e6 max 2e6", 2000000.5, true, -0.999 * 0.5,
     {"2500 1 Variable: The minimum (=2E+06) and maximum (=2E+06) of the variable \"a\" are too close. It is "
      "not possible to calculate the derivative"}},
};

class DerivativeSteps : public VariableHarness, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DerivativeSteps, DeltaAndErrors)
{
    const StepCase& c = GetParam();
    Build(std::string(c.Declaration) + "\n");
    ASSERT_TRUE(Errors().empty());
    Variable* a = Find("a");
    // Set past the declaration, which serves for the restraints alone, so a value may start
    // outside them.
    a->Value = c.Value;
    a->CalculeDeltaDerivative(c.Backward);
    EXPECT_NEAR(a->Delta, c.Delta, std::fabs(c.Delta) * 1e-9);
    EXPECT_EQ(std::signbit(a->Delta), std::signbit(c.Delta));
    EXPECT_EQ(Errors(), c.Errors);
}

INSTANTIATE_TEST_SUITE_P(Steps, DerivativeSteps, ::testing::ValuesIn(StepCases), [](const auto& info) {
    std::string name;
    // Test names allow no blanks or commas, so these become underscores and the row names must
    // still differ afterwards. The cast matters because isalnum is undefined for negative
    // characters.
    for (const char ch : std::string(info.param.Name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

using RefinementHooksTest = VariableHarness;

TEST_F(RefinementHooksTest, TheTwoSidesOfAClampedStepKeepOppositeSigns)
{
    // Near the maximum both sides are shortened or kept, never turned.
    Build("a = @4.9999 min 4.99985 max 5\n");
    Variable* a = Find("a");
    a->CalculeDeltaDerivative(false);
    const double forward = a->Delta;
    a->CalculeDeltaDerivative(true);
    const double backward = a->Delta;
    EXPECT_GT(forward, 0.0);
    EXPECT_LT(backward, 0.0);
    EXPECT_LT(a->Value + forward, 5.0);
    EXPECT_GT(a->Value + backward, 4.99985);
}

TEST_F(RefinementHooksTest, AnImposedStepIsOnlyTurned)
{
    Build("a = @2\n");
    Variable* a = Find("a");
    // With a step imposed, the call keeps the size already in Delta, here 0.03, and applies just
    // the direction. Neither 0.5 nor the usual 0.0002 replaces it.
    a->FixedStep = 0.5;
    a->Delta = 0.03;
    a->CalculeDeltaDerivative(true);
    EXPECT_EQ(a->Delta, -0.03);
}

struct UpdateCase {
    const char* Declaration;
    double Step;
    double Value;
    double LastStep;
    bool AtLimit;
};

TEST_F(RefinementHooksTest, StepsStopAtTheRestraints)
{
    // LastStep holds the step really taken, not the one asked for: from 5 with minimum 4, a step
    // of -2 ends at 4 and counts as -1.
    const std::vector<UpdateCase> cases = {
        {"a = @5 min 4", -2.0, 4.0, -1.0, true},
        {"a = @5 min 4", 0.5, 5.5, 0.5, false},
        {"a = @5 max 6", 3.0, 6.0, 1.0, true},
        {"a = @5", 3.0, 8.0, 3.0, false},
        {"a = @0.7 min 0.1", -1.0, 0.1, -0.6, true},  // the limited step rounded to 12 decimals
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(std::string(c.Declaration) + " step " + std::to_string(c.Step));
        // Each case declares a again, so the previous one has to go first.
        pools.VariablesClear();
        Build(std::string(c.Declaration) + "\n");
        Variable* a = Find("a");
        a->UpdateDeltaCommon(c.Step);
        // Compared exactly: a stopped value must be the limit itself, not a sum that comes close
        // to it.
        EXPECT_EQ(a->Value, c.Value);
        EXPECT_EQ(a->LastStep, c.LastStep);
        EXPECT_EQ(a->AtLimit, c.AtLimit);
    }
}

TEST_F(RefinementHooksTest, ANaNStepMakesTheValueNaN)
{
    Build("a = @5\n");
    Variable* a = Find("a");
    a->LastStep = 0.25;
    a->UpdateDeltaCommon(NaN);
    EXPECT_TRUE(std::isnan(a->Value));
    // The NaN spoils the value but does not overwrite the last real step.
    EXPECT_EQ(a->LastStep, 0.25);
}

TEST_F(RefinementHooksTest, RestoreOldValueOnce)
{
    Build("a = @5 min 4\n");
    Variable* a = Find("a");
    EXPECT_EQ(a->OldValue, Variable::NoOldValue);
    // The caller saves the value before the step; the marker NoOldValue means there is nothing to
    // undo.
    a->OldValue = a->get_Value();
    a->UpdateDeltaCommon(-1.0);
    a->OutOfLimits = true;
    a->RestoreOldValue();
    EXPECT_EQ(a->Value, 5.0);
    EXPECT_FALSE(a->OutOfLimits);
    // Restoring uses up the saved value. The second call below therefore changes neither Value nor
    // OutOfLimits.
    EXPECT_EQ(a->OldValue, Variable::NoOldValue);
    a->Value = 4.5;
    a->OutOfLimits = true;
    a->RestoreOldValue();
    EXPECT_EQ(a->Value, 4.5);
    EXPECT_TRUE(a->OutOfLimits);
}

TEST_F(RefinementHooksTest, DisplacedValuesAndRestraints)
{
    Run("a = @5 max 5.0002\nb = 2*a\nc = 10 min 2*a\n");
    ASSERT_TRUE(Errors().empty());
    Variable* a = Find("a");
    Variable* b = Find("b");
    Variable* c = Find("c");
    // 5 + 0.0005 = 5.0005 lies above the maximum of 5.0002, which would otherwise be reported.
    a->Delta = 0.0005;
    a->IsCalculeDerivative = true;
    // The displaced variable passes its maximum without a report.
    EXPECT_EQ(a->get_Value(), 5.0005);
    EXPECT_EQ(a->GetValue(nullptr, nullptr, nullptr), 5.0005);
    // Its dependants see the displacement once their caches are refreshed.
    pools.CalculeAllVariablesThatDependOf(a->Key);
    // 2 * 5.0005. Without the recalculation above, b would answer with its cached 10.
    EXPECT_EQ(b->GetValue(nullptr, nullptr, nullptr), 10.001);
    // A restraint over the displaced variable counts as absent.
    EXPECT_EQ(c->GetValue(nullptr, nullptr, nullptr), 10.0);
    EXPECT_TRUE(Errors().empty());

    // The flag has to be off before the dependants are recalculated, or they would cache the
    // displaced value again.
    a->IsCalculeDerivative = false;
    pools.CalculeAllVariablesThatDependOf(a->Key);
    EXPECT_EQ(b->GetValue(nullptr, nullptr, nullptr), 10.0);
    // Undisplaced, the same minimum is checked.
    a->Value = 5.0001;
    // The minimum is now 2 * 5.0001 = 10.0002, so 10 is reported as too low but returned
    // unchanged. The message shows the limit in short form, as 10.
    EXPECT_EQ(c->GetValue(nullptr, nullptr, nullptr), 10.0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "3110 3 Variable: Variable \"c\" = 10 (line 3) is less than minimum 10"}));
}

TEST_F(RefinementHooksTest, OutOfLimitsKeepsReportingARefinableVariable)
{
    Build("a = @5 max 6\n");
    Variable* a = Find("a");
    a->ProcessDependence();
    // The flag alone triggers the report: 5 is below the maximum of 6, and the value is still
    // returned.
    a->OutOfLimits = true;
    EXPECT_EQ(a->GetValue(nullptr, nullptr, nullptr), 5.0);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"3110 1 Variable: Variable \"a\" = 5 (line 1) is out of defined limits"}));
}

TEST_F(RefinementHooksTest, TextForms)
{
    Build("\n\n\nCELL $1{1.23456789}\nb = 2\n");
    Variable* hidden = Find("$1");
    EXPECT_EQ(hidden->ToStringWithValueLine(), "Variable implicit = 1.2346 (line 4)");
    hidden->Value = NaN;
    // A NaN value is left out of the text together with its equals sign.
    EXPECT_EQ(hidden->ToStringWithValueLine(), "Variable implicit (line 4)");
    EXPECT_EQ(Find("b")->ToString(), "Variable b");
    EXPECT_EQ(Find("b")->IdentifierToTerminal(), "\"b\"");
}

TEST_F(RefinementHooksTest, OrderAndNames)
{
    Build("a = 1\nA = 2\nb = 2\n");
    Variable* a = Find("a");
    Variable* A = Find("A");
    Variable* b = Find("b");
    // Two variables compare by name without regard to letter case, so a and A are equal although
    // their values are 1 and 2.
    EXPECT_EQ(a->CompareTo(std::any(A)), 0);
    EXPECT_EQ(a->CompareTo(std::any(b)), -1);
    // A number is accepted as well, and b, whose value is 2, ranks above 1.5. An empty operand
    // ranks below a variable, and a string throws.
    EXPECT_EQ(b->CompareTo(std::any(1.5)), 1);
    EXPECT_EQ(a->CompareTo(std::any()), 1);
    EXPECT_THROW(a->CompareTo(std::any(std::string("x"))), std::invalid_argument);

    EXPECT_TRUE(Variable::IsWordVariable("a = 5", pools));
    EXPECT_TRUE(Variable::IsWordVariable("A = 5", pools));
    // Here letter case counts: a and A are both declared and match, while B does not match the
    // declared b.
    EXPECT_FALSE(Variable::IsWordVariable("B = 5", pools));
    EXPECT_FALSE(Variable::IsWordVariable(" ", pools));
}

}  // namespace
}  // namespace VariablesTest
