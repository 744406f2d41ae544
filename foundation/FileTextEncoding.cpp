#include "foundation/FileTextEncoding.h"
#include "foundation/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace Plinthos {

namespace {

constexpr char32_t Replacement = 0xFFFD;

using Text::AppendUtf8;

std::uint32_t Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Copies well-formed UTF-8 through and replaces each byte that does not begin
// a well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// included) by U+FFFD.
std::string FromUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint32_t lead = Byte(bytes, at);
        std::size_t length = 0;
        std::uint32_t low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            if (lead == 0xED)
                high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        bool wellFormed = length != 0 && at + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const std::uint32_t next = Byte(bytes, at + k);
            wellFormed = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (wellFormed) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            AppendUtf8(out, Replacement);
            ++at;
        }
    }
    return out;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t at) -> std::uint32_t {
        return bigEndian ? (Byte(bytes, at) << 8) | Byte(bytes, at + 1)
                         : Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
    };
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const std::uint32_t first = unit(at);
        if (first >= 0xD800 && first <= 0xDBFF && at + 3 < bytes.size()) {
            const std::uint32_t second = unit(at + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first <= 0xDFFF ? Replacement : first);
    }
    if (at < bytes.size())
        AppendUtf8(out, Replacement); // an odd trailing byte
    return out;
}

std::string FromUtf32(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t at = 0;
    for (; at + 3 < bytes.size(); at += 4) {
        const std::uint32_t code =
            bigEndian ? (Byte(bytes, at) << 24) | (Byte(bytes, at + 1) << 16)
                            | (Byte(bytes, at + 2) << 8) | Byte(bytes, at + 3)
                      : Byte(bytes, at) | (Byte(bytes, at + 1) << 8) | (Byte(bytes, at + 2) << 16)
                            | (Byte(bytes, at + 3) << 24);
        const bool valid = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        AppendUtf8(out, valid ? code : Replacement);
    }
    if (at < bytes.size())
        AppendUtf8(out, Replacement); // 1 to 3 trailing bytes
    return out;
}

bool StartsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

std::string DecodeTextFile(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // UTF-32 LE is tested before UTF-16 LE, whose mark is its prefix.
    if (StartsWith(bytes, "\xFF\xFE\x00\x00"sv))
        return FromUtf32(bytes.substr(4), false);
    if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv))
        return FromUtf32(bytes.substr(4), true);
    if (StartsWith(bytes, "\xFF\xFE"sv))
        return FromUtf16(bytes.substr(2), false);
    if (StartsWith(bytes, "\xFE\xFF"sv))
        return FromUtf16(bytes.substr(2), true);
    if (StartsWith(bytes, Utf8ByteOrderMark))
        return FromUtf8(bytes.substr(Utf8ByteOrderMark.size()));
    return FromUtf8(bytes);
}

} // namespace Plinthos
