/*
 * Recognises the pieces of script text by byte offset, without copying until a piece is handed
 * out. The position tests say what stands at an offset, and IsEndLine is the stop that the
 * scanners share: text bounds, line break or "//". The Index scanners return the offset of a
 * token's far end, or a negative code, IndexNone for no such token and IndexMalformed for a broken
 * one, and build on each other. The readers (GetBin, GetUni) try scanners at a position and move
 * it past what they took. No call leaves state behind for the next; the caller's position carries
 * all progress.
 */
#include "language/ProcessTextServices.h"

#include "foundation/Blanks.h"

#include <stdexcept>
#include <vector>

namespace Dovrakel::ProcessCodeBasic {
namespace {

using Plinthos::IsSpaceOrTab;

using Index = std::int32_t;

constexpr std::string_view PlusMinus = "\xC2\xB1";  // "±" in UTF-8

// Offsets are signed 32-bit so that a backward walk can reach -1 and a scanner can return negative
// codes. The text must therefore be shorter than 2^31 bytes.
Index Length(std::string_view text) { return static_cast<Index>(text.size()); }
bool Inside(std::string_view text, Index position) { return position >= 0 && position < Length(text); }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
// An offset outside the text gives false, so callers may probe position - 1 or position + 1
// without a bounds test of their own.
bool At(std::string_view text, Index position, char c) { return Inside(text, position) && text[position] == c; }

// A wrong direction is a mistake of the caller, not a property of the text, so it throws instead
// of returning one of the negative codes.
void RequireForward(bool forward, const char* scanner)
{
    if (!forward) throw std::invalid_argument(std::string(scanner) + " scans forward only");
}

// The length is at least 1 even for invalid bytes, which is what lets loops that advance by it
// finish.
struct CodePoint {
    char32_t value;
    Index length;  // bytes
};

// Decodes the UTF-8 sequence starting at `position` (inside the text). An
// invalid or truncated sequence is one byte of value U+FFFD.
CodePoint DecodeAt(std::string_view text, Index position)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and pass
    // for ASCII.
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) return {lead, 1};
    Index length = 0;
    char32_t value = 0;
    // The leads 0xC0 and 0xC1 could start nothing but overlong two-byte forms. Leaving them out
    // here is why the overlong test below covers lengths 3 and 4 alone.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    if (position + length > Length(text)) return {0xFFFD, 1};
    for (Index k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[position + k]);
        if ((byte & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (byte & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; F4 90 80 80 decodes to
    // 0x110000, past the last code point; D800 to DFFF are surrogates, which UTF-8 may not carry.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0xFFFD, 1};
    return {value, length};
}

// Offset of the first byte of the character that ends just before `end`.
Index PreviousStart(std::string_view text, Index end)
{
    // Steps back over continuation bytes to a lead byte, four bytes at the most. With `end` 0 the
    // loop does not run and the result is -1, which IsEndLine takes as the end of the line.
    for (Index k = 1; k <= 4 && end - k >= 0; ++k) {
        const auto byte = static_cast<unsigned char>(text[end - k]);
        if ((byte & 0xC0) != 0x80) {
            // The lead counts only if its sequence ends exactly at `end`. For C3 A9 with `end` 2
            // the result is 0; for 'a' followed by a stray 80 it is 1, the stray byte standing
            // alone.
            return DecodeAt(text, end - k).length == k ? end - k : end - 1;
        }
    }
    return end - 1;
}

// First offset of the line that `position` belongs to; a line break (CR LF
// as one) belongs to the line it ends, the text length to the last line.
Index LineStart(std::string_view text, Index position)
{
    // On the LF of a CR LF the walk must start at the CR; otherwise the CR just before would stop
    // it at once and the LF would look like an empty line. In "ab\r\n", position 3 gives 0.
    Index i = position;
    if (i < Length(text) && text[i] == '\n' && i > 0 && text[i - 1] == '\r') --i;
    while (i > 0 && !IsLineBreak(text[i - 1])) --i;
    return i;
}

}  // namespace

// ---------------------------------------------------------------- position tests

bool ProcessTextServices::IsEndLine(std::string_view text, Index position, bool forward) const
{
    // Offsets outside the text, -1 included, count as the end, so scanners walking either way need
    // no bounds test before reading the next byte.
    if (!Inside(text, position)) return true;
    const char c = text[position];
    if (IsLineBreak(c)) return true;
    if (c != '/') return false;
    // A comment ends the line at the slash met first: in "a//b" that is offset 1 going forward and
    // offset 2 going backward. A single slash is a division and does not end it.
    return forward ? At(text, position + 1, '/') : At(text, position - 1, '/');
}

// Digits are accepted here, so the rule that a name may not start with one is left to
// IndexIdentifier.
bool ProcessTextServices::IsIdentifierChar(char32_t c) const
{
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
    }
    if (c > 0x10FFFF) return false;
    // Latin-1 controls, punctuation and symbols (±, °, ², ·, no-break space),
    // except the letters ª, µ and º; the signs × and ÷.
    if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    // General punctuation to miscellaneous symbols and arrows; CJK punctuation; BOM.
    if (c >= 0x2000 && c <= 0x2BFF) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;
    // U+FFFD passes, and that is the value DecodeAt gives an invalid byte, so such a byte is read
    // as part of a name.
    return c != 0xFEFF;
}

// The position must be the first byte of a character, since decoding starts there. Outside the
// text the answer is false.
bool ProcessTextServices::IsIdentifierCharAt(std::string_view text, Index position) const
{
    return Inside(text, position) && IsIdentifierChar(DecodeAt(text, position).value);
}

// Walks back from the position to the start of its line, looking for a pair of slashes. The text
// length is a valid position and belongs to the last line.
bool ProcessTextServices::IsInComment(std::string_view text, Index position) const
{
    const Index length = Length(text);
    if (position < 0 || position > length) return false;
    Index i = position;
    if (i == length || IsLineBreak(text[i])) {
        // The break (CR LF as one) counts with the line it ends, unless that line is empty.
        if (i < length && text[i] == '\n' && i > 0 && text[i - 1] == '\r') --i;
        // Without this return the step back would land on the previous line's break, not on a
        // character of this line.
        if (i == 0 || IsLineBreak(text[i - 1])) return false;
        --i;
    }
    for (; i >= 0 && !IsLineBreak(text[i]); --i) {
        // Looking at both neighbours makes either slash of the pair count as inside the comment:
        // in "a // b" offset 2 is inside and offset 1 is not.
        if (text[i] == '/' && (At(text, i - 1, '/') || At(text, i + 1, '/'))) return true;
    }
    return false;
}

bool ProcessTextServices::IsLineBlanck(std::string_view text, Index position, bool commentCountsAsBlank) const
{
    // The text length is outside too, so the end of the text is not a blank line;
    // GoToNextNoBlankLine tests the bounds itself before asking.
    if (!Inside(text, position)) return false;
    Index i = LineStart(text, position);
    while (Inside(text, i) && IsSpaceOrTab(text[i])) ++i;
    if (!Inside(text, i) || IsLineBreak(text[i])) return true;
    return commentCountsAsBlank && text[i] == '/' && At(text, i + 1, '/');
}

bool ProcessTextServices::IsLineComment(std::string_view text, Index position) const
{
    if (!Inside(text, position)) return false;
    Index i = LineStart(text, position);
    while (Inside(text, i) && IsSpaceOrTab(text[i])) ++i;
    // True when nothing but blanks precedes the "//". A comment that follows code on its line is
    // found by IsInComment, not here.
    return At(text, i, '/') && At(text, i + 1, '/');
}

// ------------------------------------------------------------------------- moves

bool ProcessTextServices::WhiteSpace(std::string_view text, Index& position, bool forward) const
{
    // On success the position ends on the last blank of the run, not past it; on failure it is
    // unchanged.
    if (!Inside(text, position) || !IsSpaceOrTab(text[position])) return false;
    const Index step = forward ? 1 : -1;
    while (Inside(text, position + step) && IsSpaceOrTab(text[position + step])) position += step;
    return true;
}

void ProcessTextServices::SkipWhiteSpace(std::string_view text, Index& position, bool forward) const
{
    // Steps off the run that WhiteSpace stopped on, which may put the position at -1 or at the
    // text length. Callers must test the bounds before reading there.
    if (WhiteSpace(text, position, forward)) position += forward ? 1 : -1;
}

// Forward goes to the start of the next line, or to the text length when there is none; backward
// goes to the start of the line the position is on.
void ProcessTextServices::GoStartLine(std::string_view text, Index& position, bool forward) const
{
    const Index length = Length(text);
    if (position < 0 || position > length) return;
    Index i = position;
    if (forward) {
        while (i < length && !IsLineBreak(text[i])) ++i;
        if (i >= length) {
            position = length;
        } else {
            position = (text[i] == '\r' && At(text, i + 1, '\n')) ? i + 2 : i + 1;
        }
        return;
    }
    if (i == length || IsLineBreak(text[i])) {
        // LineStart treats this same position differently: it goes back to the start of the line
        // that the pair ends.
        if (i < length && text[i] == '\n' && i > 0 && text[i - 1] == '\r') {
            position = i + 1;  // on the LF of a CR LF pair: the character after the pair
            return;
        }
        if (i == 0 || IsLineBreak(text[i - 1])) return;  // an empty line: stay
        --i;
    }
    while (i > 0 && !IsLineBreak(text[i - 1])) --i;
    position = i;
}

void ProcessTextServices::GoToNextNoBlankLine(std::string_view text, Index& position, bool commentCountsAsBlank) const
{
    // Leaves the current line first, whatever it holds. Every further call moves past at least one
    // byte, so the loop ends at a line with content or at the text length.
    GoStartLine(text, position, true);
    while (Inside(text, position) && IsLineBlanck(text, position, commentCountsAsBlank)) {
        GoStartLine(text, position, true);
    }
}

// ---------------------------------------------------------------- token scanners

Index ProcessTextServices::IndexNumber(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexNumber");
    if (!Inside(text, position) || !(IsDigit(text[position]) || IsSign(text[position]))) return IndexNone;
    // The flags say what may come next. A sign is welcome at the start and right after an exponent
    // letter; anywhere else it ends the number as an operator, so "3+4" gives 0.
    bool signAllowed = true;
    bool digitSeen = false;
    bool pointAllowed = false;
    bool pointSeen = false;
    bool exponentSeen = false;
    Index i = position;
    for (; !IsEndLine(text, i, true); ++i) {
        const char c = text[i];
        if (IsSign(c)) {
            if (!signAllowed) return i - 1;
            signAllowed = false;
            digitSeen = false;
            pointAllowed = false;
        } else if (c == 'E' || c == 'e') {
            // An exponent needs a digit directly before it, so "1.e5" is malformed. In "2.5e-3"
            // the letter allows one more sign, the '-' uses it up, and the scan gives 5.
            if (!digitSeen || exponentSeen) return IndexMalformed;
            signAllowed = true;
            digitSeen = false;
            pointAllowed = false;
            exponentSeen = true;
        } else if (c == '.') {
            if (!pointAllowed || pointSeen) return IndexMalformed;
            signAllowed = false;
            digitSeen = false;
            pointAllowed = false;
            pointSeen = true;
        } else if (IsDigit(c)) {
            signAllowed = false;
            digitSeen = true;
            // A point may follow only digits of the integer part, which makes both "1.2.3" and
            // "1e2.5" malformed.
            if (!pointSeen && !exponentSeen) pointAllowed = true;
        } else {
            return i - 1;
        }
    }
    // Reached when the line ends inside the number. The first character was a digit or a sign, so
    // i - 1 is not before the start.
    const char last = text[i - 1];
    if (last == 'E' || last == 'e' || last == '.' || IsSign(last)) return IndexMalformed;
    return i - 1;
}

Index ProcessTextServices::IndexInteger(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexInteger");
    if (!Inside(text, position) || !(IsDigit(text[position]) || IsSign(text[position]))) return IndexNone;
    bool signOrDigitSeen = false;
    Index i = position;
    for (; !IsEndLine(text, i, true); ++i) {
        const char c = text[i];
        if (IsSign(c)) {
            // Stricter than IndexNumber: a second sign, a point or an exponent letter spoils the
            // token instead of ending it, so "1-2" is malformed here, while "12]" gives 1.
            if (signOrDigitSeen) return IndexMalformed;
            signOrDigitSeen = true;
        } else if (c == 'E' || c == 'e' || c == '.') {
            return IndexMalformed;
        } else if (IsDigit(c)) {
            signOrDigitSeen = true;
        } else {
            return i - 1;
        }
    }
    return IsSign(text[i - 1]) ? IndexMalformed : i - 1;
}

Index ProcessTextServices::IndexIdentifier(std::string_view text, Index position, bool forward, bool strict) const
{
    if (!Inside(text, position)) return IndexNone;
    if (forward) {
        if (!IsIdentifierCharAt(text, position)) return IndexNone;
        if (IsDigit(text[position])) return IndexMalformed;
        Index i = position;
        while (IsIdentifierCharAt(text, i)) i += DecodeAt(text, i).length;
        // i stands just past the last character, so i - 1 is that character's last byte, which may
        // be a UTF-8 continuation byte.
        if (IsEndLine(text, i, true)) return i - 1;
        const char c = text[i];
        if (IsSpaceOrTab(c) || c == '{' || c == '=') {
            return (i - position == 1 && text[position] == '_') ? IndexNone : i - 1;
        }
        // Strict refuses a name that opens a call or an index. GetUni relies on this so that
        // "f(x)" and "a[1]" fall through to IndexFunction and IndexArrayFloat.
        if ((c == '(' || c == '[') && strict) return IndexMalformed;
        return i - 1;
    }
    // Backward from the identifier's last byte to its first.
    Index first = PreviousStart(text, position + 1);
    // PreviousStart takes an exclusive end, hence the position + 1 above: it finds the start of
    // the character whose last byte is at the position.
    if (!IsIdentifierCharAt(text, first)) return IndexNone;
    while (true) {
        const Index before = first > 0 ? PreviousStart(text, first) : -1;
        if (IsEndLine(text, before, false)) break;
        if (IsIdentifierCharAt(text, before)) {
            first = before;
            continue;
        }
        // Read backward, a name must have the line's start, a blank or '(' before it. From the 'b'
        // of "a+b" the result is therefore IndexMalformed.
        if (IsSpaceOrTab(text[before]) || text[before] == '(') break;
        return IndexMalformed;
    }
    return (IsDigit(text[first]) || text[first] == '_') ? IndexNone : first;
}

Index ProcessTextServices::IndexString(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexString");
    if (!At(text, position, '"')) return IndexNone;
    for (Index i = position + 1;; ++i) {
        // A string must close before the line ends, as IsEndLine defines the end.
        if (IsEndLine(text, i, true)) return IndexMalformed;
        // A quote after a backslash does not close the string. Reading i - 1 is in bounds because
        // i starts one past the opening quote.
        if (text[i] == '"' && text[i - 1] != '\\') return i;
    }
}

Index ProcessTextServices::IndexBraces(std::string_view text, Index position, bool forward) const
{
    const char open = forward ? '{' : '}';
    const char close = forward ? '}' : '{';
    if (!At(text, position, open)) return IndexNone;
    const Index step = forward ? 1 : -1;
    for (Index i = position + step;; i += step) {
        if (IsEndLine(text, i, forward)) return IndexMalformed;
        // Braces do not nest: the first closing one met ends the group, so "{a{b}" ends at 4.
        if (text[i] == close) return i;
    }
}

Index ProcessTextServices::IndexGroup(std::string_view text, Index position, bool forward, char open, char close) const
{
    // Going backward the scan starts on the closing character, yet `open` and `close` keep their
    // meaning, since the loop compares only their counts.
    if (!At(text, position, forward ? open : close)) return IndexNone;
    const Index step = forward ? 1 : -1;
    Index opened = 0;
    Index closed = 0;
    for (Index i = position; !IsEndLine(text, i, forward); i += step) {
        if (text[i] == open) ++opened;
        if (text[i] == close) ++closed;
        // The starting character is counted first, so the counts differ until the group balances.
        // In "(a(b)c)" they are 2 and 1 at offset 4 and equal at 6, the result.
        if (opened == closed) return i;
    }
    return IndexMalformed;
}

Index ProcessTextServices::IndexParentheses(std::string_view text, Index position, bool forward) const
{
    return IndexGroup(text, position, forward, '(', ')');
}

Index ProcessTextServices::IndexBrackets(std::string_view text, Index position, bool forward) const
{
    return IndexGroup(text, position, forward, '[', ']');
}

Index ProcessTextServices::IndexFunction(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexFunction");
    if (!IsIdentifierCharAt(text, position)) return IndexNone;
    const Index name = IndexIdentifier(text, position, true, false);
    // The '(' must follow the name directly; "f (x)" is malformed as a call. The result is the
    // offset of the matching ')', 5 for "sin(x)+1".
    if (name < 0 || !At(text, name + 1, '(')) return IndexMalformed;
    const Index group = IndexParentheses(text, name + 1, true);
    return group < 0 ? IndexMalformed : group;
}

Index ProcessTextServices::IndexArrayFloat(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexArrayFloat");
    const Index name = IndexIdentifier(text, position, true, false);
    if (name < 0) return name;
    // A name without '[' is a plain name and gives IndexNone, while an unclosed bracket comes back
    // from IndexBrackets as IndexMalformed.
    if (!At(text, name + 1, '[')) return IndexNone;
    return IndexBrackets(text, name + 1, true);
}

Index ProcessTextServices::IndexMinOrMax(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexMinOrMax");
    if (position < 0 || position + 3 > Length(text)) return IndexNone;
    std::string word(text.substr(static_cast<std::size_t>(position), 3));
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (word != "MIN" && word != "MAX") return IndexNone;
    // A keyword only as a word of its own: no identifier character just after,
    // and none just before unless it ends a number ("5min 0").
    if (IsIdentifierCharAt(text, position + 3)) return IndexNone;
    if (position > 0) {
        Index first = PreviousStart(text, position);
        if (IsIdentifierCharAt(text, first)) {
            // Walks to the first character of the run that touches the keyword. In "5min 0" it is
            // a digit and the keyword stands; in "x5min" it is 'x', so the letters belong to a
            // name.
            while (first > 0 && IsIdentifierCharAt(text, PreviousStart(text, first)))
                first = PreviousStart(text, first);
            if (!IsDigit(text[first])) return IndexNone;
        }
    }
    return position + 2;
}

Index ProcessTextServices::IndexVariableImplicit(std::string_view text, Index position, bool forward) const
{
    RequireForward(forward, "IndexVariableImplicit");
    if (!At(text, position, '$')) return IndexNone;
    const Index number = IndexNumber(text, position + 1, true);
    if (number < 0) return IndexMalformed;
    // The braces are required here, unlike in the '@' form below: "$1.5{2}" gives 6, "$1.5" gives
    // IndexNone.
    if (!At(text, number + 1, '{')) return IndexNone;
    const Index braces = IndexBraces(text, number + 1, true);
    return braces < 0 ? IndexMalformed : braces;
}

Index ProcessTextServices::IndexVariableImplicitInOriginalForm(std::string_view text, Index position,
                                                               bool forward) const
{
    RequireForward(forward, "IndexVariableImplicitInOriginalForm");
    if (!At(text, position, '@')) return IndexNone;
    const Index number = IndexNumber(text, position + 1, true);
    if (number < 0) return IndexMalformed;
    // Without braces the number alone completes the token, so "@1.5" gives 3.
    if (!At(text, number + 1, '{')) return number;
    const Index braces = IndexBraces(text, number + 1, true);
    return braces < 0 ? IndexMalformed : braces;
}

Index ProcessTextServices::IndexAttribution(std::string_view text, Index& position, bool forward,
                                            std::optional<char> closingCharacter) const
{
    RequireForward(forward, "IndexAttribution");
    if (closingCharacter && *closingCharacter != ')') {
        throw std::invalid_argument("IndexAttribution: the closing character must be ')' or none");
    }
    if (!Inside(text, position)) return IndexNone;
    // The caller's position moves to the value's first byte, so position and result together
    // delimit the value.
    SkipWhiteSpace(text, position, true);
    const Index start = position;
    Index depth = 0;
    Index i = start;
    for (; !IsEndLine(text, i, true); ++i) {
        if (IndexMinOrMax(text, i, true) >= 0) {
            // A keyword where the value should start means the value was left out; further on, the
            // keyword just ends it.
            if (i == start) return IndexMalformed;
            break;
        }
        if (closingCharacter) {
            if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')') {
                // The first ')' without a partner inside the value belongs to the caller and ends
                // it. In "f(x) + 1) y" the one at 3 closes the call, the one at 8 ends the value,
                // and the result is 7.
                if (depth == 0) break;
                --depth;
            }
        }
    }
    Index end = i - 1;
    while (end >= start && IsSpaceOrTab(text[end])) --end;
    // An empty value is no value (the end would lie before the start).
    return end < start ? IndexNone : end;
}

