#pragma once
// Console helpers: a one-line text progress bar and a yes/no question.

#include "foundation/ITextWriter.h"

#include <functional>
#include <optional>
#include <string>

namespace Plinthos {

// One key read from the console.
struct ConsoleKey
{
    enum class Kind { Character, Enter, Escape, Other };
    Kind kind = Kind::Other;
    char character = 0; // the typed character for Kind::Character
};

class ConsoleUtility
{
public:
    ConsoleUtility() = delete;

    // "[" + filled squares + blanks + "] " + percent right-aligned in three
    // places + "%", 17 characters for 0..100; with redraw on an interactive
    // console 17 backspaces come first so the bar overwrites the previous one.
    static std::string ProgressBarText(int percent, bool redraw, bool interactive);
    static void WriteProgressBar(ITextWriter& out, int percent, bool redraw);
    static void WriteProgressBar(int percent, bool redraw); // on standard output

    // Reads the next key; nullopt when no key can come (input is not a
    // terminal, or it has ended).
    using KeyReader = std::function<std::optional<ConsoleKey>()>;

    // Writes the question and " [Y/n]: " (blue on a terminal) and reads keys
    // until Y, Enter (yes, shows "Y"), N or Escape (no, shows "n"); any other
    // key is erased. No key at all answers no. Ends with a line end.
    static bool DialogYesNo(ITextWriter& out, const std::string& question, const KeyReader& readKey);
    static bool DialogYesNo(const std::string& question); // standard output and input
};

} // namespace Plinthos
