// Text from outside the program shown with its control characters written out: the escapes
// that keep a script's word or a file's field from driving the terminal, and valid UTF-8 kept.

#include "foundation/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Plinthos::Text::Printable;

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

class PrintableText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PrintableText, WritesOutEveryControlCharacterOnce)
{
    EXPECT_EQ(Printable(GetParam().text), GetParam().shown);
    EXPECT_EQ(Printable(Printable(GetParam().text)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Foundation, PrintableText,
    ::testing::Values(EscapeCase{"ColourInAWord", "POLY\x1b[31mNOMIAL", "POLY\\x1b[31mNOMIAL"},
                      EscapeCase{"ForgedLine", "1\r\nfake", "1\\x0d\\x0afake"},
                      EscapeCase{"C1AsUtf8", "\xC2\x9B" "2J", "\\u009b2J"},
                      EscapeCase{"ByteOutsideUtf8", "caf\xE9", "caf\\xe9"},
                      EscapeCase{"Utf8Kept", "\xC3\x85 \xCE\xB8 \xE2\x80\x94", "\xC3\x85 \xCE\xB8 \xE2\x80\x94"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

}  // namespace