// ------------------------------------------------------------------------ readers

ProcessTextServices::NodeType ProcessTextServices::GetBin(std::string_view text, Index& position, char first,
                                                          NodeType firstKind, char second, NodeType secondKind) const
{
    // Blanks are skipped before the operator is known, so the position may move even when the
    // result is None.
    SkipWhiteSpace(text, position, true);
    if (!Inside(text, position)) return NodeType::None;
    const char c = text[position];
    if (c == first) {
        ++position;
        return firstKind;
    }
    // A '\0' second operator means there is none, as GetBin3 passes it; the test keeps a zero byte
    // in the text from matching it.
    if (second != '\0' && c == second) {
        ++position;
        return secondKind;
    }
    return NodeType::None;
}

ProcessTextServices::NodeType ProcessTextServices::GetBin1(std::string_view text, Index& position) const
{
    return GetBin(text, position, '+', NodeType::Sum, '-', NodeType::Subtraction);
}

ProcessTextServices::NodeType ProcessTextServices::GetBin2(std::string_view text, Index& position) const
{
    return GetBin(text, position, '*', NodeType::Multiplication, '/', NodeType::Division);
}

ProcessTextServices::NodeType ProcessTextServices::GetBin3(std::string_view text, Index& position) const
{
    return GetBin(text, position, '^', NodeType::Power, '\0', NodeType::None);
}

