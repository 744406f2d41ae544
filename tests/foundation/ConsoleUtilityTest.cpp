/*
 * Checks the text of a progress bar and the dialogue of a yes or no question. Both depend on
 * whether the output is a terminal: only there are backspaces written to overwrite an earlier bar,
 * and only there is the prompt coloured. The bar text is built from plain arguments, and
 * WriteProgressBar takes the terminal state from its writer. The dialogue gets its keys from a
 * callback, so the cases feed it a queue in place of a keyboard.
 */
#include "foundation/ConsoleUtility.h"
#include "foundation/StringTextWriter.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Plinthos::ConsoleKey;
using Plinthos::ConsoleUtility;

// One filled cell is U+25A0, three bytes in UTF-8 but one column on screen.
std::string Squares(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xE2\x96\xA0";
    return s;
}

struct BarCase
{
    int percent;
    bool redraw;
    bool interactive;
    std::string text;
};

TEST(ConsoleUtility, ProgressBarTexts)
{
    // A bar is 17 columns wide: two brackets, ten cells, a space, three places for the number and
    // the percent sign.
    const std::string back(17, '\b');
    // Cells are filled to the nearest ten with halves going up: 14 gives one, 15 gives two, and 95
    // already fills all ten.
    const BarCase cases[] = {
        {0, false, false, "[          ]   0%"},
        {4, false, false, "[          ]   4%"},
        {5, false, false, "[" + Squares(1) + "         ]   5%"},
        {14, false, false, "[" + Squares(1) + "         ]  14%"},
        {15, false, false, "[" + Squares(2) + "        ]  15%"},
        {42, false, false, "[" + Squares(4) + "      ]  42%"},
        {94, false, false, "[" + Squares(9) + " ]  94%"},
        {95, false, false, "[" + Squares(10) + "]  95%"},
        {100, false, false, "[" + Squares(10) + "] 100%"},
        {42, true, false, "[" + Squares(4) + "      ]  42%"},          // redirected: no backspaces
        {42, true, true, back + "[" + Squares(4) + "      ]  42%"},    // console: overwrite
        {42, false, true, "[" + Squares(4) + "      ]  42%"},          // first drawing
    };
    for (const BarCase& c : cases)
        EXPECT_EQ(ConsoleUtility::ProgressBarText(c.percent, c.redraw, c.interactive), c.text)
            << c.percent << "%" << (c.redraw ? ", redrawn" : "") << (c.interactive ? ", on a console" : "");
}

TEST(ConsoleUtility, ProgressBarIsSeventeenCharactersFrom0To100)
{
    for (int p = 0; p <= 100; ++p) {
        std::string t = ConsoleUtility::ProgressBarText(p, false, false);
        std::size_t squareBytes = 0;
        for (std::size_t i = 0; (i = t.find("\xE2\x96\xA0", i)) != std::string::npos; i += 3)
            squareBytes += 3;
        // Each square counts as one character, so two of its three bytes are taken off: at 42%
        // there are 25 bytes, less 8 for four squares, which is 17.
        EXPECT_EQ(t.size() - squareBytes * 2 / 3, 17u) << p;
    }
}

TEST(ConsoleUtility, WriteProgressBarUsesTheWritersTerminalState)
{
    Plinthos::StringTextWriter redirected(false), console(true);
    ConsoleUtility::WriteProgressBar(redirected, 100, true);
    ConsoleUtility::WriteProgressBar(console, 100, true);
    EXPECT_EQ(redirected.Text(), "[" + Squares(10) + "] 100%");
    EXPECT_EQ(console.Text(), std::string(17, '\b') + "[" + Squares(10) + "] 100%");
}

ConsoleKey Char(char c) { return {ConsoleKey::Kind::Character, c}; }
const ConsoleKey Enter{ConsoleKey::Kind::Enter, 0};
const ConsoleKey Escape{ConsoleKey::Kind::Escape, 0};
const ConsoleKey Arrow{ConsoleKey::Kind::Other, 0};

struct DialogCase
{
    const char* name;
    std::vector<ConsoleKey> keys; // then no more input
    bool interactive;
    bool answer;
    std::string output;
    std::size_t keysRead;
};

TEST(ConsoleUtility, DialogYesNoAnswers)
{
    // A key that is no answer is echoed and then wiped with backspace, space, backspace. Enter
    // counts as yes and Escape as no, each shown as a letter, and the end of input counts as no.
    // Keys after the answer stay unread.
    const DialogCase cases[] = {
        {"y", {Char('y')}, false, true, "Send? [Y/n]: y\n", 1},
        {"Y", {Char('Y')}, false, true, "Send? [Y/n]: Y\n", 1},
        {"enter shows Y", {Enter}, false, true, "Send? [Y/n]: Y\n", 1},
        {"N", {Char('N')}, false, false, "Send? [Y/n]: N\n", 1},
        {"escape shows n", {Escape}, false, false, "Send? [Y/n]: n\n", 1},
        {"x erased then y", {Char('x'), Char('y'), Char('n')}, false, true, "Send? [Y/n]: x\b \by\n", 2},
        {"arrow echoes nothing", {Arrow, Char('n')}, false, false, "Send? [Y/n]: n\n", 2},
        {"input ended is no", {}, false, false, "Send? [Y/n]: \n", 1},
        {"x then input ended", {Char('x')}, false, false, "Send? [Y/n]: x\b \b\n", 2},
        {"blue on a terminal", {Char('y')}, true, true, "Send?\x1b[34m [Y/n]: \x1b[0my\n", 1},
    };
    for (const DialogCase& c : cases) {
        Plinthos::StringTextWriter out(c.interactive);
        std::deque<ConsoleKey> keys(c.keys.begin(), c.keys.end());
        std::size_t read = 0;
        bool answer = ConsoleUtility::DialogYesNo(out, "Send?", [&]() -> std::optional<ConsoleKey> {
            // Counted before the queue is looked at, so the call that finds no more input is a
            // read too: an empty queue gives 1.
            ++read;
            if (keys.empty())
                return std::nullopt;
            ConsoleKey k = keys.front();
            keys.pop_front();
            return k;
        });
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(out.Text(), c.output) << c.name;
        EXPECT_EQ(read, c.keysRead) << c.name;
    }
}

} // namespace
