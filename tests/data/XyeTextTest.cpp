// XYE text: the reader over line ends, comments, layouts and bad data, and the
// writer's number text and columns.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/DataTXTProcess.h"
#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::Objects::Data::DataArray;
using Dovrakel::Objects::Data::DataTXTProcess;
using Values = std::vector<double>;

using Plinthos::NaN;

// Compared whole with the recorded message, so any change to the reader's wording has to be made
// here letter for letter.
const std::string PatternError =
    "The data in xye file must follow a pattern. All line must be tow or three number data (x, y and e) or "
    "the first line must be three number data (xi, step and xf) and other lines must only one number data (y)";

// Overrides nothing: the pools constructor wants a text services object, and the interface's own
// defaults are enough for reading data text.
class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

// Errors and the cancel flag gather in the pools, so a test that counts records takes new ones for
// each read. With shared pools, the records of one case would be counted in the next.
std::unique_ptr<Dovrakel::Pools> NewPools()
{
    return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                             std::make_shared<NoTextServices>(),
                                             std::make_shared<Plinthos::Numbers::NumberServices>());
}

// Equal lengths and equal values, NaN equal to NaN.
::testing::AssertionResult SameArray(const DataArray& actual, const DataArray& expected)
{
    // Absent and empty are different results: the "Blank" text leaves no arrays, while
    // "CommentsOnly" leaves three arrays of length 0. Presence is therefore compared before
    // anything is dereferenced.
    if (actual.has_value() != expected.has_value())
        return ::testing::AssertionFailure() << (actual ? "present" : "absent") << ", expected "
                                             << (expected ? "present" : "absent");
    // Presence is equal by now, so an absent actual means both are absent and there is nothing to
    // dereference.
    if (!actual) return ::testing::AssertionSuccess();
    if (actual->size() != expected->size())
        return ::testing::AssertionFailure() << "length " << actual->size() << ", expected " << expected->size();
    for (std::size_t i = 0; i < actual->size(); ++i) {
        const double a = (*actual)[i], b = (*expected)[i];
        // The comparison is exact, with no tolerance, so rounding in the reader shows. The NaN
        // test is needed because NaN == NaN is false, and "HeaderKeepsNaN" expects a NaN in y.
        if (!(a == b || (std::isnan(a) && std::isnan(b))))
            return ::testing::AssertionFailure() << "element " << i << " is " << a << ", expected " << b;
    }
    return ::testing::AssertionSuccess();
}

struct ReadCase {
    const char* name;
    // No text at all (nullopt) is a separate input from an empty string; "None" and "Empty" cover
    // the two.
    std::optional<std::string> text;
    // The arrays expected after the read; nullopt means the reader must leave that array absent,
    // as it does with e under a header line.
    DataArray x, y, e;
    std::vector<std::string> messages;  // messages of the 140 records, in order
};

