/*
 * Turns the raw bytes of a text file into UTF-8. The leading mark picks one of three decoders,
 * which gets the bytes after the mark and appends to one shared output. Well-formed input goes
 * through Append, while each ill-formed unit goes through AppendReplacement, which also fixes the
 * line of the first one. No decoder stops at bad input, so every file yields some text.
 */
#include "foundation/FileTextEncoding.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Plinthos {

namespace {

constexpr char32_t Replacement = 0xFFFD;

using Text::AppendUtf8;

// The text being decoded, noting the line of the first replacement.
struct Output {
    DecodedText decoded;

    void Append(char32_t code) { AppendUtf8(decoded.Text, code); }
    void Append(std::string_view utf8) { decoded.Text.append(utf8); }
    void AppendReplacement()
    {
        if (decoded.FirstReplacedLine == 0) {
            const auto& text = decoded.Text;
            decoded.FirstReplacedLine = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        AppendUtf8(decoded.Text, Replacement);
    }
};

std::uint32_t Byte(std::string_view bytes, std::size_t at)
{
    // Plain char may be signed, so without the cast 0xFF would widen to 0xFFFFFFFF and break the
    // range tests and shifts.
    return static_cast<unsigned char>(bytes[at]);
}

// Copies well-formed UTF-8 through and replaces each byte that does not begin
// a well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// included) by U+FFFD.
void FromUtf8(std::string_view bytes, Output& out)
{
    out.decoded.Text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint32_t lead = Byte(bytes, at);
        std::size_t length = 0;
        std::uint32_t low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80) {
            // A run of ASCII is copied as it stands.
            std::size_t end = at + 1;
            while (end < bytes.size() && Byte(bytes, end) < 0x80)
                ++end;
            out.Append(bytes.substr(at, end - at));
            at = end;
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
            // A second byte under 0x90 would encode a value below U+10000, which has a shorter
            // form.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        // Length is still 0 for a lead of 0x80 to 0xC1 or above 0xF4. The size test comes first so
        // that a sequence cut off by the end of the input is never read past it.
        bool wellFormed = length != 0 && at + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const std::uint32_t next = Byte(bytes, at + k);
            wellFormed = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (wellFormed) {
            out.Append(bytes.substr(at, length));
            at += length;
        } else {
            out.AppendReplacement();
            // Only one byte is skipped, so the bytes after it are tried again as leads: E2 82 41
            // gives two replacements and then "A".
            ++at;
        }
    }
}

void FromUtf16(std::string_view bytes, bool bigEndian, Output& out)
{
    // A starting size, not a limit: a two-byte unit can take three bytes in UTF-8.
    out.decoded.Text.reserve(bytes.size());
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
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out.Append(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                // Steps over the second unit; the loop's own step covers the first.
                at += 2;
                continue;
            }
        }
        // A surrogate without its partner lands here. The unit after it has not been consumed and
        // is decoded on its own next.
        if (first >= 0xD800 && first <= 0xDFFF)
            out.AppendReplacement();
        else
            out.Append(first);
    }
    if (at < bytes.size())
        out.AppendReplacement(); // an odd trailing byte
}

void FromUtf32(std::string_view bytes, bool bigEndian, Output& out)
{
    out.decoded.Text.reserve(bytes.size() / 2);
    std::size_t at = 0;
    for (; at + 3 < bytes.size(); at += 4) {
        const std::uint32_t code =
            bigEndian ? (Byte(bytes, at) << 24) | (Byte(bytes, at + 1) << 16)
                            | (Byte(bytes, at + 2) << 8) | Byte(bytes, at + 3)
                      : Byte(bytes, at) | (Byte(bytes, at + 1) << 8) | (Byte(bytes, at + 2) << 16)
                            | (Byte(bytes, at + 3) << 24);
        const bool valid = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid)
            out.Append(code);
        else
            out.AppendReplacement();
    }
    if (at < bytes.size())
        out.AppendReplacement(); // 1 to 3 trailing bytes
}

bool StartsWith(std::string_view bytes, std::string_view mark)
{
    // substr cuts at the end of the input, so a file shorter than the mark compares unequal.
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

std::string DecodeTextFile(std::string_view bytes)
{
    return DecodeTextFileReporting(bytes).Text;
}

DecodedText DecodeTextFileReporting(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes in the marks; as a plain literal, the mark starting with
    // 00 would be empty and match every file.
    Output out;
    // UTF-32 LE is tested before UTF-16 LE, whose mark is its prefix.
    if (StartsWith(bytes, "\xFF\xFE\x00\x00"sv))
        FromUtf32(bytes.substr(4), false, out);
    else if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv))
        FromUtf32(bytes.substr(4), true, out);
    else if (StartsWith(bytes, "\xFF\xFE"sv))
        FromUtf16(bytes.substr(2), false, out);
    else if (StartsWith(bytes, "\xFE\xFF"sv))
        FromUtf16(bytes.substr(2), true, out);
    else if (StartsWith(bytes, Utf8ByteOrderMark))
        FromUtf8(bytes.substr(Utf8ByteOrderMark.size()), out);
    else
        FromUtf8(bytes, out);
    // A member of a local is not moved implicitly on return, so without std::move the whole text
    // would be copied.
    return std::move(out.decoded);
}

} // namespace Plinthos
