/*
 * Maps a script word to its enumerator by scanning the name table in order and comparing without
 * regard to ASCII case.
 */
#include "language/Enumerators.h"

namespace Dovrakel
{

namespace
{

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a to z are folded, so bytes of UTF-8 letters must match exactly and no locale plays
        // a part.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace

Enumerators::EnumeratorProperty Enumerators::GetEnumeratorProperty(std::string_view word)
{
    // The index becomes the enumerator, so the name array must keep the enum's order: "fft"
    // matches entry 4, which is FFT.
    for (std::size_t i = 0; i < EnumeratorPropertyNames.size(); ++i)
        if (EqualsIgnoringAsciiCase(word, EnumeratorPropertyNames[i])) return static_cast<EnumeratorProperty>(i);
    return EnumeratorProperty::Null;
}

}  // namespace Dovrakel