// Tries the token kinds in turn and moves the position past the first that fits. When none does,
// or the result is Wrong, the position stays after the leading blanks.
TokenAndKind ProcessTextServices::GetUni(std::string_view text, Index& position) const
{
    SkipWhiteSpace(text, position, true);
    if (!Inside(text, position)) return {std::nullopt, NodeType::None};
    const Index start = position;
    const auto piece = [&](Index from, Index last) {
        return std::string(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(last - from + 1)));
    };

    if (const Index number = IndexNumber(text, start, true); number >= 0) {
        Index end = number;
        bool malformed = false;
        // Braces directly after the number belong to it and are returned with it: "2.5{3}" comes
        // back whole, with the position at 6. If they do not close, the number is dropped and the
        // later kinds are tried.
        if (At(text, number + 1, '{')) {
            end = IndexBraces(text, number + 1, true);
            malformed = end < 0;
        }
        if (!malformed) {
            position = end + 1;
            return {piece(start, end), NodeType::Number};
        }
    }

    if (const Index name = IndexIdentifier(text, start, true, true); name >= 0) {
        Index i = name + 1;
        if (At(text, i, '{')) {
            if (const Index braces = IndexBraces(text, i, true); braces >= 0) i = braces + 1;
        }
        // A copy, so that blanks after the name are consumed only when an '=' follows them.
        Index after = i;
        SkipWhiteSpace(text, after, true);
        if (At(text, after, '=')) {
            // An inline declaration: its value and any "min"/"max" restraints.
            Index value = after + 1;
            Index end = IndexAttribution(text, value, true, std::nullopt);
            if (end < 0) return {std::nullopt, NodeType::Wrong};
            i = end + 1;
            // In "x = 5 min 0 max 10" the value ends at 4, the loop takes "min 0" and then "max
            // 10", and the position ends at 18. The result is just "x"; the declaration is
            // skipped, not returned.
            while (true) {
                SkipWhiteSpace(text, i, true);
                const Index keyword = IndexMinOrMax(text, i, true);
                if (keyword < 0) break;
                value = keyword + 1;
                end = IndexAttribution(text, value, true, std::nullopt);
                if (end < 0) return {std::nullopt, NodeType::Wrong};
                i = end + 1;
            }
        }
        position = i;
        return {piece(start, name), NodeType::Variable};
    }

    if (const Index hidden = IndexVariableImplicit(text, start, true); hidden >= 0) {
        // IndexVariableImplicit has already found a brace right after the number, so the search
        // succeeds, and the text before it, such as "$12", is the name.
        const Index brace = static_cast<Index>(text.find('{', static_cast<std::size_t>(start)));
        position = hidden + 1;
        return {piece(start, brace - 1), NodeType::VariableImplicit};
    }

    if (const Index call = IndexFunction(text, start, true); call >= 0) {
        const Index name = IndexIdentifier(text, start, true, false);
        // Returns the name alone and leaves the position just past the ')', which is the `end`
        // GetParenthesesValue needs to fetch the arguments.
        position = call + 1;
        return {piece(start, name), NodeType::Function};
    }

    if (const Index group = IndexParentheses(text, start, true); group >= 0) {
        position = group + 1;
        return {piece(start, group), NodeType::Parentheses};
    }

    if (const Index element = IndexArrayFloat(text, start, true); element >= 0) {
        const Index name = IndexIdentifier(text, start, true, false);
        // Likewise, the position just past the ']' is the `end` that GetArrayIndex expects.
        position = element + 1;
        return {piece(start, name), NodeType::ArrayIndex};
    }

    if (const Index group = IndexBrackets(text, start, true); group >= 0) {
        position = group + 1;
        return {piece(start, group), NodeType::Array};
    }

    return {std::nullopt, NodeType::None};
}

