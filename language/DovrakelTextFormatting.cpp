/*
 * Rewrites script text so that nesting is shown by tabs and the tokens of a line are evenly
 * spaced. AdjustFormatting and ChangeIndentation copy the text and walk it line by line, and the
 * other methods edit that copy in place. A line's indentation is settled first; then its items are
 * found with the lexer or the text services and handed to AdjustParameter. Positions are byte
 * offsets passed by reference, so an insertion or erasure must also shift the positions behind it,
 * or the next step reads the wrong character.
 */
#include "language/DovrakelTextFormatting.h"

#include <algorithm>

#include "foundation/Blanks.h"
#include "foundation/Locator.h"
#include "language/DovrakelTextServices.h"

namespace Dovrakel::Objects {

using ProcessCodeBasic::IndexMalformed;
using ProcessCodeBasic::IProcessTextServices;
using ProcessCodeBasic::ProcessTextServices;
using Index = std::int32_t;

namespace {

using Plinthos::IsBlank;
using Plinthos::IsSpaceOrTab;

Index Length(const std::string& text) { return static_cast<Index>(text.size()); }
bool Inside(const std::string& text, Index position) { return position >= 0 && position < Length(text); }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsAsciiWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_'; }
bool At(const std::string& text, Index position, char c) { return Inside(text, position) && text[position] == c; }
bool BlankAt(const std::string& text, Index position) { return Inside(text, position) && IsSpaceOrTab(text[position]); }

// Indentation levels of a width: ceil(width / 4), a tab being 4 wide.
Index Levels(Index width) { return (width + 3) / 4; }

// Bytes of the UTF-8 sequence led by this byte (1 for ASCII and stray bytes).
Index SequenceLength(char lead)
{
    // Plain char may be signed, and then 0xC3 would be negative and fail each comparison; as
    // unsigned it gives 2.
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
}

// First offset of the position's line; a line break (CR LF as one) belongs to
// the line it ends.
Index LineStart(const std::string& text, Index position)
{
    Index i = std::clamp(position, 0, Length(text));
    // On the LF of a CR LF pair, step back to the CR; otherwise the loop would stop at once and
    // take the LF for a line of its own. In "a\r\nb", position 2 becomes 1 and then 0.
    if (i < Length(text) && text[i] == '\n' && i > 0 && text[i - 1] == '\r') --i;
    while (i > 0 && !IsLineBreak(text[i - 1])) --i;
    return i;
}

std::shared_ptr<IProcessTextServices> GivenOrDefault(std::shared_ptr<IProcessTextServices> lexer)
{
    if (lexer) return lexer;
    if (auto registered = Plinthos::DependencyInjection::Locator::Container().Resolve<IProcessTextServices>()) {
        return registered;
    }
    return std::make_shared<ProcessTextServices>();
}

// Classes of AdjustParameter: the class of the last thing seen.
enum TokenClass : int {
    Start = -1,
    Number = 0,
    Operator = 1,
    OpeningBracket = 2,
    ClosingBracket = 3,
    WordCharacter = 4,
    Equals = 5,
    AtSign = 6,
};

struct OpenBracket {
    char character;
    // A "(" directly after a name opens an argument list, whose arguments are
    // separated by blanks, as the elements of "[...]" are.
    bool arguments;
};

}  // namespace

// The fallback text services are built on lexer_, since the parameter has been moved from; lexer_
// must therefore be declared before textServices_ in the class, as members are initialised in
// declaration order.
DovrakelTextFormatting::DovrakelTextFormatting(std::shared_ptr<IProcessTextServices> lexer,
                                               std::shared_ptr<IDovrakelTextServices> textServices)
    : lexer_(GivenOrDefault(std::move(lexer))),
      textServices_(textServices ? std::move(textServices) : std::make_shared<DovrakelTextServices>(lexer_))
{}

Index DovrakelTextFormatting::IndentationWidth(const std::string& text, Index position) const
{
    IndentationKind unused;
    return textServices_->SkipCountIdentation(text, position, true, unused);
}

// ------------------------------------------------------------------ whole texts

std::string DovrakelTextFormatting::AdjustFormatting(const std::string& original, bool indentationOnly) const
{
    if (IsBlank(original)) return original;
    std::string text = original;
    // Widths of the blocks open around the current line, carried from line to line. Comments and
    // blank lines do not touch it, so a comment at an odd depth neither opens nor closes a block.
    std::vector<Index> levels;
    Index position = 0;
    while (position < Length(text)) {
        if (lexer_->IsLineBlanck(text, position, true)) {
            // A comment keeps its own depth; a blank line takes the depth of the
            // next line that holds something.
            Index width = 0;
            if (lexer_->IsLineComment(text, position)) {
                width = IndentationWidth(text, position);
            } else {
                Index next = position;
                lexer_->GoToNextNoBlankLine(text, next, true);
                // When no such line follows, the width stays 0 and trailing blank lines lose their
                // indentation.
                if (next < Length(text)) width = IndentationWidth(text, next);
            }
            AdjustIndentation(text, position, Levels(width));
        } else {
            AdjustIndentationLine(text, position, levels);
            if (!indentationOnly) AdjustLineFormatting(text, position);
        }
        lexer_->GoStartLine(text, position, true);
    }
    return text;
}

std::optional<std::string> DovrakelTextFormatting::ChangeIndentation(const std::string& original, Index levels,
                                                                     IndentationKind kind) const
{
    std::string text = original;
    Index position = 0;
    while (position < Length(text)) {
        Index probe = position;
        const Index width = textServices_->SkipCountIdentation(text, probe, true, kind);
        // A left shift is given up as a whole when measuring leaves kind unset; the edits made so
        // far are in the local copy, so no half-shifted text gets out.
        if (!kind.IsSet && levels < 0) return std::nullopt;
        // Tabs and spaces alike: a width w is ceil(w / 4) levels. A shift left
        // stops at the margin.
        AdjustIndentation(text, position, std::max(0, levels + Levels(width)));
        lexer_->GoStartLine(text, position, true);
    }
    return text;
}

// ------------------------------------------------------------------ indentation

bool DovrakelTextFormatting::AdjustIndentation(std::string& text, Index& position, Index tabs) const
{
    tabs = std::max(0, tabs);
    const Index start = LineStart(text, position);
    Index end = start;
    Index width = 0;
    bool hasSpace = false;
    for (; BlankAt(text, end); ++end) {
        hasSpace = hasSpace || text[end] == ' ';
        width += text[end] == '\t' ? 4 : 1;
    }
    // Without spaces the width is a multiple of 4, so the division is exact. In this case position
    // stays where it was; after a rewrite it is the first character behind the new tabs.
    if (!hasSpace && width / 4 == tabs) return false;
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), static_cast<std::size_t>(tabs),
                 '\t');
    position = start + tabs;
    return true;
}

