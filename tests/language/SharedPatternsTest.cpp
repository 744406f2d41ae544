/*
 * Runs four shared text patterns on literal inputs and compares the match, its position and its
 * named groups with written expectations. The operand pattern gets the widest cover: a table of
 * single texts, a loop that consumes a whole list, and use from four threads at once. The three
 * Hall patterns are checked on whole symbols, on single operators and on counts of a lone 1. Each
 * test fetches its pattern from RegExBase and leaves nothing behind for the next, so their order
 * does not matter.
 */
#include "language/SharedPatterns.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using Dovrakel::RegExBase;

// The group names the golden test looks up in each match. The loop goes over this list and not
// over a row's own groups, which is how a group that takes part unexpectedly gets noticed. A name
// used in a row but absent here would never be compared, so a new group has to be added in both
// places.
constexpr std::array<std::string_view, 12> kOperandGroups{
    "Coefficients", "Number",    "Variable", "Array",       "Identifier", "Index",
    "HiddenIdentifier", "FuncName", "FuncValue", "Parentheses", "Quotes", "Bracket"};

// The largest std::size_t, so it cannot collide with the offset of a real match.
constexpr std::size_t kNoMatch = std::string_view::npos;

// The views point at string literals, which live for the whole run, so a row can hold them without
// owning any text.
struct OperandRow
{
    std::string_view Text;
    // Leading blanks belong to Coefficients, so "  12.5" has 0 here although its Number begins at
    // 2. In "\"a\nb\"" the match b comes after a quote, an a and a line feed, which gives 3.
    std::size_t Index;  // where Coefficients starts; kNoMatch when nothing matches
    // The groups that take part, with their texts; every other group must not take part.
    std::vector<std::pair<std::string_view, std::string_view>> Groups;
};

