#include "update/PrintableText.h"

namespace AutoUpdaterModel {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, const char* prefix, unsigned char value)
{
    out += prefix;
    out += HexDigits[value >> 4];
    out += HexDigits[value & 0x0F];
}

// The characters that change the order or the lines of the text shown
// around them, though they are no control characters.
bool IsLayoutControl(char32_t codePoint)
{
    return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069) ||
           codePoint == 0x2028 || codePoint == 0x2029;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of the text and its
// code point; 0 when the first byte begins none.
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || text.size() < length)
        return 0;
    codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(c))
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < Smallest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, "\\x", c);
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            text.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, codePoint);
        if (length == 0) {
            AppendEscape(out, "\\x", c);
            text.remove_prefix(1);
        } else if (codePoint <= 0x9F) {
            AppendEscape(out, "\\u00", static_cast<unsigned char>(codePoint));
            text.remove_prefix(length);
        } else if (IsLayoutControl(codePoint)) {
            AppendEscape(out, "\\u", static_cast<unsigned char>(codePoint >> 8));
            AppendEscape(out, "", static_cast<unsigned char>(codePoint & 0xFF));
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string NetworkText(std::string_view text)
{
    std::string shown = Printable(text);
    // Printable text is valid UTF-8: a character is a lead byte and the
    // continuation bytes after it.
    std::size_t characters = 0, cut = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(shown[i]))) continue;
        if (++characters == MaxNetworkTextLength) cut = i;
        if (characters > MaxNetworkTextLength) {
            shown.resize(cut);
            shown += "\xE2\x80\xA6";  // …
            break;
        }
    }
    return shown;
}

} // namespace AutoUpdaterModel
