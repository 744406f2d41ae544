/*
 * Checks the conversion of doubles to text under format codes, and the shortest text that reads
 * back to the same double. A large table read from disk covers the bulk of the cases, while the
 * short tables here pin down single rules such as default digit counts, ties and the choice of
 * exponent form. Codes that do not fit the known forms must throw.
 */
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Plinthos::Numbers::Format;
using Plinthos::Numbers::ShortestText;

namespace {

struct GoldenRow {
    std::string valueText;
    double value;
    std::string code;
    std::string expected;
};

// The whole text has to be consumed, so stray characters after a number are reported as well. A
// text that cannot be read records a failure and yields 0, and the reading of the table goes on.
double ReadValue(const std::string& text) {
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    return value;
}

// Each row holds value, code and expected text, separated by tabs, with "-" standing for an empty
// code. For a row of 0.5, F0 and 1 the tabs are at 3 and 6, so the code takes 6 - 3 - 1 = 2
// characters.
std::vector<GoldenRow> ReadGolden() {
    std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/foundation/number_format_golden.tsv");
    std::vector<GoldenRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        GoldenRow row;
        row.valueText = line.substr(0, tab1);
        row.value = ReadValue(row.valueText);
        row.code = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (row.code == "-") row.code.clear();
        row.expected = line.substr(tab2 + 1);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// Rows from tools/gen_number_format_golden.py: exact decimal expansions rounded half away
// from zero, and the shortest round-trip digits of an independent implementation.
TEST(NumberFormat, MatchesGoldenTable) {
    const auto rows = ReadGolden();
    // A table that cannot be opened gives no rows, and without this check the loop below would
    // then pass with nothing compared.
    ASSERT_GT(rows.size(), 1000u);
    int failures = 0;
    for (const auto& row : rows) {
        const std::string actual = Format(row.value, row.code);
        // The counter goes up only on a mismatch. The first 20 are printed in full, and the total
        // is still checked after the loop.
        if (actual != row.expected && ++failures <= 20) {
            ADD_FAILURE() << row.valueText << " \"" << row.code << "\": expected " << row.expected
                          << ", got " << actual;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(NumberFormat, ShortestTextReadsBack) {
    // Doubles whose shortest text needs 16 or 17 digits, and neighbours of powers of ten.
    const double values[] = {0.1 + 0.2, 1.0 / 3.0, std::nextafter(1.0, 2.0), std::nextafter(1e15, 0.0),
                             std::nextafter(1e-5, 1.0), 4.9406564584124654e-324, 1.7976931348623157e308};
    // The last two values are the smallest subnormal and the largest finite double. The comparison
    // is exact because a text one digit too short would read back as a neighbouring double.
    for (const double v : values) {
        const std::string text = ShortestText(v);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
    }
}

TEST(NumberFormat, CodeForms) {
    struct Case {
        double value;
        const char* code;
        const char* expected;
    };
    // G turns to exponent form once the decimal exponent reaches the digit count: 12345.6 has
    // exponent 4, so G4 gives 1.235E+04. Small values stay plain at exponent -3 (0.00213) and
    // change by -5 (0.000012). E writes at least three exponent digits, G at least two.
    const Case cases[] = {
        {1.5, "   ", "1.5"},            // blank code: shortest
        {1.5, "R", "1.5"},
        {1234.5678, "G", "1234.5678"},  // G without digits: shortest
        {1234.5678, "G0", "1234.5678"},
        {2.0 / 3.0, "F", "0.67"},       // F without digits: two decimals
        {2.0 / 3.0, "E", "6.666667E-001"},
        {1234567.0, "g4", "1.235e+06"}, // lower case writes a lower-case e
        {0.5, "f0", "1"},
        {-2.5, "F0", "-3"},             // half away from zero
        {-0.001, "F2", "-0.00"},        // the sign survives a rounding to zero
        {12345.6, "G4", "1.235E+04"},
        {0.00213, "G2", "0.0021"},
        {153.0, "G2", "1.5E+02"},
        {0.000012, "G2", "1.2E-05"},
        {1.23456789e15, "G9", "1.23456789E+15"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.code), c.expected) << c.code;
}

TEST(NumberFormat, UnknownCodesAreFaults) {
    // In turn: an unknown letter, a sign before the digits, a character after them, digits on R, a
    // digit count that is too large, and another unknown letter.
    for (const char* code : {"X2", "F-1", "F2x", "R2", "G1001", "N2"}) {
        EXPECT_THROW(Format(1.0, code), std::invalid_argument) << code;
    }
}