// What the operand pattern finds in each text: the first match of the alternatives in their
// order, balanced groups ending where the depth first returns to zero, quoted texts without an
// escape rule.
const std::vector<OperandRow> kOperandRows = {
    // Numbers, with an optional brace group
    {"1", 0, {{"Coefficients", "1"}, {"Number", "1"}}},
    {"  12.5", 0, {{"Coefficients", "  12.5"}, {"Number", "12.5"}}},
    {"-3.25E-4 rest", 0, {{"Coefficients", "-3.25E-4"}, {"Number", "-3.25E-4"}}},
    {"+7e3", 0, {{"Coefficients", "+7e3"}, {"Number", "+7e3"}}},
    {"1.5 {0.2} 3", 0, {{"Coefficients", "1.5 {0.2}"}, {"Number", "1.5"}}},
    {"1 { 0.2 }", 0, {{"Coefficients", "1 { 0.2 }"}, {"Number", "1"}}},
    {"1.5e+3{0.1}", 0, {{"Coefficients", "1.5e+3{0.1}"}, {"Number", "1.5e+3"}}},
    {"2{}", 0, {{"Coefficients", "2"}, {"Number", "2"}}},
    {"1 {0.2", 0, {{"Coefficients", "1"}, {"Number", "1"}}},
    {"1{a}b", 0, {{"Coefficients", "1{a}"}, {"Number", "1"}}},
    {"3.x", 0, {{"Coefficients", "3"}, {"Number", "3"}}},
    {"1e", 0, {{"Coefficients", "1"}, {"Number", "1"}}},
    {"12abc", 0, {{"Coefficients", "12"}, {"Number", "12"}}},
    {"2±0.1", 0, {{"Coefficients", "2"}, {"Number", "2"}}},
    // Variables: an identifier followed by the end or by anything but an identifier character,
    // "(" or "["
    {"abc", 0, {{"Coefficients", "abc"}, {"Variable", "abc"}}},
    {"a1_b c", 0, {{"Coefficients", "a1_b"}, {"Variable", "a1_b"}}},
    {"E5", 0, {{"Coefficients", "E5"}, {"Variable", "E5"}}},
    {"x//comment", 0, {{"Coefficients", "x"}, {"Variable", "x"}}},
    {"x\r\ny", 0, {{"Coefficients", "x"}, {"Variable", "x"}}},
    {"a (b)", 0, {{"Coefficients", "a"}, {"Variable", "a"}}},
    {"a±b", 0, {{"Coefficients", "a"}, {"Variable", "a"}}},
    // Array elements
    {"a[3]", 0, {{"Coefficients", "a[3]"}, {"Array", "a[3]"}, {"Identifier", "a"}, {"Index", "3"}}},
    {" b_2[ 10 ] + 1", 0,
     {{"Coefficients", " b_2[ 10 ]"}, {"Array", "b_2[ 10 ]"}, {"Identifier", "b_2"}, {"Index", "10"}}},
    {"a[1](2)", 0, {{"Coefficients", "a[1]"}, {"Array", "a[1]"}, {"Identifier", "a"}, {"Index", "1"}}},
    {"a[x]", kNoMatch, {}},
    {"a[1", kNoMatch, {}},
    // Hidden variables
    {"$1{0.5}", 0, {{"Coefficients", "$1{0.5}"}, {"HiddenIdentifier", "$1"}}},
    {"$12{1.5e-3 ±0.1} x", 0, {{"Coefficients", "$12{1.5e-3 ±0.1}"}, {"HiddenIdentifier", "$12"}}},
    {"$3{-2±0.01}", 0, {{"Coefficients", "$3{-2±0.01}"}, {"HiddenIdentifier", "$3"}}},
    {"$2{1.0 ±0.5 mm}", 0, {{"Coefficients", "$2{1.0 ±0.5 mm}"}, {"HiddenIdentifier", "$2"}}},
    {"$4{ 1}", kNoMatch, {}},
    {"$5{1 ±}", kNoMatch, {}},
    {"$6{1 ±0.1{2}}", kNoMatch, {}},
    {"$1", kNoMatch, {}},
    // Calls, balanced, ending at the parenthesis that closes the first one
    {"sin(x)", 0, {{"Coefficients", "sin(x)"}, {"FuncName", "sin"}, {"FuncValue", "x"}}},
    {"pow(a b)", 0, {{"Coefficients", "pow(a b)"}, {"FuncName", "pow"}, {"FuncValue", "a b"}}},
    {"max(f(a) g(b)) 2", 0,
     {{"Coefficients", "max(f(a) g(b))"}, {"FuncName", "max"}, {"FuncValue", "f(a) g(b)"}}},
    {"sqrt((a+b)/2) 1", 0,
     {{"Coefficients", "sqrt((a+b)/2)"}, {"FuncName", "sqrt"}, {"FuncValue", "(a+b)/2"}}},
    {"f((a)(b))", 0, {{"Coefficients", "f((a)(b))"}, {"FuncName", "f"}, {"FuncValue", "(a)(b)"}}},
    {"f(a))", 0, {{"Coefficients", "f(a)"}, {"FuncName", "f"}, {"FuncValue", "a"}}},
    {"f()", 0, {{"Coefficients", "f()"}, {"FuncName", "f"}, {"FuncValue", ""}}},
    {"f(a\nb)", 0, {{"Coefficients", "f(a\nb)"}, {"FuncName", "f"}, {"FuncValue", "a\nb"}}},
    {"ln(x)//c", 0, {{"Coefficients", "ln(x)"}, {"FuncName", "ln"}, {"FuncValue", "x"}}},
    {"f(\"a)\" b)", 0, {{"Coefficients", "f(\"a)"}, {"FuncName", "f"}, {"FuncValue", "\"a"}}},
    {"f(\"//)\")", 0, {{"Coefficients", "f(\"//)"}, {"FuncName", "f"}, {"FuncValue", "\"//"}}},
    {"f(a", kNoMatch, {}},
    {"f((a)", kNoMatch, {}},
    {"f2(x)", kNoMatch, {}},
    {"a_b(x)", kNoMatch, {}},
    // Parenthesised groups
    {"(a+b)*c", 0, {{"Coefficients", "(a+b)"}, {"Parentheses", "a+b"}}},
    {" ((a)b) x", 0, {{"Coefficients", " ((a)b)"}, {"Parentheses", "(a)b"}}},
    {"(a(b)c(d)e)", 0, {{"Coefficients", "(a(b)c(d)e)"}, {"Parentheses", "a(b)c(d)e"}}},
    {"()", 0, {{"Coefficients", "()"}, {"Parentheses", ""}}},
    {"(\"x\") y", 0, {{"Coefficients", "(\"x\")"}, {"Parentheses", "\"x\""}}},
    {"(a", kNoMatch, {}},
    {"((a)", kNoMatch, {}},
    {")a", kNoMatch, {}},
    // Quoted texts: the closing mark is the first one followed by "//", a blank, a line break
    // or the end; a backslash escapes nothing
    {R"("abc")", 0, {{"Coefficients", R"("abc")"}, {"Quotes", "abc"}}},
    {R"("a b" c)", 0, {{"Coefficients", R"("a b")"}, {"Quotes", "a b"}}},
    {R"("a"b c")", 0, {{"Coefficients", R"("a"b c")"}, {"Quotes", R"(a"b c)"}}},
    {R"("x"//note)", 0, {{"Coefficients", R"("x")"}, {"Quotes", "x"}}},
    {R"("x"/y")", 0, {{"Coefficients", R"("x"/y")"}, {"Quotes", R"(x"/y)"}}},
    {R"("a//b" c)", 0, {{"Coefficients", R"("a//b")"}, {"Quotes", "a//b"}}},
    {R"("a\" b")", 0, {{"Coefficients", R"("a\")"}, {"Quotes", R"(a\)"}}},
    {R"("")", 0, {{"Coefficients", R"("")"}, {"Quotes", ""}}},
    {"\"a\"\r\nb", 0, {{"Coefficients", R"("a")"}, {"Quotes", "a"}}},
    {"\"θ ±\" x", 0, {{"Coefficients", "\"θ ±\""}, {"Quotes", "θ ±"}}},
    {R"("abc)", kNoMatch, {}},
    {"\"a\"\tb", kNoMatch, {}},
    // Bracketed groups
    {"[1 2 3]", 0, {{"Coefficients", "[1 2 3]"}, {"Bracket", "1 2 3"}}},
    {"[[1 2] [3]] 4", 0, {{"Coefficients", "[[1 2] [3]]"}, {"Bracket", "[1 2] [3]"}}},
    {R"(["]"])", 0, {{"Coefficients", R"(["])"}, {"Bracket", R"(")"}}},
    {"[1 2", kNoMatch, {}},
    // Nothing at the start of the text: the search goes on at the start of each later line
    {"\"a\nb\"", 3, {{"Coefficients", "b"}, {"Variable", "b"}}},
    {"@x\n7", 3, {{"Coefficients", "7"}, {"Number", "7"}}},
    {"@x\r7", kNoMatch, {}},
    {"\t1", kNoMatch, {}},
    {"  ", kNoMatch, {}},
    {"-x", kNoMatch, {}},
    {"θ1", kNoMatch, {}},
};