// GoogleTest finds this overload through the namespace of ReadCase, so it has to stay in the same
// one; failures then print the case name instead of the object's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ReadCase>& ReadCases()
{
    // A header "xi step xf" gives x by counting the data: "4 0.5 5" with three values makes 4,
    // 4.5, 5. With two values x stops at 4.5, the arrays stay and one record reports the mismatch;
    // a pattern error leaves all three absent. "HeaderAbscissaeRounded" expects exactly 0.3,
    // though 0.1 + 2 × 0.1 in doubles is 0.30000000000000004. Literals are split after a hex
    // escape, as in "\x83" "5 7", because the escape would otherwise take the 5 as another hex
    // digit.
    static const std::vector<ReadCase> cases = {
        {"CrLf", "10 100\r\n10.5 120 5\r\n", Values{10, 10.5}, Values{100, 120}, Values{0, 5}, {}},
        {"LoneCr", "10 100\r10.5 120 5", Values{10, 10.5}, Values{100, 120}, Values{0, 5}, {}},
        {"Lf", "10 100\n10.5 120 5\n", Values{10, 10.5}, Values{100, 120}, Values{0, 5}, {}},
        {"CommentsBlankAndIndented", "// measured 2024\r\n\r\n  5,7\r\n6 8 // last\r\n", Values{5, 6},
         Values{7, 8}, Values{0, 0}, {}},
        {"TabsCommasAndTrailingBlanks", "1.5\t\t200   \n2.5,,300\t\n", Values{1.5, 2.5}, Values{200, 300},
         Values{0, 0}, {}},
        {"UnicodeSpacesIndent", "\xC2\xA0\xE2\x80\x83" "5 7\n", Values{5}, Values{7}, Values{0}, {}},
        {"NumberForms", "1.5- 2e3\n-.5 +7E-1 3e+2\n", Values{-1.5, -0.5}, Values{2000, 0.7}, Values{0, 300}, {}},
        {"NaNLineDropped", "1 NaN\n2 3\n", Values{2}, Values{3}, Values{0}, {}},
        {"NaNErrorLeavesEmptyArrays", "1 2 NaN", Values{}, Values{}, Values{}, {}},
        {"SinglePointWithError", "1 2 3", Values{1}, Values{2}, Values{3}, {}},
        {"Header", "4 0.5 5\n10\n20\n30\n", Values{4, 4.5, 5}, Values{10, 20, 30}, std::nullopt, {}},
        {"HeaderAbscissaeRounded", "0.1 0.1 0.3\n1\n2\n3\n", Values{0.1, 0.2, 0.3}, Values{1, 2, 3},
         std::nullopt, {}},
        {"HeaderKeepsNaN", "4 0.5 5\nNaN\n20\n30\n", Values{4, 4.5, 5}, Values{NaN, 20, 30}, std::nullopt, {}},
        {"HeaderRangeError", "4 0.5 5\n10\n20\n", Values{4, 4.5}, Values{10, 20}, std::nullopt,
         {"The range of xi(4), step(0.5) and xf(5) is diferent of amount data (2)"}},
        {"HeaderRangeErrorG8", "0.123456789 0.5 5\n10\n", Values{0.123456789}, Values{10}, std::nullopt,
         {"The range of xi(0.12345679), step(0.5) and xf(5) is diferent of amount data (1)"}},
        {"ColumnAfterOneField", "1 2\n3\n4 5\n", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"OneFieldFirst", "5\n1 2\n", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"TwoFieldHeader", "4 0.5\n10\n20\n", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"HeaderThenPoint", "4 0.5 5\n10\n1 2 3\n", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"FourFields", "1 2 3 4\n", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"SeparatorsOnly", "1 2\r,,\r3 4\r", std::nullopt, std::nullopt, std::nullopt, {PatternError}},
        {"None", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {"Empty", "", std::nullopt, std::nullopt, std::nullopt, {}},
        {"Blank", " \r\n\t \n", std::nullopt, std::nullopt, std::nullopt, {}},
        {"CommentsOnly", "// first\r\n// second\r\n", Values{}, Values{}, Values{}, {}},
    };
    return cases;
}

// The parameterised tests register under Cases/ReadXYE. The plain TEST(ReadXYE, …) ones form a
// suite of their own and do not use this class.
class ReadXYE : public ::testing::TestWithParam<ReadCase> {};

// One read of the case's text, with a run state of its own, against the case.
void ExpectRead(const ReadCase& c, const DataTXTProcess& processor)
{
    const auto pools = NewPools();
    DataArray x = Values{99}, y = Values{99}, e = Values{99};  // stale arrays are replaced
    processor.ReadXYE(c.text, x, y, e, pools.get(), "/data/a.xye");
    EXPECT_TRUE(SameArray(x, c.x)) << "x";
    EXPECT_TRUE(SameArray(y, c.y)) << "y";
    EXPECT_TRUE(SameArray(e, c.e)) << "e";

    const std::vector<Dovrakel::Error> errors = pools->ErrorsRead();
    // Has to stop the function on a mismatch, since the loop indexes c.messages by the position in
    // errors. It returns from this helper only; the calling test goes on.
    ASSERT_EQ(errors.size(), c.messages.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].Code, 140);
        // Line stays 0 for data errors; where a position in the data file is known, it is given in
        // the Detail text.
        EXPECT_EQ(errors[i].Line, 0);
        EXPECT_EQ(errors[i].Message, c.messages[i]);
        EXPECT_EQ(errors[i].Object, "");
        EXPECT_EQ(errors[i].Detail, "");
    }
}

TEST_P(ReadXYE, ArraysAndErrors) { ExpectRead(GetParam(), DataTXTProcess()); }

