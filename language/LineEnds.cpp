/*
 * Turns a text into an ascending list of break positions, so that a position's line is found by
 * bisection instead of scanning the text.
 */
#include "language/LineEnds.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Dovrakel
{

std::vector<std::int32_t> Methods::GetLineList(std::string_view text)
{
    // The closing entry is size + 1, so a size equal to the maximum is refused as well.
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("GetLineList: text too long for 32-bit positions");
    const char separator = text.find('\n') != std::string_view::npos ? '\n' : '\r';
    std::vector<std::int32_t> list;
    for (std::size_t i = text.find(separator); i != std::string_view::npos; i = text.find(separator, i + 1))
        list.push_back(static_cast<std::int32_t>(i));
    list.push_back(static_cast<std::int32_t>(text.size()) + 1);
    return list;
}

std::int32_t Methods::GetLine(std::span<const std::int32_t> lineList, std::int32_t position)
{
    if (lineList.empty()) return 0;
    // The list is ascending: the first line end beyond the position, by bisection.
    const auto first = std::upper_bound(lineList.begin(), lineList.end(), position);
    return static_cast<std::int32_t>(first - lineList.begin()) + 1;
}

}  // namespace Dovrakel
