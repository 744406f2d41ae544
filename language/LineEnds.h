#pragma once
// Line numbers of a script text: the line-end list and the line of a position.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Dovrakel
{

class Methods
{
public:
    // The byte position of every line break of the text, ascending, then the text length + 1.
    // The break is LF when the text holds an LF (so CR LF texts list their LFs), else CR.
    // Texts of 2^31 - 1 bytes or more do not fit 32-bit positions: std::length_error.
    static std::vector<std::int32_t> GetLineList(std::string_view text);

    // The line, from 1, of a position: the index (from 1) of the first entry greater than it,
    // the number of entries + 1 when no entry is, 0 for an empty list. A line break belongs to
    // the line that follows it.
    static std::int32_t GetLine(std::span<const std::int32_t> lineList, std::int32_t position);
};

}  // namespace Dovrakel
