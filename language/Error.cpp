#include "language/Error.h"

#include <charconv>

namespace Dovrakel
{

namespace
{

void AppendInteger(std::string& text, std::int32_t value)
{
    char digits[16];
    // 16 characters hold every 32-bit integer, so the conversion cannot run out of room.
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

std::string Error::ErrorToString() const
{
    std::string text;
    text.reserve(48 + Message.size() + Object.size() + Detail.size());
    text += "Line ";
    AppendInteger(text, Line);
    text += ", Code ";
    AppendInteger(text, Code);
    text += ", Message \"";
    text += Message;
    text += "\", Object ";
    text += Object;
    text += ", Detail \"";
    text += Detail;
    text += '"';
    return text;
}

}  // namespace Dovrakel
