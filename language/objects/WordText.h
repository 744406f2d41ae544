#pragma once
// Small text helpers of the object processing: words of the language are
// compared after ASCII upper-casing; a blank text is none, empty or only
// white space.

#include <optional>

#include "foundation/Blanks.h"
#include <string>
#include <string_view>

namespace Dovrakel::Objects {

inline std::string ToUpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

using Plinthos::IsBlank;
using Plinthos::IsWhiteSpace;

inline std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace Dovrakel::Objects
