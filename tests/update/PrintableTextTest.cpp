#include "update/PrintableText.h"

#include <gtest/gtest.h>

namespace {

using AutoUpdaterModel::Printable;

struct EscapeCase
{
    std::string name;
    std::string text;
    std::string shown;
    friend void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }
};

class PrintableText : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(PrintableText, WritesOutEveryControlCharacter)
{
    EXPECT_EQ(Printable(GetParam().text), GetParam().shown);
    EXPECT_EQ(Printable(Printable(GetParam().text)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Update, PrintableText,
    testing::Values(EscapeCase{"PlainText", "1.0.0.1 https://r.example.org/a b", "1.0.0.1 https://r.example.org/a b"},
                    EscapeCase{"Utf8Kept", "\xC3\xA5ngstr\xC3\xB6m \xE2\x80\x94 \xF0\x9F\x94\x92",
                               "\xC3\xA5ngstr\xC3\xB6m \xE2\x80\x94 \xF0\x9F\x94\x92"},
                    EscapeCase{"TitleAndColour", "\x1b]0;owned\x07\x1b[31mEVIL", "\\x1b]0;owned\\x07\\x1b[31mEVIL"},
                    EscapeCase{"ForgedLine", "1.0\r\nfake line", "1.0\\x0d\\x0afake line"},
                    EscapeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                    EscapeCase{"C1AsUtf8",
                               "\xC2\x9B"
                               "2J\xC2\x85",
                               "\\u009b2J\\u0085"},
                    EscapeCase{"C1AsByte",
                               "\x9B"
                               "2J",
                               "\\x9b2J"},
                    EscapeCase{"TruncatedSequence", "a\xE2\x80", "a\\xe2\\x80"},
                    EscapeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", "\\xc0\\xaf\\xe0\\x80\\xaf"},
                    EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
                    EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                    // A name shown as "invoiceexe.txt" that ends in ".exe".
                    EscapeCase{"RightToLeftOverride", "invoice\xE2\x80\xAEtxt.exe", "invoice\\u202etxt.exe"},
                    EscapeCase{"EmbeddingsAndOverrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
                               "\\u202a\\u202b\\u202c\\u202d"},
                    EscapeCase{"Isolates", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
                               "\\u2066\\u2067\\u2068\\u2069"},
                    EscapeCase{"LineAndParagraphSeparators",
                               "1.0\xE2\x80\xA8"
                               "fake\xE2\x80\xA9",
                               "1.0\\u2028fake\\u2029"},
                    // Their neighbours are ordinary punctuation and blanks.
                    EscapeCase{"NeighboursKept", "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
                               "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

struct CutCase {
    std::string name;
    std::string text;
    std::string shown;
    friend void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }
};

class NetworkText : public testing::TestWithParam<CutCase> {};

TEST_P(NetworkText, IsCutToTwoHundredCharacters)
{
    EXPECT_EQ(AutoUpdaterModel::NetworkText(GetParam().text), GetParam().shown);
    EXPECT_EQ(AutoUpdaterModel::NetworkText(AutoUpdaterModel::NetworkText(GetParam().text)), GetParam().shown);
}

std::string Times(std::size_t count, const std::string& piece)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

const std::string Ellipsis = "\xE2\x80\xA6";

INSTANTIATE_TEST_SUITE_P(
    Update, NetworkText,
    testing::Values(CutCase{"Short", "Not Found", "Not Found"}, CutCase{"TwoHundred", Times(200, "a"), Times(200, "a")},
                    CutCase{"TwoHundredAndOne", Times(201, "a"), Times(199, "a") + Ellipsis},
                    CutCase{"Manifest300KB", Times(300'000, "9"), Times(199, "9") + Ellipsis},
                    // Characters, not bytes, are counted, and none is cut apart.
                    CutCase{"TwoByteCharacters", Times(300, "\xC3\xA5"), Times(199, "\xC3\xA5") + Ellipsis},
                    // Escapes count as the characters they are written with.
                    CutCase{"Escaped", Times(100, "\x1b"), Times(49, "\\x1b") + "\\x1" + Ellipsis}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

} // namespace
