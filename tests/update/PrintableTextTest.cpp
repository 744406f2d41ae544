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
    testing::Values(
        EscapeCase{"PlainText", "1.0.0.1 https://r.example.org/a b", "1.0.0.1 https://r.example.org/a b"},
        EscapeCase{"Utf8Kept", "\xC3\xA5ngstr\xC3\xB6m \xE2\x80\x94 \xF0\x9F\x94\x92", "\xC3\xA5ngstr\xC3\xB6m \xE2\x80\x94 \xF0\x9F\x94\x92"},
        EscapeCase{"TitleAndColour", "\x1b]0;owned\x07\x1b[31mEVIL", "\\x1b]0;owned\\x07\\x1b[31mEVIL"},
        EscapeCase{"ForgedLine", "1.0\r\nfake line", "1.0\\x0d\\x0afake line"},
        EscapeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        EscapeCase{"C1AsUtf8", "\xC2\x9B" "2J\xC2\x85", "\\u009b2J\\u0085"},
        EscapeCase{"C1AsByte", "\x9B" "2J", "\\x9b2J"},
        EscapeCase{"TruncatedSequence", "a\xE2\x80", "a\\xe2\\x80"},
        EscapeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

} // namespace
