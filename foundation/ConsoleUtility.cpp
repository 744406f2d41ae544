/*
 * Draws a text progress bar and asks yes/no questions. The question loop takes its keys from a
 * reader function, so one loop serves both the terminal and a reader that supplies no key. On the
 * terminal, a RawInputGuard has to be alive while ReadTerminalKey runs; without it keys would
 * arrive only after a whole line, and the terminal would echo them besides the loop's own echo.
 */
#include "foundation/ConsoleUtility.h"

#include "foundation/ConsoleWriter.h"

#include <algorithm>
#include <charconv>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace Plinthos {

namespace {

constexpr std::string_view BlackSquare = "\xE2\x96\xA0"; // U+25A0 in UTF-8
// Width in columns, not bytes: bracket, ten cells, bracket, space, three digits and the percent
// sign make 17. It is the number of backspaces a redraw needs, so it must change with the layout.
constexpr int BarLength = 17;

// Puts standard input in single-key mode without echo; restores it on every path.
class RawInputGuard
{
public:
    RawInputGuard()
    {
        if (::tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // One byte is enough for read to return, and with no timeout it blocks until that byte
        // comes.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // Stays false when either terminal call fails, so the destructor restores settings only if
        // they were changed.
        active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawInputGuard()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawInputGuard(const RawInputGuard&) = delete;
    RawInputGuard& operator=(const RawInputGuard&) = delete;
    bool Active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

bool MoreInputWithin(int milliseconds)
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

std::optional<ConsoleKey> ReadTerminalKey()
{
    unsigned char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1)
        return std::nullopt;
    if (c == '\r' || c == '\n')
        return ConsoleKey{ConsoleKey::Kind::Enter, 0};
    if (c == 0x1B) {
        // A lone Escape; an escape sequence (arrow and function keys) is some other key.
        if (!MoreInputWithin(30))
            return ConsoleKey{ConsoleKey::Kind::Escape, 0};
        unsigned char rest[16];
        // Drains the rest of the sequence; otherwise the "[A" of an up arrow would come back as
        // typed characters. The zero wait stops the loop once nothing is pending, and the read
        // test stops it at end of input, where poll can still report ready.
        while (MoreInputWithin(0) && ::read(STDIN_FILENO, rest, sizeof rest) > 0) {
        }
        return ConsoleKey{ConsoleKey::Kind::Other, 0};
    }
    if (c >= 0x20 && c < 0x7F)
        return ConsoleKey{ConsoleKey::Kind::Character, static_cast<char>(c)};
    return ConsoleKey{ConsoleKey::Kind::Other, 0};
}

} // namespace

std::string ConsoleUtility::ProgressBarText(int percent, bool redraw, bool interactive)
{
    // Rounded to the nearest tenth in single precision, as the bar always did;
    // values outside 0..100 are drawn with the squares clamped to 0..10.
    int filled = static_cast<int>(static_cast<float>(percent) / 10.0f + 0.5f);
    // For example, 47 gives 4.7 + 0.5 = 5.2, cut to 5 squares and 5 spaces; 45 also gives 5, and
    // 44 gives 4.
    filled = std::clamp(filled, 0, 10);

    std::string text;
    if (redraw && interactive)
        text.assign(BarLength, '\b');
    text.push_back('[');
    for (int i = 0; i < filled; ++i)
        text.append(BlackSquare);
    text.append(static_cast<std::size_t>(10 - filled), ' ');
    text.append("] ");
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
    std::size_t width = static_cast<std::size_t>(end - digits);
    // Pads the number to three columns, so 5, 47 and 100 all leave the bar equally long and a
    // redraw covers the previous one exactly.
    if (width < 3)
        text.append(3 - width, ' ');
    text.append(digits, end);
    text.push_back('%');
    return text;
}

void ConsoleUtility::WriteProgressBar(ITextWriter& out, int percent, bool redraw)
{
    out.Write(ProgressBarText(percent, redraw, out.IsInteractive()));
}

void ConsoleUtility::WriteProgressBar(int percent, bool redraw)
{
    WriteProgressBar(*ConsoleOut(), percent, redraw);
}

bool ConsoleUtility::DialogYesNo(ITextWriter& out, const std::string& question, const KeyReader& readKey)
{
    out.Write(question);
    // Colour codes go only to an interactive writer, so redirected output gets the plain prompt.
    if (out.IsInteractive())
        out.Write("\x1b[34m [Y/n]: \x1b[0m");
    else
        out.Write(" [Y/n]: ");

    bool answer = false;
    for (;;) {
        std::optional<ConsoleKey> key = readKey();
        if (!key) { // no terminal or input ended: no
            answer = false;
            break;
        }
        if (key->kind == ConsoleKey::Kind::Enter) {
            out.Write("Y");
            answer = true;
            break;
        }
        if (key->kind == ConsoleKey::Kind::Escape) {
            out.Write("n");
            answer = false;
            break;
        }
        if (key->kind == ConsoleKey::Kind::Character) {
            char c = key->character;
            out.Write(std::string_view(&c, 1)); // the echo of the typed key
            if (c == 'y' || c == 'Y') {
                answer = true;
                break;
            }
            if (c == 'n' || c == 'N') {
                answer = false;
                break;
            }
            out.Write("\b \b"); // erase the echoed key and wait for the next
        }
        // Keys that echo nothing (arrows, control keys) leave nothing to erase.
    }
    // Every answer leaves the loop by break, so the line is ended here even when no key was
    // available.
    out.WriteLine("");
    return answer;
}

bool ConsoleUtility::DialogYesNo(const std::string& question)
{
    std::shared_ptr<ITextWriter> out = ConsoleOut();
    // Input that isn't a terminal is never read: the question is still written, and the empty key
    // makes the answer no.
    if (::isatty(STDIN_FILENO) != 1)
        return DialogYesNo(*out, question, [] { return std::optional<ConsoleKey>(); });
    // Lives until the function returns, so the terminal keeps single-key mode for the whole dialog
    // and gets its saved settings back afterwards.
    RawInputGuard raw;
    if (!raw.Active())
        return DialogYesNo(*out, question, [] { return std::optional<ConsoleKey>(); });
    return DialogYesNo(*out, question, ReadTerminalKey);
}

} // namespace Plinthos