// While parses are kept, a text read before (here by another processor)
// gives the same arrays and records as its first read: a text that recorded
// an error records it again.
TEST_P(ReadXYE, KeptParsesReadAsTheFirstTime)
{
    // Needs a name so that it lives until both reads are done; an unnamed temporary would be gone
    // before the first.
    const DataTXTProcess::KeptParses kept;
    {
        // The block ends the trace, so a failure without "first read" comes from the second read.
        SCOPED_TRACE("first read");
        ExpectRead(GetParam(), DataTXTProcess());
    }
    ExpectRead(GetParam(), DataTXTProcess());
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name of any case added to the table.
INSTANTIATE_TEST_SUITE_P(Cases, ReadXYE, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// With null pools there is nowhere to record the error, so the absent arrays are the caller's only
// sign of it.
TEST(ReadXYE, WithoutErrorListStillLeavesArraysAbsentAfterPatternError)
{
    const DataTXTProcess processor;
    DataArray x, y, e;
    processor.ReadXYE(std::string("5\n1 2\n"), x, y, e, nullptr);
    EXPECT_FALSE(x || y || e);
}

// Kept parses are told apart by the whole text, not by its length or start.
TEST(ReadXYE, KeptParsesOfTextsOfOneLength)
{
    // The first two texts have 14 characters and differ only in the 11th, 3 against 4. The third
    // repeats the first after another text was read, so a result kept from the second must not
    // answer for it.
    const DataTXTProcess::KeptParses kept;
    const DataTXTProcess processor;
    const std::vector<std::pair<std::string, double>> texts = {
        {"10 100\n20 300\n", 300}, {"10 100\n20 400\n", 400}, {"10 100\n20 300\n", 300}};
    for (const auto& [text, last] : texts) {
        const auto pools = NewPools();
        DataArray x, y, e;
        processor.ReadXYE(text, x, y, e, pools.get());
        ASSERT_TRUE(y.has_value());
        EXPECT_TRUE(SameArray(y, Values{100, last})) << text;
    }
}

// A field that is not a number, or an infinite one, is an error naming the file and the line as
// the file counts it (blank and comment lines included), and leaves no arrays.
TEST(ReadXYE, FieldThatIsNotANumber)
{
    struct Case {
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"1 2\r\n3 x\r\n5 6\r\n", "Line 2 of the file \"a.xye\": \"x\" is not a number"},
        {"// head\r\n\r\n   \r\n1 2\r\n\r\n  3 4y // c\r\n", "Line 6 of the file \"a.xye\": \"4y\" is not a number"},
        {"1 2\r3 4\r5 6\r7 1,5e\r", "Line 4 of the file \"a.xye\": \"5e\" is not a number"},
        {"4 0.5 5\n10\n\nabc\n", "Line 4 of the file \"a.xye\": \"abc\" is not a number"},
        {"4 0.5 five\n10\n", "Line 1 of the file \"a.xye\": \"five\" is not a number"},
        {"1 2\n// c\n3 1e309\n", "Line 3 of the file \"a.xye\": \"1e309\" is not a finite number"},
        {"1 2\n3 -Infinity\n", "Line 2 of the file \"a.xye\": \"-Infinity\" is not a finite number"},
        {"1 2 Infinity\n", "Line 1 of the file \"a.xye\": \"Infinity\" is not a finite number"},
        {"4 0.5 5\n10\n1e400\n30\n", "Line 3 of the file \"a.xye\": \"1e400\" is not a finite number"},
    };
    const DataTXTProcess processor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto pools = NewPools();
        DataArray x, y, e;
        // The path has a directory, but the expected details name only "a.xye".
        processor.ReadXYE(c.text, x, y, e, pools.get(), "/data/a.xye");
        EXPECT_FALSE(x || y || e);
        const std::vector<Dovrakel::Error> errors = pools->ErrorsRead();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, 140);
        EXPECT_EQ(errors[0].Line, 0);
        // Here the message is fixed and the particulars are in Detail; pattern and range errors
        // put theirs in Message and leave Detail empty.
        EXPECT_EQ(errors[0].Message, "Error in Experimental data File");
        EXPECT_EQ(errors[0].Object, "");
        EXPECT_EQ(errors[0].Detail, c.detail);
        // The bad field also cancels the run; ExpectRead does not check this flag for the other
        // errors.
        EXPECT_TRUE(pools->get_IsCancel());
    }
}