// Turns line feeds, carriage returns and tabs into two visible characters, so that a failure
// message stays on one line. Other bytes are copied as they are, which keeps multi-byte characters
// such as ± intact even though the loop goes char by char.
std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

TEST(OperandPattern, GoldenTable)
{
    // A floor on the table size: with an empty table the loop below would check nothing and the
    // test would still pass.
    ASSERT_GE(kOperandRows.size(), 40u);
    for (const OperandRow& row : kOperandRows) {
        SCOPED_TRACE("text: " + Printable(row.Text));
        const auto match = RegExBase::OperandPattern().Match(row.Text);
        // Fatal on purpose of what follows: the group lookups only make sense when match and row
        // agree. A mismatch ends the whole test, so later rows are not reported in that run.
        ASSERT_EQ(match.Success(), row.Index != kNoMatch);
        // Reached only when the row expects no match either, so there are no groups to compare.
        if (!match.Success()) continue;
        // Both offsets are compared with the same number because Coefficients has to begin where
        // the whole match begins, leading blanks included.
        EXPECT_EQ(match.Group("Coefficients").Index, row.Index);
        EXPECT_EQ(match.Index(), row.Index);
        for (std::string_view name : kOperandGroups) {
            SCOPED_TRACE("group: " + std::string(name));
            const auto& group = match.Group(name);
            // A group missing from the row is an expectation too: it must not take part. That
            // differs from an expected empty text: "f()" lists FuncValue as "", so there the group
            // must succeed and be empty.
            const auto expected = std::find_if(row.Groups.begin(), row.Groups.end(),
                                               [&](const auto& g) { return g.first == name; });
            if (expected == row.Groups.end()) {
                EXPECT_FALSE(group.Success) << Printable(group.Value);
            } else {
                EXPECT_TRUE(group.Success);
                EXPECT_EQ(Printable(group.Value), Printable(expected->second));
            }
        }
    }
}

