// Expression text to value, or to the one error it records (code, source,
// detail): precedence and associativity, literals with signs and
// uncertainties, constants, groups, the function table, every operator and
// function with its own error text, and the list functions' argument reading.

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>

#include "NodesFixture.h"

namespace NodesTest {
namespace {

// Feeds tables of expression texts to one parameterised test body, which parses a text,
// pre-calculates the tree unless the parse cancelled the run, evaluates it with no context, and
// compares the value and the recorded errors with the row. The fixture gives each row its own
// pools, so an error or a cancelled run does not reach the next row. With null contexts an
// undeclared name such as a reads NaN, which lets rows tell a quiet NaN from a reported one.
constexpr double Inf = std::numeric_limits<double>::infinity();

// The first error recorded, and how many there are.
struct Expected {
    // Source is compared with the error's Object, the name of the node that recorded it. All texts
    // are matched exactly, down to a closing full stop.
    int32_t Code;
    const char* Source;
    const char* Detail;
    // Rows where a second check also reports set 2; the fields above still describe the first
    // error.
    size_t Count = 1;
};

struct Case {
    const char* Text;
    double Value;                     // NaN: the result is NaN (after a parse error, the partial tree's)
    std::optional<Expected> Error;    // none: no error at all
};

// GoogleTest finds this by argument lookup and prints the text in failure messages instead of the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << '[' << c.Text << ']'; }

// The text's letters and digits with its operators spelt out, then the index (two texts may spell alike).
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    // GoogleTest wants unique names of letters, digits and underscores, so a character with no
    // word here is dropped. Both "2 - -3" and "2--3" become 2MinusMinus3 and differ just by their
    // index, _7 and _8; the empty text becomes _27.
    const std::pair<char, const char*> words[] = {{'+', "Plus"}, {'-', "Minus"}, {'*', "Times"},
                                                  {'/', "Over"}, {'^', "Pow"},   {'.', "Point"}};
    std::string name;
    for (const char* p = info.param.Text; *p != '\0'; ++p) {
        const char ch = *p;
        // The plain ASCII ranges also drop the bytes of the ± sign.
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
            name += ch;
        for (const auto& [symbol, word] : words)
            if (ch == symbol)
                name += word;
    }
    return name + "_" + std::to_string(info.index);
}

class ExpressionTest : public NodesFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ExpressionTest, ValueOrError)
{
    const Case& c = GetParam();
    auto root = Parse(c.Text);
    // After a parse error the partial tree is evaluated as it stands: "2 3" still gives 2 next to
    // its error.
    if (!pools.get_IsCancel()) root->PreCalculeNode();
    const double value = root->GetValue(nullptr, nullptr, nullptr);

    // Read after the evaluation, so that errors of the parse, the pre-calculation and the
    // evaluation all count.
    const auto errors = pools.ErrorsRead();
    if (c.Error) {
        // A wrong count ends the test here, before errors[0] is indexed. The message tests for an
        // empty list because back() needs an element.
        ASSERT_EQ(errors.size(), c.Error->Count) << (errors.empty() ? "" : errors.back().ErrorToString());
        EXPECT_EQ(errors[0].Code, c.Error->Code);
        EXPECT_EQ(errors[0].Object, c.Error->Source);
        EXPECT_EQ(errors[0].Detail, c.Error->Detail);
        // The line the fixture passes to Process; errors found during evaluation must carry it
        // too.
        EXPECT_EQ(errors[0].Line, 7);
    } else {
        // The streamed part runs just on failure, when there is an element 0.
        EXPECT_TRUE(errors.empty()) << errors[0].ErrorToString();
    }
    // NaN equals nothing, itself included, so it needs its own test. Infinity and zero are
    // compared exactly, because a tolerance relative to them would be infinite or zero. Other
    // values may differ by 1e-14 of their size, about 1.5e-12 for 150.1.
    if (std::isnan(c.Value))
        EXPECT_TRUE(std::isnan(value)) << value;
    else if (std::isinf(c.Value) || c.Value == 0.0)
        EXPECT_EQ(value, c.Value);
    else
        EXPECT_NEAR(value, c.Value, std::fabs(c.Value) * 1e-14);
}