void DovrakelTextFormatting::AdjustIndentationLine(std::string& text, Index& position, std::vector<Index>& levels) const
{
    const Index start = LineStart(text, position);
    const Index width = IndentationWidth(text, start);
    bool pushed = false;
    if (levels.empty()) {
        if (width > 0) levels.push_back(width);
    } else if (width == 0) {
        levels.clear();
    } else if (width != levels.back()) {
        // Back out of the blocks deeper than this line; a line between two
        // enclosing widths opens a new level.
        while (!levels.empty()) {
            if (levels.back() == width) break;
            if (levels.back() < width) {
                levels.push_back(width);
                pushed = true;
                break;
            }
            levels.pop_back();
        }
        // Shallower than every enclosing block yet still indented: it stays
        // inside the top-level block above it, one level deep.
        if (levels.empty()) {
            levels.push_back(width);
            pushed = true;
        }
    }

    bool hasSpace = false;
    for (Index i = start; BlankAt(text, i); ++i) hasSpace = hasSpace || text[i] == ' ';
    const auto depth = static_cast<Index>(levels.size());
    // A non-empty levels now ends with this line's width, so comparing that with 4 * depth asks
    // for one tab per level: two tabs directly under the margin give 8 against 4 and are rewritten
    // to one.
    const bool alreadyTabs = !hasSpace && !pushed && (levels.empty() || levels.back() == 4 * depth);
    position = start;
    if (!alreadyTabs) AdjustIndentation(text, position, depth);
}

// ------------------------------------------------------------------ blanks

