#pragma once
// Text that came from the network (manifest fields, addresses, HTTP reasons,
// server messages), made safe to show on a terminal and to write into the
// update log: no text of a server may move the cursor, change the title or
// the colours, or begin a line of its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace AutoUpdaterModel {

// The text with every control character written out: C0 (CR and LF among
// them) and DEL as \xNN, C1 (U+0080 to U+009F) and the characters that
// reorder or break the text around them (the bidirectional embeddings,
// overrides and isolates U+202A to U+202E and U+2066 to U+2069, the line and
// paragraph separators U+2028 and U+2029) as \uNNNN, and every byte that is
// no part of valid UTF-8 as \xNN. Everything else is kept, so a text without
// control characters comes back unchanged, and escaping twice changes
// nothing more.
std::string Printable(std::string_view text);

// A text that came from the network as it is shown and logged: Printable,
// and cut to at most MaxNetworkTextLength characters, the last of them an
// ellipsis ("\u2026") when the text was longer. Applying it again changes
// nothing.
constexpr std::size_t MaxNetworkTextLength = 200;
std::string NetworkText(std::string_view text);

} // namespace AutoUpdaterModel