std::optional<std::string> ProcessTextServices::GetParenthesesValue(std::string_view text, Index end) const
{
    // `end` is the offset just past the closing parenthesis; the opening one is found by scanning
    // backward.
    const Index open = IndexParentheses(text, end - 1, false);
    if (open < 0) return std::nullopt;
    Index last = end - 2;
    while (last > open && IsSpaceOrTab(text[last])) --last;
    // Trailing blanks are cut and leading ones kept: "f( x )" with `end` 6 gives " x". For "()"
    // the length is 0 and the result is an empty string, not nullopt.
    return std::string(text.substr(static_cast<std::size_t>(open + 1), static_cast<std::size_t>(last - open)));
}

std::optional<std::string> ProcessTextServices::GetArrayIndex(std::string_view text, Index end) const
{
    const Index open = IndexBrackets(text, end - 1, false);
    if (open < 0) return std::nullopt;
    // The index must be an integer literal right after the '[': "a[12]" gives "12", while "a[i]"
    // and "a[ 1]" give nullopt.
    const Index last = IndexInteger(text, open + 1, true);
    if (last < 0) return std::nullopt;
    return std::string(text.substr(static_cast<std::size_t>(open + 1), static_cast<std::size_t>(last - open)));
}

ValueAndEsd ProcessTextServices::GetNumberEsdParameter(std::string_view text) const
{
    ValueAndEsd result{std::nullopt, std::nullopt};
    const Index value = IndexNumber(text, 0, true);
    if (value < 0) return result;
    result.first = std::string(text.substr(0, static_cast<std::size_t>(value + 1)));
    if (!At(text, value + 1, '{')) return result;
    Index i = value + 1;
    while (true) {
        // Skips opening braces and ± signs up to the second number. In "1.5{±0.2}" i goes from 3
        // to 4 and, the sign being two bytes, to 6, where "0.2" is read.
        if (At(text, i, '{')) {
            ++i;
        } else if (text.compare(static_cast<std::size_t>(i), PlusMinus.size(), PlusMinus) == 0) {
            i += static_cast<Index>(PlusMinus.size());
        } else {
            break;
        }
    }
    const Index esd = IndexNumber(text, i, true);
    // If no number follows, the first value is still returned and the second stays empty.
    if (esd >= 0)
        result.second = std::string(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(esd - i + 1)));
    return result;
}