void DovrakelTextFormatting::RemoveExtraWhiteSpace(std::string& text, Index& position, bool forward) const
{
    // Keeps one blank of the run. Going forward, a lone blank leaves position on it, while a
    // longer run leaves position just after the kept one, so a caller must not assume that
    // position has left the blanks.
    if (!BlankAt(text, position)) return;
    if (forward) {
        Index last = position;
        while (BlankAt(text, last + 1)) ++last;
        if (last == position) return;
        text.erase(static_cast<std::size_t>(position + 1), static_cast<std::size_t>(last - position));
        ++position;
        return;
    }
    Index first = position;
    while (BlankAt(text, first - 1)) --first;
    text.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(position - first));
    position = first;
}

void DovrakelTextFormatting::RemoveWhiteSpace(std::string& text, Index& position, bool forward) const
{
    if (forward) {
        Index first = BlankAt(text, position) ? position : position + 1;
        Index last = first;
        while (BlankAt(text, last)) ++last;
        if (last > first) text.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
        return;
    }
    // position may be on a blank or just after the run. For "ab  " and position 4, last is 3 and
    // first stops at 1, so two blanks go and position becomes 2, the new end.
    const Index last = BlankAt(text, position) ? position : position - 1;
    Index first = last;
    while (BlankAt(text, first)) --first;
    const Index count = last - first;
    if (count == 0) return;
    text.erase(static_cast<std::size_t>(first + 1), static_cast<std::size_t>(count));
    position -= count;
}

void DovrakelTextFormatting::RemoveWhiteSpaceRange(std::string& text, Index& position, Index end) const
{
    // end is inclusive and shrinks with each erasure, while i stays put because the next character
    // has moved into its place. "{ a, b }" from 0 to 7 becomes "{a,b}" with end 4 and position 5.
    end = std::min(end, Length(text) - 1);
    Index i = std::max(position, 0);
    while (i <= end) {
        if (IsSpaceOrTab(text[i])) {
            text.erase(static_cast<std::size_t>(i), 1);
            --end;
        } else {
            ++i;
        }
    }
    position = end + 1;
}

// ------------------------------------------------------------------ spacing

void DovrakelTextFormatting::AdjustLineFormatting(std::string& text, Index& position) const
{
    position = LineStart(text, position);
    lexer_->SkipWhiteSpace(text, position, true);

    // The line's word: a name; anything else leaves the line as it is.
    const Index word = lexer_->IndexIdentifier(text, position, true, false);
    if (word < 0) return;
    position = word + 1;
    if (IsDigit(text[word]) && Inside(text, position) && IsSign(text[position])) {
        ++position;  // an ion keyword such as FE3+ keeps its charge
    } else if (At(text, position, '{')) {
        const Index group = lexer_->IndexBraces(text, position, true);
        if (group >= 0) RemoveWhiteSpaceRange(text, position, group);
    } else {
        RemoveExtraWhiteSpace(text, position, true);
    }

    // A declaration: one blank on each side of "=".
    Index equals = position;
    lexer_->SkipWhiteSpace(text, equals, true);
    const bool declaration = At(text, equals, '=');
    if (declaration) {
        // equals++ inserts at the old offset and then follows the "=" that moved right: "a=1"
        // becomes "a =1" with equals 2, then "a = 1".
        if (!IsSpaceOrTab(text[equals - 1])) text.insert(static_cast<std::size_t>(equals++), 1, ' ');
        if (!BlankAt(text, equals + 1)) text.insert(static_cast<std::size_t>(equals + 1), 1, ' ');
        position = equals + 1;
        RemoveExtraWhiteSpace(text, position, true);
    }

    // The items of the line, one blank after each.
    while (!lexer_->IsEndLine(text, position, true)) {
        lexer_->SkipWhiteSpace(text, position, true);
        if (lexer_->IsEndLine(text, position, true)) break;
        if (declaration) {
            Index first = position;
            Index end = lexer_->IndexAttribution(text, first, true, std::nullopt);
            if (end == IndexMalformed && lexer_->IndexMinOrMax(text, position, true) >= 0) {
                // A restriction: its keyword, one blank, its value.
                position += 3;
                RemoveExtraWhiteSpace(text, position, true);
                first = position;
                end = Inside(text, first) ? lexer_->IndexAttribution(text, first, true, std::nullopt) : IndexMalformed;
            }
            if (end < 0) {
                // Steps over an unreadable item one character at a time, so the loop advances, yet
                // not over the line break. The test is repeated because a restriction keyword may
                // have moved position.
                if (!lexer_->IsEndLine(text, position, true)) ++position;
                continue;
            }
            position = first;
            AdjustParameter(text, position, end);
        } else {
            Index probe = position;
            const ParameterToken token = textServices_->IndexParameter(text, probe);
            const Index last = std::get<1>(token);
            if (std::get<2>(token) == NodeType::Wrong) {
                position = last + 1;
                continue;
            }
            Index end = last;
            AdjustParameter(text, position, end);
        }
        RemoveExtraWhiteSpace(text, position, true);
    }

    // No blanks at the line end; the one before a trailing comment stays.
    if (position > 0 && IsSpaceOrTab(text[position - 1]) && !lexer_->IsInComment(text, position)) {
        RemoveWhiteSpace(text, position, false);
    }
}