// The readers walk a list term by term, cutting each match off the front of the rest.
TEST(OperandPattern, WalksAListTermByTerm)
{
    std::string rest = "1.5 a b[2] $1{3 ±0.1} sin(x (y)) (a+1) 7";
    std::vector<std::string> terms;
    // Stops when nothing but blanks is left, because the pattern does not match a text made only
    // of blanks and the assertion below would fail on it.
    while (rest.find_first_not_of(' ') != std::string::npos) {
        const auto match = RegExBase::OperandPattern().Match(rest);
        ASSERT_TRUE(match.Success()) << rest;
        const auto& whole = match.Group("Coefficients");
        terms.push_back(whole.Value);
        // Index and Length have to be in the units of std::string. In " $1{3 ±0.1}" the ± takes
        // two bytes in UTF-8, so a length counted in characters would leave the closing brace at
        // the front of the rest. The erase also has to shorten the rest on each pass, or the loop
        // would not end.
        rest.erase(0, whole.Index + whole.Length);
    }
    EXPECT_EQ(terms, (std::vector<std::string>{"1.5", " a", " b[2]", " $1{3 ±0.1}", " sin(x (y))", " (a+1)", " 7"}));
}

TEST(OperandPattern, IsSharedSafelyBetweenThreads)
{
    std::vector<std::thread> threads;
    // One slot per thread. Separate bool elements are separate memory locations, so the threads
    // may write them without a lock; the packed bits of std::vector<bool> would not allow that.
    std::array<bool, 4> allRight{};
    for (std::size_t t = 0; t < allRight.size(); ++t) {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs. The rest is captured by reference and outlives the threads, which are joined
        // before the function ends.
        threads.emplace_back([&, t] {
            bool right = true;
            for (int i = 0; i < 200; ++i) {
                const auto match = RegExBase::OperandPattern().Match(" max(f(a) g(b)) 2");
                right = right && match.Group("FuncValue").Value == "f(a) g(b)";
            }
            allRight[t] = right;
        });
    }
    // Joining comes before reading the results: it makes each thread's write visible here and
    // keeps the checks on the main thread.
    for (auto& thread : threads) thread.join();
    for (bool right : allRight) EXPECT_TRUE(right);
}

// One Hall symbol with what its match must give. Whole can be shorter than Symbol, as the pattern
// may stop before the end: "C 2Y (X,Y,Z)" matches only "C 2Y ", with the trailing blank.
// Operations lists the repeated captures from left to right.
struct HallRow
{
    std::string_view Symbol;
    std::string_view Whole;
    bool Inverse;
    std::string_view Lattice;
    std::vector<std::string> Operations;
    // V is the shift with its parentheses, the other three are its components: "(0 0 -1)" gives
    // "0", "0" and "-1". Only the texts are compared, so "" does not tell an absent group from an
    // empty one.
    std::string_view V, VA, VB, VC;
};