constexpr double Pi = std::numbers::pi;

// Powers group from the left: 2^3^2 is 8^2 = 64, not 2^9 = 512. A sign after an operator belongs
// to the literal, so 2--3 is 5, while "-a" is read as a number that consists of "-" alone. An
// uncertainty in braces leaves the value as it is, even when unreadable as in {x}. In "2*(3 4)"
// the group keeps its first operand, hence 6 beside the error. Empty text and a missing right
// operand give NaN without an error.
INSTANTIATE_TEST_SUITE_P(Grammar, ExpressionTest, ::testing::Values(
    Case{"2^3^2", 64, {}},
    Case{"8/4/2", 1, {}},
    Case{"2+3*4^2", 50, {}},
    Case{"10-4+3", 9, {}},
    Case{"12/3*2", 8, {}},
    Case{" 2 *\t( 1 + 2 ) ", 6, {}},
    Case{"2*-3", -6, {}},
    Case{"2 - -3", 5, {}},
    Case{"2--3", 5, {}},
    Case{"1.5e2+1E-1", 150.1, {}},
    Case{"-a", 0, Expected{1230, "Number", "Incorrectly formatted number (-)"}},
    Case{"pi", Pi, {}},
    Case{"Pi", Pi, {}},
    Case{"PI*2", 2 * Pi, {}},
    Case{"e", 2.718281828459045, {}},
    Case{"hplanck", 4.135667696e-15, {}},
    Case{"CLight", 299792458, {}},
    Case{"navog", 6.02214076e+23, {}},
    Case{"nan", NaN, {}},
    Case{"sqrt(4) + abs(-2)", 4, {}},
    Case{"SQRT()", NaN, Expected{1210, "Node", "A function must have a decimal parameters (SQRT())"}},
    Case{"1+foo(2)", NaN, Expected{1220, "Node", "Unknown function (1+foo(2))"}},
    Case{"2 3", 2, Expected{1210, "Node", "Expression formatting error: 2 3"}},
    Case{"(2+3", NaN,
         Expected{1210, "Node",
                  "Expression formatting error: (2+3\r\nThere is an open parenthesis ( without a close parenthesis"}},
    Case{"2*(3 4)", 6, Expected{1210, "Parenthesis", "Expression formatting error: 3 4"}},
    Case{"sqrt(1 2)", 1, Expected{1210, "SquareRoot", "Expression formatting error: 1 2"}},
    Case{"[1 2]", NaN, Expected{1210, "Node", "Expression formatting error: [1 2]"}},
    Case{"", NaN, {}},
    Case{"2+", NaN, {}},
    Case{"1.5{0.2}", 1.5, {}},
    Case{"1.25{±0.03}*2", 2.5, {}},
    Case{"1.5{x}", 1.5, {}}), CaseName);

// Dividing a nonzero number by zero is a valid signed infinity; an error needs numeric operands
// whose result is NaN, such as infinity minus infinity. A negative base works with a whole
// exponent, (-8)^3 = -512, but not with 1/3. Zero does not absorb NaN: a*0 stays NaN.
INSTANTIATE_TEST_SUITE_P(Operators, ExpressionTest, ::testing::Values(
    Case{"1/0", Inf, {}},
    Case{"-1/0", -Inf, {}},
    Case{"(1/0)-(1/0)", NaN, Expected{2210, "Subtract", "The operation Subtract returns NaN."}},
    Case{"0*(1/0)", NaN, Expected{2210, "Multiply", "The operation Multiply returns NaN."}},
    Case{"0/0", NaN, Expected{2210, "Divide", "The operation Divide returns NaN."}},
    Case{"(1/0)+(-1/0)", NaN, Expected{2210, "Sum", "The operation Sum returns NaN."}},
    Case{"(-8)^(1/3)", NaN, Expected{2210, "Power", "The operation Power returns NaN."}},
    Case{"(-8)^3", -512, {}},
    Case{"0^-1", Inf, {}},
    // A NaN operand is no error of the operator: only numbers that give NaN are.
    Case{"nan+1", NaN, {}},
    Case{"0*nan", NaN, {}},
    Case{"a*0", NaN, {}}), CaseName);