// Walks the item from position to end inclusive with the cursor i, deciding by the class of the
// token before. For "a+b" with position 0 and end 2, the "+" gets a blank before it (i 2, end 3)
// and one after it (end 4), giving "a + b", and position is left at 5.
void DovrakelTextFormatting::AdjustParameter(std::string& text, Index& position, Index& end) const
{
    const Index first = position;
    int tokenClass = Start;
    std::vector<OpenBracket> open;
    Index i = first;

    const auto insertBlank = [&](Index at) {
        text.insert(static_cast<std::size_t>(at), 1, ' ');
        // A blank put at or before end lengthens the item, and one put just behind it stays
        // outside. One at or before i pushes the current character right, so i follows it.
        if (at <= end) ++end;
        if (at <= i) ++i;
    };
    // The blanks just after i, within the item.
    const auto removeBlanksAfter = [&] {
        Index last = i;
        while (last < end && IsSpaceOrTab(text[last + 1])) ++last;
        if (last == i) return;
        text.erase(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(last - i));
        end -= last - i;
    };
    // The blanks just before i, within the item.
    const auto removeBlanksBefore = [&] {
        Index blank = i;
        while (blank > first && IsSpaceOrTab(text[blank - 1])) --blank;
        if (blank == i) return;
        text.erase(static_cast<std::size_t>(blank), static_cast<std::size_t>(i - blank));
        end -= i - blank;
        i = blank;
    };
    const auto innermostIs = [&](char c) { return !open.empty() && open.back().character == c; };
    // Inside "[...]" or an argument list, blanks separate elements.
    const auto inList = [&] { return !open.empty() && (open.back().character == '[' || open.back().arguments); };

    while (i <= end && Inside(text, i)) {
        const char c = text[i];
        const bool last = i == end;
        const bool atFirst = i == first;
        switch (c) {
        case '\t':
        case ' ':
            // tokenClass is left as it was, so a sign after the blank still sees the operand
            // before it: "2 -3" becomes "2 - 3".
            text[i] = ' ';
            removeBlanksAfter();
            ++i;
            continue;
        case '"': {
            const Index closing = lexer_->IndexString(text, i, true);
            if (closing < 0 || closing > end) {
                i = end + 1;  // an unterminated string ends the item
                continue;
            }
            i = closing + 1;
            continue;
        }
        case '(': {
            // A blank decides: "f(x)" opens an argument list, "f (x)" a group. That blank is kept,
            // since without it the next pass would read the group as arguments.
            const bool arguments = !atFirst && IsAsciiWordChar(text[i - 1]);
            if (!last) removeBlanksAfter();
            if (tokenClass == OpeningBracket && !atFirst) removeBlanksBefore();
            open.push_back({'(', arguments});
            tokenClass = OpeningBracket;
            ++i;
            continue;
        }
        case ')':
            if (innermostIs('(')) {
                // Popping first makes inList speak of the enclosing bracket, so "[(a) (b)]" keeps
                // the blank between its elements. Elsewhere the blanks go and the next token puts
                // one back where it needs it: "(a)  b" ends as "(a) b".
                open.pop_back();
                if (!last && !inList()) removeBlanksAfter();
                if (!atFirst) removeBlanksBefore();
            }
            tokenClass = ClosingBracket;
            ++i;
            continue;
        case '[':
        case '{':
            if (!last) removeBlanksAfter();
            // Outside "[...]" the bracket is drawn to what precedes it: "a [1]" becomes "a[1]",
            // while "[a [1]]" keeps the blank as a separator.
            if (!atFirst && !innermostIs('[')) removeBlanksBefore();
            open.push_back({c, false});
            tokenClass = OpeningBracket;
            ++i;
            continue;
        case ']':
            if (innermostIs('[')) {
                open.pop_back();
                if (!last && !inList()) removeBlanksAfter();
                if (!atFirst) removeBlanksBefore();
            }
            tokenClass = ClosingBracket;
            ++i;
            continue;
        case '}':
            if (innermostIs('{')) {
                open.pop_back();
                if (!atFirst) removeBlanksBefore();
            }
            tokenClass = ClosingBracket;
            ++i;
            continue;
        case '=':
            if (i > 0 && !IsSpaceOrTab(text[i - 1])) insertBlank(i);
            if (!BlankAt(text, i + 1)) insertBlank(i + 1);
            tokenClass = Equals;
            ++i;
            continue;
        case '@':
            // "@5" and "@ 5" both end as "@5", but a name is parted again by the identifier branch
            // below, so "@x" and "@  x" both end as "@ x".
            if (!last) removeBlanksAfter();
            tokenClass = AtSign;
            ++i;
            continue;
        default: break;
        }

        if (IsSign(c) && i < end && IsDigit(text[i + 1])) {
            // A sign between two operands is an operator; after an operator, a
            // bracket or at the start it belongs to its number. In a list a blank
            // before a signed number separates elements, so the sign stays on it.
            Index number = i + 1;
            // "2-3" is split on both sides to "2 - 3", with number at i + 2 behind the added
            // blank. In "2 * -3" the class is Operator, so the sign stays on the 3, and in "[1
            // -2]" the blank before the sign is kept and none is added after it.
            if (tokenClass == Number || tokenClass == WordCharacter || tokenClass == ClosingBracket) {
                if (i > 0 && !IsSpaceOrTab(text[i - 1])) insertBlank(i);
                number = i + 1;
                if (!inList()) {
                    insertBlank(i + 1);
                    number = i + 2;
                }
            }
            const Index numberEnd = lexer_->IndexNumber(text, number, true);
            i = numberEnd >= number ? numberEnd + 1 : number + 1;
            tokenClass = Number;
            continue;
        }
        if (IsSign(c) || c == '*' || c == '/' || c == '^') {
            // This break leaves the scanning loop, not just the branch: from here on the comment
            // keeps its spacing, and position is still set past the item.
            if (lexer_->IsInComment(text, i)) break;
            if (i > 0 && !IsSpaceOrTab(text[i - 1])) {
                insertBlank(i);
            } else if (i - 1 > first && IsSpaceOrTab(text[i - 2])) {
                --i;
                removeBlanksBefore();
                ++i;
            }
            if (Inside(text, i + 1) && !IsSpaceOrTab(text[i + 1]) && !IsLineBreak(text[i + 1])) insertBlank(i + 1);
            tokenClass = Operator;
            ++i;
            continue;
        }
        if (IsDigit(c)) {
            // A malformed number (1..2) is passed one character at a time.
            const Index numberEnd = lexer_->IndexNumber(text, i, true);
            i = numberEnd >= i ? numberEnd + 1 : i + 1;
            tokenClass = Number;
            continue;
        }
        if (c == '_' || lexer_->IsIdentifierCharAt(text, i)) {
            // Number and WordCharacter are left out, so "2x" and the letters of one word stay
            // joined; after an opening bracket the name stays tight as well.
            const bool separate = tokenClass == Start || tokenClass == Operator || tokenClass == ClosingBracket ||
                                  tokenClass == Equals || tokenClass == AtSign;
            if (separate && i > 0 && !IsSpaceOrTab(text[i - 1])) insertBlank(i);
            if (lexer_->IndexMinOrMax(text, i, true) >= 0) {
                // A restriction keyword introduces a value as "=" does: the sign of
                // "min -1" belongs to its number.
                i += 3;
                tokenClass = Equals;
                continue;
            }
            tokenClass = WordCharacter;
            i += std::min(SequenceLength(c), Length(text) - i);
            continue;
        }
        tokenClass = WordCharacter;
        i += std::min(SequenceLength(c), Length(text) - i);  // "±" and the like whole
    }
    // i can stop short of end at a comment, or run past it when a number or a multi-byte character
    // crosses it; the larger value puts the caller behind the item in both cases.
    position = std::max(i, end + 1);
}

}  // namespace Dovrakel::Objects