TEST(HallSymbolPattern, Symbols)
{
    const std::vector<HallRow> rows = {
        {"-P 2AC 2N", "-P 2AC 2N", true, "P", {"2AC", "2N"}, "", "", "", ""},
        {"P 1", "P 1", false, "P", {"1"}, "", "", "", ""},
        {"-I 4BD 2", "-I 4BD 2", true, "I", {"4BD", "2"}, "", "", "", ""},
        {"P 61 2 (0 0 -1)", "P 61 2 (0 0 -1)", false, "P", {"61", "2"}, "(0 0 -1)", "0", "0", "-1"},
        {"R 3 -2\"", "R 3 -2\"", false, "R", {"3", "-2\""}, "", "", "", ""},
        {"F 4D 2 3 -1D", "F 4D 2 3 -1D", false, "F", {"4D", "2", "3", "-1D"}, "", "", "", ""},
        {"C 2Y (X,Y,Z)", "C 2Y ", false, "C", {"2Y"}, "", "", "", ""},
    };
    for (const HallRow& row : rows) {
        SCOPED_TRACE(std::string(row.Symbol));
        const auto match = RegExBase::HallSymbolPattern().Match(row.Symbol);
        ASSERT_TRUE(match.Success());
        EXPECT_EQ(match.Value(), row.Whole);
        EXPECT_EQ(match.Group("Inverse").Success, row.Inverse);
        EXPECT_EQ(match.Group("Lattice").Value, row.Lattice);
        std::vector<std::string> operations;
        // The group repeats within one match, so its captures are gathered one by one; "F 4D 2 3
        // -1D" yields four, in that order.
        for (const auto& capture : match.Group("Operations").Captures) operations.push_back(capture.Value);
        EXPECT_EQ(operations, row.Operations);
        EXPECT_EQ(match.Group("V").Value, row.V);
        EXPECT_EQ(match.Group("VA").Value, row.VA);
        EXPECT_EQ(match.Group("VB").Value, row.VB);
        EXPECT_EQ(match.Group("VC").Value, row.VC);
    }
    // Each text breaks one rule: no blank after the lattice letter, an unaccepted letter, a
    // lower-case letter, a sign without a digit, and a blank in front.
    for (std::string_view bad : {"P1", "Q 2", "p 2", "P -", " P 2"}) {
        EXPECT_FALSE(RegExBase::HallSymbolPattern().Match(bad).Success()) << bad;
    }
}

TEST(HallOperatorPattern, KeepsEveryTranslation)
{
    // The minus sets the Improprer group, 2 goes to N and X to A. What remains, AC1, is split into
    // one capture per character.
    const auto match = RegExBase::HallOperatorPattern().Match("-2XAC1");
    ASSERT_TRUE(match.Success());
    EXPECT_TRUE(match.Group("Improprer").Success);
    EXPECT_EQ(match.Group("N").Value, "2");
    EXPECT_EQ(match.Group("A").Value, "X");
    std::vector<std::string> t;
    for (const auto& capture : match.Group("T").Captures) t.push_back(capture.Value);
    EXPECT_EQ(t, (std::vector<std::string>{"A", "C", "1"}));

    // The shortest operator. Its optional parts end differently: the sign group does not take
    // part, A takes part with an empty text, and T has no captures.
    const auto plain = RegExBase::HallOperatorPattern().Match("3");
    ASSERT_TRUE(plain.Success());
    EXPECT_FALSE(plain.Group("Improprer").Success);
    EXPECT_EQ(plain.Group("A").Value, "");
    EXPECT_TRUE(plain.Group("A").Success);  // an empty capture still takes part
    EXPECT_TRUE(plain.Group("T").Captures.empty());
}

TEST(HallIdentityPattern, CountsStandaloneOnes)
{
    // The count is not the number of 1 characters. A 1 inside 12 or 21 counts for nothing, two
    // neighbouring ones in "P 1 1" give a single match, and the separated ones in "P 1 2 1" give
    // two. A line feed after the last 1 does not hide it.
    const std::vector<std::pair<std::string_view, std::size_t>> rows = {
        {"P 1", 1}, {"P 12", 0}, {"-P 1", 1}, {"P 2 1 2", 1}, {"P 1 1", 1}, {"P 1 2 1", 2}, {"P 21", 0},
        {"P 1\n", 1},
    };
    for (const auto& [symbol, count] : rows)
        EXPECT_EQ(RegExBase::HallIdentityPattern().Matches(symbol).size(), count) << symbol;
}

}  // namespace