// Angles are in radians, log has base 10 and ln base e. Zero gives -infinity quietly in both,
// while a negative argument is an error. An argument outside -1 to 1 gets code 2220 and its value
// in the text; the other failures here use 2210. A NaN argument adds no error, so cos(sqrt(-1))
// reports just the inner square root.
INSTANTIATE_TEST_SUITE_P(Functions, ExpressionTest, ::testing::Values(
    Case{"abs(-2.5)", 2.5, {}},
    Case{"acos(-1)", Pi, {}},
    Case{"acos(2)", NaN,
         Expected{2220, "ArcCossine", "The function ArcCossine calcule number between -1 and 1. Current value: 2"}},
    Case{"asin(1)", Pi / 2, {}},
    Case{"asin(-1.5)", NaN,
         Expected{2220, "ArcSine", "The function ArcSine calcule number between -1 and 1. Current value: -1.5"}},
    Case{"atan(1)", Pi / 4, {}},
    Case{"atan(1/0)", Pi / 2, {}},
    Case{"cos(pi)", -1, {}},
    Case{"cos(1/0)", NaN, Expected{2210, "Cossine", "The operation Cossine returns NaN"}},
    Case{"deg(pi)", 180, {}},
    Case{"log(1000)", 3, {}},
    Case{"log(-1)", NaN, Expected{2210, "Logarithm", "There is no Natural Logarithm of a negative number"}},
    Case{"log(0)", -Inf, {}},
    Case{"ln(e)", 1, {}},
    Case{"ln(0)", -Inf, {}},
    Case{"ln(-1)", NaN, Expected{2210, "LogarithmNatural", "There is no Natural Logarithm of a negative number"}},
    Case{"rad(180)", Pi, {}},
    Case{"sin(pi/2)", 1, {}},
    Case{"sin(1/0)", NaN, Expected{2210, "Sine", "The operation Sine returns NaN"}},
    Case{"sqrt(2.25)", 1.5, {}},
    Case{"sqrt(-4)", NaN, Expected{2210, "SquareRoot", "There is no SquareRoot of a negative number"}},
    Case{"tan(pi/4)", 1, {}},
    Case{"tan(1/0)", NaN, Expected{2210, "Tangent", "The operation Tangent returns NaN."}},
    Case{"TAN(-1/0)", NaN, Expected{2210, "Tangent", "The operation Tangent returns NaN."}},
    Case{"sqrt(nan)", NaN, {}},
    Case{"acos(nan)", NaN, {}},
    Case{"cos(sqrt(-1))", NaN, Expected{2210, "SquareRoot", "There is no SquareRoot of a negative number"}}), CaseName);

// sqrt(pi / ln 2) / 2: the integral breadth of a Gaussian of unit full width.
constexpr double GaussBreadth = 1.0644670194312262;

