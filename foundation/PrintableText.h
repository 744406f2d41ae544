#pragma once
// Text from outside the program (a script's words, a data file's fields, a server's messages)
// made safe to show on a terminal and to write into a file of messages: no such text may move
// the cursor, change the title or the colours, or begin a line of its own.

#include <string>
#include <string_view>

namespace Plinthos::Text {

// The text with every control character written out: C0 (CR and LF among them) and DEL as
// \xNN, C1 (U+0080 to U+009F) as \u00NN, and every byte that is no part of valid UTF-8 as \xNN.
// Everything else is kept, so a text without control characters comes back unchanged, and
// escaping twice changes nothing more.
std::string Printable(std::string_view text);

} // namespace Plinthos::Text