std::optional<std::string> ProcessTextServices::VerifyOpenCloseBrackets(std::string_view text) const
{
    // nullopt means no problem was found, so blank text passes.
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return std::nullopt;
    std::vector<char> open;
    for (const char c : text) {
        // Inside a string the quote is on top of the stack and everything but the closing quote is
        // ignored, so "(" between quotes needs no partner.
        if (!open.empty() && open.back() == '"') {
            if (c == '"') open.pop_back();
            continue;
        }
        switch (c) {
        case '"':
        case '(':
        case '[':
        case '{': open.push_back(c); break;
        case ')':
            // A closing character must match the innermost open one, so "([)" is reported at the
            // ')' although a '(' is open further out.
            if (open.empty() || open.back() != '(') return "There is a close parenthesis ) without a open parenthesis";
            open.pop_back();
            break;
        case ']':
            if (open.empty() || open.back() != '[') return "There is a close bracket ] without a open bracket";
            open.pop_back();
            break;
        case '}':
            if (open.empty() || open.back() != '{') return "There is a close brace } without a open brace";
            open.pop_back();
            break;
        default: break;
        }
    }
    if (open.empty()) return std::nullopt;
    // Of several left open only the innermost is reported: "([" names the bracket.
    switch (open.back()) {
    case '"': return "There is an open string \" without a closure";
    case '(': return "There is an open parenthesis ( without a close parenthesis";
    case '[': return "There is an open bracket [ without a close bracket";
    default: return "There is an open brace { without a close brace";
    }
}

}  // namespace Dovrakel::ProcessCodeBasic
