#include "foundation/Regex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Plinthos::Text::Regex;
using Plinthos::Text::RegexOptions;

std::vector<std::string> CaptureTexts(const Plinthos::Text::RegexGroup& group)
{
    std::vector<std::string> texts;
    for (const auto& capture : group.Captures) texts.push_back(capture.Value);
    return texts;
}

TEST(Regex, NamedGroupsByteOffsetsAndAbsentGroups)
{
    const Regex pattern(R"((?<Key>[a-z]+)=(?<Value>\d+)?(?<Tail>!)?)");
    const auto match = pattern.Match("θ: ab=12");  // θ is two bytes
    ASSERT_TRUE(match.Success());
    EXPECT_EQ(match.Index(), 4u);
    EXPECT_EQ(match.Value(), "ab=12");
    EXPECT_EQ(match.Group("Key").Index, 4u);
    EXPECT_EQ(match.Group("Value").Value, "12");
    EXPECT_FALSE(match.Group("Tail").Success);
    EXPECT_FALSE(match.Group("NoSuchGroup").Success);
    EXPECT_FALSE(pattern.Match("no digits here =").Success());
}

TEST(Regex, ExplicitCaptureKeepsOnlyNamedGroups)
{
    // With explicit capture the plain group is no capture, so \1 cannot refer to it.
    EXPECT_THROW(Regex("(a)\\1", RegexOptions::ExplicitCapture), std::invalid_argument);
    EXPECT_NO_THROW(Regex("(a)\\1"));
}

TEST(Regex, MultilineAnchorsAtLineFeedsOnly)
{
    const Regex multiline("^x", RegexOptions::Multiline);
    const Regex single("^x");
    EXPECT_EQ(multiline.Match("a\nx").Index(), 2u);
    EXPECT_FALSE(single.Match("a\nx").Success());
    EXPECT_FALSE(multiline.Match("a\rx").Success());
    // "." stops at LF, not at CR
    EXPECT_EQ(Regex("a.b").Match("a\rb").Value(), "a\rb");
    EXPECT_FALSE(Regex("a.b").Match("a\nb").Success());
}

TEST(Regex, StartOffsetSeesTheTextBefore)
{
    const Regex word("(?<=-)(?<W>[a-z]+)");
    const auto match = word.Match("-ab -cd", 3);
    ASSERT_TRUE(match.Success());
    EXPECT_EQ(match.Group("W").Value, "cd");
    EXPECT_FALSE(word.Match("-ab", 9).Success());
}

TEST(Regex, CaptureHistoryFollowsBacktracking)
{
    // Without the callout only the last capture is known.
    const Regex lastOnly("^((?<D>[a-z]+) ?)+", RegexOptions::ExplicitCapture);
    EXPECT_EQ(CaptureTexts(lastOnly.Match("ab cd ef").Group("D")), (std::vector<std::string>{"ef"}));

    const Regex every("^((?<D>[a-z]+)(?C\"D\") ?)+", RegexOptions::ExplicitCapture);
    EXPECT_EQ(CaptureTexts(every.Match("ab cd ef").Group("D")), (std::vector<std::string>{"ab", "cd", "ef"}));

    // The matcher first takes "abcdc", gives it back for "abcd" and "c", then gives back "c" so
    // that the final "c" can match: only the kept iteration remains.
    const Regex backtracks("^((?<D>[a-z]+)(?C\"D\"))+c$", RegexOptions::ExplicitCapture);
    EXPECT_EQ(CaptureTexts(backtracks.Match("abcdc").Group("D")), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(CaptureTexts(backtracks.Match("ab1").Group("D")), (std::vector<std::string>{}));

    // A failed attempt at an earlier start leaves nothing behind.
    const Regex later("((?<D>[a-z])(?C\"D\"))+!", RegexOptions::ExplicitCapture);
    EXPECT_EQ(CaptureTexts(later.Match("ab cd!").Group("D")), (std::vector<std::string>{"c", "d"}));

    EXPECT_THROW(Regex("(?<D>a)(?C\"E\")"), std::invalid_argument);
    EXPECT_THROW(Regex("(?<D>a)(?C1)"), std::invalid_argument);
}

TEST(Regex, MatchesWalkLeftToRight)
{
    const Regex digits("\\d*");
    std::vector<std::string> found;
    std::vector<std::size_t> where;
    for (const auto& match : digits.Matches("12a3")) {
        found.push_back(match.Value());
        where.push_back(match.Index());
    }
    // After an empty match the search moves one character on.
    EXPECT_EQ(found, (std::vector<std::string>{"12", "", "3", ""}));
    EXPECT_EQ(where, (std::vector<std::size_t>{0, 2, 3, 4}));
    // Over a two-byte character the step is the whole character.
    EXPECT_EQ(digits.Matches("θ").size(), 2u);
}

TEST(Regex, InvalidUtf8NeitherThrowsNorMatchesInside)
{
    const Regex any("(?<A>.)b");
    const std::string text = "\xff" "b ab";
    const auto match = any.Match(text);
    ASSERT_TRUE(match.Success());
    EXPECT_EQ(match.Value(), "ab");
}

TEST(Regex, BadPatternIsAProgrammingFault) { EXPECT_THROW(Regex("(unclosed"), std::invalid_argument); }

}  // namespace