TEST(Clean, RemovesTrailingBlanksBlankLinesIndentFinalLineFeedAndComments)
{
    const DataTXTProcess processor;
    // The blank before the removed comment stays ("3 4 "), so cutting comments ahead of trailing
    // blanks would change this result.
    EXPECT_EQ(processor.Clean("1 2  \n\n\n   3 4 // c\n\t\n5 6\n"), "1 2\n3 4 \n5 6");
    // A CR before the LF belongs to the comment; blanks before a CR stay.
    EXPECT_EQ(processor.Clean("1 2 \r\n// c\r\n3 4\r\n"), "1 2 \r\n\n3 4\r");
    // Each step is skipped on a text it cannot change: one case for each
    // thing that makes a step run, alone in an otherwise plain text.
    const std::pair<const char*, const char*> alone[] = {
        {"1 2\n3 4 ", "1 2\n3 4"},                      // a blank at the very end
        {"1 2\n\xC2\xA0" "3 4\n", "1 2\n3 4"},           // a Unicode space after a line feed
        {"1 2\n\v3 4", "1 2\n3 4"},                     // ASCII whitespace after a line feed
        {"\n1 2\n3 4", "1 2\n3 4"},                     // a line feed first
        {"1 2\r\n3 4\r\n", "1 2\r\n3 4\r"},              // only the last line feed goes
        {"1 2\n3 4", "1 2\n3 4"},                        // nothing to do
        {"1 2\n3 4//", "1 2\n3 4"},                      // a comment at the very end
    };
    for (const auto& [text, cleaned] : alone) EXPECT_EQ(processor.Clean(text), cleaned) << text;
}

struct WriteCase {
    const char* name;
    Values x, y;
    // Absent and all-zero errors both give two columns; a single value that is not zero, NaN
    // included, brings in the third.
    DataArray e;
    std::string text;
};

TEST(WriteXYE, NumberTextAndColumns)
{
    // Numbers carry six significant digits: 1234567 becomes 1.23457E+06 and 999999.5 rounds up to
    // 1E+06, while 123456 stays plain. Small values turn to exponents between 0.0001 and 0.00001.
    // Once there is a third column, zeros are written in it, but a NaN leaves its own line with
    // two fields.
    const std::vector<WriteCase> cases = {
        {"TwoColumnsWhenEIsZero", {4, 4.01}, {1234567, 0.00001}, Values{0, 0},
         "4 1.23457E+06\r\n4.01 1E-05\r\n"},
        {"ThirdColumn", {4, 4.01}, {1234567, 0.00001}, Values{0, 2}, "4 1.23457E+06 0\r\n4.01 1E-05 2\r\n"},
        {"NaNErrorMakesColumnButIsNotWritten", {1, 2}, {3, 4}, Values{0, NaN}, "1 3 0\r\n2 4\r\n"},
        {"NoE", {0.0001, -0.0}, {123456, 999999.5}, std::nullopt, "0.0001 123456\r\n-0 1E+06\r\n"},
        {"Empty", {}, {}, Values{}, ""},
    };
    const DataTXTProcess processor;
    for (const WriteCase& c : cases) {
        // The old content has to be replaced, not appended to, even in "Empty", where there is no
        // point to write.
        std::string text = "stale";
        processor.WriteXYE(text, c.x, c.y, c.e);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(WriteXYE, LengthsDifferIsAProgrammingFault)
{
    const DataTXTProcess processor;
    std::string text;
    EXPECT_THROW(processor.WriteXYE(text, {1, 2}, {1}, std::nullopt), std::invalid_argument);
}

TEST(WriteXYE, WrittenTextReadsBack)
{
    const DataTXTProcess processor;
    // The values have at most six significant digits, so the text loses nothing and the exact
    // comparison holds. A value such as 1234567 would come back as 1234570.
    const Values x{20, 20.02, 20.04}, y{153.5, 1.5e-7, 98765.4}, e{1.25, 0, 3};
    std::string text;
    processor.WriteXYE(text, x, y, e);
    DataArray rx, ry, re;
    processor.ReadXYE(text, rx, ry, re, nullptr);
    EXPECT_TRUE(SameArray(rx, x));
    EXPECT_TRUE(SameArray(ry, y));
    EXPECT_TRUE(SameArray(re, e));
}

}  // namespace