// A second argument of 0 removes the spread of a draw, so RANDON(5 0) is exactly 5 and can be
// tested. A wrong argument count has code 2220 for the two random functions and 2430 for psVoigtH
// and LogDistribution. The written-out coefficients add up to 1, as in 0.72928 + 0.19289 +
// 0.07783, so PSVOIGTHLORENTZ(2 1) is 2. Zero passes the "must be positive" checks: LOGDIST(0 1 1)
// has a value, LOGDIST(-1 1 1) an error.
INSTANTIATE_TEST_SUITE_P(ListFunctions, ExpressionTest, ::testing::Values(
    Case{"RANDON(5 0)", 5, {}},
    Case{"RANDON(5)", NaN, Expected{2220, "Randon", "Function Randon must have 2 decimal parameters"}},
    Case{"RANDONGAUSS(3 0)", 3, {}},
    Case{"randongauss(1 2 3)", NaN,
         Expected{2220, "RandonGauss", "Function RandonGauss must have 2 decimal parameters"}},
    Case{"RANDON((1/0) (1/0))", NaN, Expected{2210, "Randon", "The operation Randon returns NaN"}},
    Case{"RANDON(nan 1)", NaN, {}},
    Case{"PSVOIGTH(1)", NaN, Expected{2430, "psVoigtH", "Function psVoigtH must have 2 decimal parameters"}},
    Case{"PSVOIGTH(1 0)", 1, {}},
    Case{"PSVOIGTETA(1 0)", 0, {}},
    Case{"PSVOIGTH(0 1)", 1, {}},
    Case{"PSVOIGTETA(0 1)", 1.36603 - 0.47719 + 0.11116, {}},
    Case{"PSVOIGTH(-1 1)", NaN,
         Expected{2220, "psVoigtH", "The 2 parameters of psvoigth function must be positive"}},
    // The range text first, then the check of the widths (beta is NaN).
    Case{"PSVOIGTBETA(1 -1)", NaN,
         Expected{2220, "psVoigtBeta", "The 2 parameters of psvoigth function must be positive", 2}},
    Case{"PSVOIGTBETA(1 0)", GaussBreadth, {}},
    Case{"PSVOIGTHBETA(1.0644670194312262 0)", 1, {}},
    Case{"PSVOIGTHGAUSS(2 0)", 2, {}},
    Case{"PSVOIGTHLORENTZ(2 1)", 2 * (0.72928 + 0.19289 + 0.07783), {}},
    Case{"PSVOIGTHGAUSS(1 2)", NaN,
         Expected{2220, "psVoigtHG", "eta or fwhm of pseudo voigt function is NaN or negative"}},
    Case{"PSVOIGTHBETA(1 -0.5)", NaN,
         Expected{2220, "psVoigtHBeta", "The 2 parameters of psvoigth function must be positive", 2}},
    Case{"PSVOIGTHBETA(1 nan)", NaN, {}},
    Case{"LOGDIST(0 1 1)", 1 / 39.47841760435743, {}},
    Case{"LOGDIST(0 1)", NaN,
         Expected{2430, "LogDistribution", "Function LogDistribution must have 3 decimal parameters"}},
    Case{"LOGDIST(-1 1 1)", NaN,
         Expected{2220, "LogDistribution", "The 2 first parameters of logdist function must be positive"}},
    Case{"LOGDIST(0 1 0)", NaN, {}},
    Case{"LOGDIST(1 0 1)", NaN, {}}), CaseName);

// The argument list: blank-separated operands of the grammar; anything that
// needs an operator stands in parentheses.
INSTANTIATE_TEST_SUITE_P(Arguments, ExpressionTest, ::testing::Values(
    Case{"RANDON(  -5   0  )", -5, {}},
    Case{"RANDON(5{1} 0)", 5, {}},
    Case{"RANDON(1.5e1{±0.2} 0{0.1})", 15, {}},
    Case{"RANDON(pi 0)", Pi, {}},
    Case{"RANDON(((1+3)/2) 0)", 2, {}},
    Case{"RANDON(sqrt(9) 0)", 3, {}},
    Case{"RANDON(RANDON(4 0) 0)", 4, {}},
    Case{"LOGDIST((0) abs(-1) 1)", 1 / 39.47841760435743, {}},
    Case{"RANDON(a 0)", NaN, {}},
    Case{"RANDON(a[2] 0)", NaN, {}},
    Case{"RANDON($3{0.5} 0)", NaN, {}},
    Case{"RANDON(\"a\" 1)", NaN, Expected{1210, "Randon", "Syntax Error in Randon function: \"\"a\" 1\""}},
    Case{"RANDON([1] 1)", NaN, Expected{1210, "Randon", "Syntax Error in Randon function: \"[1] 1\""}},
    Case{"RANDON(a*2 1)", NaN, Expected{1210, "Randon", "Syntax Error in Randon function: \"a*2 1\""}},
    Case{"RANDON((1+1)/2 1)", NaN, Expected{1210, "Randon", "Syntax Error in Randon function: \"(1+1)/2 1\""}},
    Case{"RANDON(1,2)", NaN, Expected{1210, "Randon", "Syntax Error in Randon function: \"1,2\""}},
    Case{"PSVOIGTH(1 sqrt(-1))", NaN, Expected{2210, "SquareRoot", "There is no SquareRoot of a negative number"}},
    // The error cancels the run: the second argument is not parsed.
    Case{"RANDON((5 3) 0)", NaN, Expected{1210, "Parenthesis", "Expression formatting error: 5 3"}}), CaseName);

}  // namespace
}  // namespace NodesTest
