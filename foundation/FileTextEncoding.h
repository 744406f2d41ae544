#pragma once
// Text encodings of whole text files: the UTF-8 byte-order mark written at the
// start of every file, and decoding of a file's bytes to UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace Plinthos {

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The UTF-8 text of a file's bytes. A byte-order mark selects the encoding
// (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) and is dropped; without one the bytes are
// taken as UTF-8. Ill-formed sequences become U+FFFD, so the result is always
// well-formed UTF-8.
std::string DecodeTextFile(std::string_view bytes);

// The decoded text, and the line (from 1, counted by the LF characters of the
// text) of the first ill-formed sequence that became U+FFFD; 0 when decoding
// replaced nothing. A U+FFFD that the file itself holds is not a replacement.
struct DecodedText {
    std::string Text;
    std::size_t FirstReplacedLine = 0;
};
DecodedText DecodeTextFileReporting(std::string_view bytes);

} // namespace Plinthos
