/*
 * Rebuilds a text line by line with tab indentation, measuring each line's leading blanks and
 * replacing them with whole tabs.
 */
#include "interpreter/text/PendingIndentation.h"

#include <algorithm>

namespace Dovrakel::Results::Text {

std::string PendingChangeIndentation(const std::string& text, std::int32_t levels)
{
    std::string result;
    result.reserve(text.size() + 16);
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = position;
        std::int32_t width = 0;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) {
            width += text[end] == '\t' ? 4 : 1;
            ++end;
        }
        // Adding 3 before dividing rounds a partial level up: width 6 gives (6 + 3) / 4 = 2, so
        // levels = 1 writes three tabs. A negative levels value removes tabs but stops at none.
        const std::int32_t tabs = std::max(0, levels + (width + 3) / 4);
        result.append(static_cast<std::size_t>(tabs), '\t');
        // The rest of the line with its line end (LF, CR LF or a lone CR).
        std::size_t next = end;
        while (next < text.size() && text[next] != '\n' && text[next] != '\r') ++next;
        if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        result.append(text, end, next - end);
        position = next;
    }
    return result;
}

}  // namespace Dovrakel::Results::Text
