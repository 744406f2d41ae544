/*
 * Reads script text into records and rewrites its anonymous refined numbers, working on byte
 * offsets, with the lexer deciding where numbers, identifiers, brace groups and lines end.
 * Rewriting turns "@number" into "$n{number}", the form the hidden-variable reader looks for,
 * while "@number" as the whole value of a declaration is left for the declaration reader. Object
 * lines are read recursively: indentation width decides nesting, and one indentation kind is
 * carried through the whole text. The run state passed as `pools` may be null; it supplies line
 * ends and takes error messages. The remaining helpers number identifiers by their "_digits"
 * suffix.
 */
#include "language/DovrakelTextServices.h"
#include "foundation/Blanks.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "foundation/Locator.h"
#include "language/IPools.h"
#include "language/LineEnds.h"

namespace Dovrakel::Objects {

using ProcessCodeBasic::IndexMalformed;
using ProcessCodeBasic::IProcessTextServices;
using ProcessCodeBasic::ProcessTextServices;
using ProcessCodeBasic::TokenAndKind;
using Index = std::int32_t;

namespace {

using Plinthos::IsBlank;
using Plinthos::IsSpaceOrTab;

constexpr std::string_view PlusMinus = "\xC2\xB1";  // "±" in UTF-8
constexpr char ErrorSource[] = "Interpreter";
constexpr char MixedIndentationDetail[] = "Indetation can't be a mix of space and tab in same black";

// Offsets are signed 32-bit so that -1 can mean "not found" and a backward scan can step below 0;
// a text therefore has to stay under 2 GiB.
Index Length(const std::string& text) { return static_cast<Index>(text.size()); }
bool Inside(const std::string& text, Index position) { return position >= 0 && position < Length(text); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool At(const std::string& text, Index position, char c) { return Inside(text, position) && text[position] == c; }
// A position equal to the text size is allowed: compare then sees an empty piece and the answer is
// false. A position beyond the size would make compare throw std::out_of_range.
bool AtPlusMinus(const std::string& text, Index position)
{
    return position >= 0 && text.compare(static_cast<std::size_t>(position), PlusMinus.size(), PlusMinus) == 0;
}

std::string IntegerText(std::int64_t value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminating zero, hence the string is built from the two pointers.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Bytes first..last inclusive.
std::string Piece(const std::string& text, Index first, Index last)
{
    // A `last` of first - 1 gives an empty string, which the word reading relies on for a line
    // that starts with "=". With a smaller `last` the count would turn into a huge unsigned number
    // and take the rest of the text.
    return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

// Moves a position back over blanks (no further than the text start).
void BackOverBlanks(const std::string& text, Index& position)
{
    while (Inside(text, position) && IsSpaceOrTab(text[position])) --position;
}

// Offset of the first byte of the UTF-8 character that ends just before `end`.
Index PreviousCharacter(const std::string& text, Index end)
{
    // Needs `end` of at least 1. Continuation bytes (10xxxxxx) are stepped over, up to the four
    // bytes a UTF-8 character can have: for a two-byte character at 0..1 and `end` 2, the start
    // goes from 1 to 0.
    Index start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

std::shared_ptr<IProcessTextServices> GivenOrDefault(std::shared_ptr<IProcessTextServices> lexer)
{
    if (lexer) return lexer;
    if (auto registered = Plinthos::DependencyInjection::Locator::Container().Resolve<IProcessTextServices>()) {
        return registered;
    }
    return std::make_shared<ProcessTextServices>();
}

}  // namespace

// Line numbers through the run state's line-end list, or through the list of
// the text itself when the run state has none.
class DovrakelTextServices::LineLookup {
public:
    // The shared pointer keeps the run state's list alive for as long as the lookup exists. That
    // list has to belong to the same text, since offsets are looked up in it unchecked; the text
    // is scanned for a list of its own only when the shared one is missing or empty.
    LineLookup(const std::string& text, IPools* pools)
    {
        if (pools) shared_ = pools->get_Lines();
        if (!shared_ || shared_->empty()) own_ = Methods::GetLineList(text);
    }
    Index operator()(Index position) const
    {
        return (shared_ && !shared_->empty()) ? Methods::GetLine(*shared_, position) : Methods::GetLine(own_, position);
    }

private:
    std::shared_ptr<const std::vector<std::int32_t>> shared_;
    std::vector<std::int32_t> own_;
};

// How a record reading ended, and where: the word of a line that starts with
// "=", or the indented line whose kind differs from the kind in force.
struct DovrakelTextServices::RecordEnd {
    enum Kind { Read, TextEnd, BlankWord, MixedIndentation } kind = Read;
    // Set for BlankWord (where the word should start) and for MixedIndentation (the byte after the
    // indentation of the offending line); stays -1 for the other two.
    Index at = -1;
};

DovrakelTextServices::DovrakelTextServices(std::shared_ptr<IProcessTextServices> lexer)
    : lexer_(GivenOrDefault(std::move(lexer)))
{}

bool DovrakelTextServices::IsOutsideCommentAndString(const std::string& text, Index position) const
{
    return !lexer_->IsInComment(text, position) && !IsInString(text, position);
}

// ------------------------------------------------------------- hidden-variable rewrite

std::string DovrakelTextServices::TransformVariableImplicit(const std::string& input) const
{
    // Every scan that decides the rewrite of an "@" stops at a line end, so the
    // lines are rewritten one at a time, each in a copy of its own: the work is
    // in proportion to the text, not to the text times the number of "@".
    std::string text;
    text.reserve(input.size());
    int counter = 0;
    std::size_t start = 0;
    while (true) {
        // Each line-end byte ends a line and is copied as it is, so CR LF yields an empty line
        // between its two bytes: "a\r\nb" is handled as "a", "" and "b". Without a further line
        // end the minimum turns npos into the text size, which also ends the loop below.
        const std::size_t end = std::min(input.find_first_of("\r\n", start), input.size());
        const std::string_view line(input.data() + start, end - start);
        if (line.find('@') == std::string_view::npos) {
            text.append(line);
        } else {
            std::string work(line);
            // By occurrence number: a rewritten "@" disappears, so the next one takes its number.
            Index k = 1;
            for (Index at = FindChar(work, '@', k); at >= 0; at = FindChar(work, '@', k)) {
                // The number is only proposed here. The counter advances after a successful
                // replacement, so an "@" that stays as it is leaves no gap, and the numbering runs
                // on from line to line.
                const auto replacement = HiddenVariableAt(work, at, counter + 1);
                if (!replacement) {
                    ++k;
                    continue;
                }
                ++counter;
                work.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(replacement->first - at + 1),
                             replacement->second);
            }
            text.append(work);
        }
        if (end == input.size()) break;
        text.push_back(input[end]);
        start = end + 1;
    }
    return text;
}

// The end of the span to replace and its hidden-variable text, or nullopt
// when the "@" at `at` stays as it is.
std::optional<std::pair<Index, std::string>> DovrakelTextServices::HiddenVariableAt(const std::string& text, Index at,
                                                                                    int counter) const
{
    if (!IsOutsideCommentAndString(text, at)) return std::nullopt;
    // An "@" directly after an identifier character is part of something else. The byte before it
    // may be the tail of a multi-byte character, so the test is made at that character's first
    // byte.
    if (at > 0 && lexer_->IsIdentifierCharAt(text, PreviousCharacter(text, at))) return std::nullopt;
    const Index numberEnd = lexer_->IndexNumber(text, at + 1, true);
    if (numberEnd < 0) return std::nullopt;

    Index before = at - 1;
    BackOverBlanks(text, before);
    // An "@" that begins and fills the value of a declaration must survive, because DeclarationAt
    // reads it itself and sets Refine. So "x = @1.5" and "x = @1.5{±0.1}" stay, while in "x = @1.5
    // + y" the value goes on after the number and the "@" is rewritten.
    if (At(text, before, '=')) {
        // Possibly the whole value of a declaration: identifier [{...}] = @number [{...}].
        Index i = before - 1;
        BackOverBlanks(text, i);
        if (At(text, i, '}')) {
            const Index open = lexer_->IndexBraces(text, i, false);
            if (open < 0) return std::nullopt;
            i = open - 1;
            BackOverBlanks(text, i);
        }
        const Index identifier = lexer_->IndexIdentifier(text, i, false, true);
        if (identifier < 0) return std::nullopt;
        Index open = identifier - 1;
        BackOverBlanks(text, open);
        // In a parenthesised declaration such as "(x = @1)" the value ends before the ")". Without
        // this the value would not be seen to end at the number.
        const std::optional<char> closing = At(text, open, '(') ? std::optional<char>(')') : std::nullopt;
        Index valueStart = at;
        const Index valueEnd = lexer_->IndexAttribution(text, valueStart, true, closing);
        if (valueEnd == numberEnd) return std::nullopt;
        if (At(text, numberEnd + 1, '{') && lexer_->IndexBraces(text, numberEnd + 1, true) == valueEnd) {
            return std::nullopt;
        }
    }

    const std::string value = Piece(text, at + 1, numberEnd);
    std::string esd;
    Index spanEnd = numberEnd;
    Index brace = numberEnd + 1;
    lexer_->SkipWhiteSpace(text, brace, true);
    if (At(text, brace, '{')) {
        const Index close = lexer_->IndexBraces(text, brace, true);
        if (close < 0) return std::nullopt;
        spanEnd = close;
        // The brace group belongs to the replaced span whether or not an esd is found in it. The
        // esd is kept only when a number follows "±" and ends before the closing brace: with
        // counter 3, "@2.5 {±0.1}" becomes "$3{2.5±0.1}".
        const auto sign = text.find(PlusMinus, static_cast<std::size_t>(brace));
        if (sign != std::string::npos && static_cast<Index>(sign) < close) {
            const Index first = static_cast<Index>(sign + PlusMinus.size());
            const Index last = lexer_->IndexNumber(text, first, true);
            if (last >= 0 && last < close) esd = Piece(text, first, last);
        }
    }
    std::string hidden = "$" + IntegerText(counter) + "{" + value;
    if (!esd.empty()) hidden += std::string(PlusMinus) + esd;
    hidden += "}";
    return std::make_pair(spanEnd, std::move(hidden));
}

// -------------------------------------------------------------- explicit declarations

std::vector<VariableFields> DovrakelTextServices::ReadVariableExplicit(const std::string& text, IPools* pools) const
{
    std::vector<VariableFields> records;
    const LineLookup line(text, pools);
    // The search resumes just after this "=", not after the record it gave, so each "=" outside
    // comments and strings is tried as a declaration of its own.
    for (auto found = text.find('='); found != std::string::npos; found = text.find('=', found + 1)) {
        const Index equals = static_cast<Index>(found);
        if (!IsOutsideCommentAndString(text, equals)) continue;
        if (auto record = DeclarationAt(text, equals)) {
            record->Pools = pools;
            record->Line = line(record->Offset);
            records.push_back(std::move(*record));
        }
    }
    return records;
}

// The declaration whose "=" stands at `equals`, without Pools and Line.
std::optional<VariableFields> DovrakelTextServices::DeclarationAt(const std::string& text, Index equals) const
{
    // 1. The identifier before "=", past blanks and an optional brace group.
    Index identifier = -1;
    Index identifierEnd = -1;
    bool parenthesised = false;
    // Walks left from the "=", jumping over brace groups until something else is met, and that
    // gets a single try as an identifier. In "x {a} = 1" the scan starts at 5, skips to "}" at 4,
    // jumps from "{" at 2 to 1 and finds the identifier at 0.
    for (Index i = equals - 1; !lexer_->IsEndLine(text, i, false);) {
        lexer_->SkipWhiteSpace(text, i, false);
        if (lexer_->IsEndLine(text, i, false)) break;
        if (text[i] == '}') {
            const Index open = lexer_->IndexBraces(text, i, false);
            if (open < 0) break;
            i = open - 1;
            continue;
        }
        const Index first = lexer_->IndexIdentifier(text, i, false, true);
        if (first >= 0) {
            identifier = first;
            identifierEnd = i;
            Index open = first - 1;
            BackOverBlanks(text, open);
            parenthesised = At(text, open, '(');
        }
        break;
    }
    const std::optional<char> closing = parenthesised ? std::optional<char>(')') : std::nullopt;

    // 2. The value, up to a restraint keyword (or the closing parenthesis).
    Index valueStart = equals + 1;
    lexer_->SkipWhiteSpace(text, valueStart, true);
    if (lexer_->IsEndLine(text, valueStart, true)) return std::nullopt;
    Index scan = valueStart;
    const Index valueEnd = lexer_->IndexAttribution(text, scan, true, closing);
    if (valueEnd < 0) return std::nullopt;

    // 3. [@]number [{±esd}] at the start of the value.
    VariableFields record;
    // `read` marks how far the simple form "[@]number[{±esd}]" reaches; step 4 compares it with
    // the end of the value. In "x = 1.5{±0.1}" it moves from 3 to 6 at the number and to 13 at the
    // closing brace, the end of the value, so the record gets Value "1.5" and ESD "0.1".
    Index read = valueStart - 1;  // last byte consumed
    Index at = valueStart;
    if (text[at] == '@') {
        record.Refine = true;
        read = at++;
    }
    const Index numberEnd = lexer_->IndexNumber(text, at, true);
    const bool number = numberEnd >= 0;
    if (number) {
        read = numberEnd;
        Index brace = numberEnd + 1;
        lexer_->SkipWhiteSpace(text, brace, true);
        if (At(text, brace, '{')) {
            const Index close = lexer_->IndexBraces(text, brace, true);
            if (close < 0) return std::nullopt;
            Index inside = brace + 1;
            lexer_->SkipWhiteSpace(text, inside, true);
            if (AtPlusMinus(text, inside)) {
                const Index first = inside + static_cast<Index>(PlusMinus.size());
                record.ESD = first < close ? Piece(text, first, close - 1) : std::string();
                read = close;  // without "±" the braces belong to an expression
            }
        }
    }

    // 4. One number, or an expression.
    if (read < valueEnd) {
        // Something follows the simple form, as in "1.5 + y", so the whole value is kept as an
        // expression. An esd read from its first number would not describe the expression and is
        // dropped.
        record.Attribution = Piece(text, valueStart, valueEnd);
        record.ESD.clear();
    } else {
        if (!number) return std::nullopt;
        record.Value = Piece(text, at, numberEnd);
        record.Attribution = std::string();
    }

    // 5. Restraints: min/max keywords, each with its value.
    record.Restrictions.emplace();
    record.RestrictionValues.emplace();
    Index end = valueEnd;
    for (Index i = valueEnd + 1;;) {
        lexer_->SkipWhiteSpace(text, i, true);
        const Index keyword = lexer_->IndexMinOrMax(text, i, true);
        if (keyword < 0) break;
        Index restraintStart = keyword + 1;
        const Index restraintEnd = lexer_->IndexAttribution(text, restraintStart, true, closing);
        // A malformed value rejects the whole declaration, whereas a keyword with no value merely
        // ends the list. In that case `end` has not moved, so the keyword stays outside the
        // record's Length.
        if (restraintEnd == IndexMalformed) return std::nullopt;
        if (restraintEnd < 0) break;
        // The keyword has already been recognised at `i`, so its first two letters are enough to
        // tell min from max, in either case.
        const bool isMin = (text[i] == 'm' || text[i] == 'M') && (text[i + 1] == 'i' || text[i + 1] == 'I');
        record.Restrictions->push_back(isMin ? "min" : "max");
        record.RestrictionValues->push_back(Piece(text, restraintStart, restraintEnd));
        end = restraintEnd;
        i = restraintEnd + 1;
    }

    // 6. Where the statement stands.
    record.Identifier = identifier >= 0 ? Piece(text, identifier, identifierEnd) : std::string();
    // Without an identifier before the "=" the record is still returned, with an empty Identifier,
    // Offset -1 and Length 0. Otherwise the length runs from the identifier to the last restraint
    // value: "x = 2 min 0 max 5" gives 17.
    record.Offset = identifier;
    record.Length = identifier >= 0 ? end - identifier + 1 : 0;
    record.IsESD = !IsBlank(record.ESD);
    return record;
}

// ------------------------------------------------------------------- hidden variables

std::vector<VariableFields> DovrakelTextServices::ReadVariableImplicit(const std::string& text, IPools* pools) const
{
    std::vector<VariableFields> records;
    const LineLookup line(text, pools);
    for (auto found = text.find('$'); found != std::string::npos; found = text.find('$', found + 1)) {
        const Index dollar = static_cast<Index>(found);
        // A "$" in the first column of a line is not taken for a hidden variable; one that follows
        // indentation is.
        if (dollar == 0 || text[dollar - 1] == '\n' || text[dollar - 1] == '\r') continue;
        if (!IsOutsideCommentAndString(text, dollar)) continue;
        Index digits = dollar + 1;
        while (Inside(text, digits) && IsDigit(text[digits])) ++digits;
        // At least one digit is required and the "{" must follow the digits directly, without a
        // blank.
        if (digits == dollar + 1 || digits >= Length(text)) continue;
        if (text[digits] != '{') continue;
        const Index close = lexer_->IndexBraces(text, digits, true);
        if (close < 0) continue;
        const Index valueEnd = lexer_->IndexNumber(text, digits + 1, true);
        if (valueEnd < 0 || valueEnd >= close) continue;

        // The "$" is part of the identifier. For "b $3{2.5±0.1}" the record gets Identifier "$3",
        // Value "2.5", ESD "0.1", Offset 2 and Length 12, the "±" counting as two bytes.
        VariableFields record;
        record.Pools = pools;
        record.Identifier = Piece(text, dollar, digits - 1);
        record.Value = Piece(text, digits + 1, valueEnd);
        Index sign = valueEnd + 1;
        lexer_->SkipWhiteSpace(text, sign, true);
        if (AtPlusMinus(text, sign)) {
            const Index first = sign + static_cast<Index>(PlusMinus.size());
            const Index last = lexer_->IndexNumber(text, first, true);
            if (last >= 0 && last < close) record.ESD = Piece(text, first, last);
        }
        record.Line = line(dollar);
        record.Offset = dollar;
        record.Length = close - dollar + 1;
        record.IsESD = !IsBlank(record.ESD);
        record.Refine = true;
        records.push_back(std::move(record));
    }
    return records;
}

// Looser than ReadVariableImplicit: neither digits nor braces are asked for and a "$" in the first
// column counts too, so the two results need not match entry for entry.
std::vector<Index> DovrakelTextServices::GetVarImplicitOffsets(const std::string& text) const
{
    std::vector<Index> offsets;
    for (auto found = text.find('$'); found != std::string::npos; found = text.find('$', found + 1)) {
        if (IsOutsideCommentAndString(text, static_cast<Index>(found))) offsets.push_back(static_cast<Index>(found));
    }
    return offsets;
}

// --------------------------------------------------------------------- object records

std::vector<ObjectFields> DovrakelTextServices::GetObjects(const std::string& text, IPools* pools) const
{
    std::vector<ObjectFields> records;
    const LineLookup line(text, pools);
    // One kind for the whole text: the first indented line sets it, at whatever depth, and later
    // lines are compared with it.
    IndentationKind kindInForce;
    Index position = 0;
    while (position < Length(text)) {
        RecordEnd end;
        ObjectFields record = ProcessObject(text, position, kindInForce, pools, line, end);
        switch (end.kind) {
        case RecordEnd::Read: records.push_back(std::move(record)); break;
        case RecordEnd::TextEnd: return records;
        case RecordEnd::BlankWord: ReportBlankWord(text, end.at, pools, line); break;
        // The record being read is given up, but the position already stands on the offending
        // line, so the next round reads that line as a top-level record.
        case RecordEnd::MixedIndentation:
            // A block whose indentation kind differs from the earlier blocks'.
            if (pools) pools->ErrorsWrite(line(end.at), 1112, ErrorSource, MixedIndentationDetail);
            break;
        }
    }
    return records;
}

// A line that starts with "=" has no word: reported, and the reading goes on.
void DovrakelTextServices::ReportBlankWord(const std::string& text, Index at, IPools* pools,
                                           const LineLookup& line) const
{
    if (!pools) return;
    Index last = at;
    while (!lexer_->IsEndLine(text, last + 1, true)) ++last;
    while (last >= at && IsSpaceOrTab(text[last])) --last;
    pools->ErrorsWrite(line(at), 1110, ErrorSource,
                       "Unrecognized object or property: \"" + Plinthos::Text::Printable(Piece(text, at, last)) + "\"");
}

// Reads the record of the line at `position` with its block; `position` ends
// on the first non-blank line after the block (past its indentation).
ObjectFields DovrakelTextServices::ProcessObject(const std::string& text, Index& position, IndentationKind& kindInForce,
                                                 IPools* pools, const LineLookup& line, RecordEnd& end) const
{
    const Index length = Length(text);
    if (!Inside(text, position)) {
        end.kind = RecordEnd::TextEnd;
        return {};
    }
    if (lexer_->IsLineBlanck(text, position, true)) {
        lexer_->GoToNextNoBlankLine(text, position, true);
        if (position >= length) {
            end.kind = RecordEnd::TextEnd;
            return {};
        }
    }

    // Own indentation, the word and the tokens of the line.
    lexer_->GoStartLine(text, position, false);
    IndentationKind kind;
    const Index width = SkipCountIdentation(text, position, true, kind);
    const Index wordStart = position;
    // Leaves the position on the last byte of the word, which ends at a blank or "=". For "cell=3"
    // the word is "cell" and the tokens begin at "=3". When the line starts with "=", the position
    // falls one before wordStart, the word comes out empty, and the increment below returns to the
    // "=".
    GoBeforeNextWhiteSpace(text, position, true, '=');
    const std::string word = Piece(text, wordStart, position);
    ++position;
    std::vector<ObjectToken> tokens;
    while (!lexer_->IsEndLine(text, position, true)) {
        lexer_->SkipWhiteSpace(text, position, true);
        if (lexer_->IsEndLine(text, position, true)) break;
        auto [token, tokenKind] = ProcessParameter(text, position);
        if (tokenKind == NodeType::None) break;
        tokens.emplace_back(std::move(*token), tokenKind);
    }

    // The next line decides the kind in force, or abandons the record.
    const auto sameKind = [&kindInForce](const IndentationKind& seen) {
        if (!kindInForce.IsSet) {
            kindInForce = seen;
            return true;
        }
        return kindInForce.IsTab == seen.IsTab;
    };
    lexer_->GoToNextNoBlankLine(text, position, true);
    Index next = SkipCountIdentation(text, position, true, kind);
    // An unindented line has no kind of its own: for width 0 `kind` still holds what the record's
    // own line gave, so it must not be compared.
    if (next > 0 && !sameKind(kind)) {
        end.kind = RecordEnd::MixedIndentation;
        end.at = position;
        return {};
    }

    // The deeper lines are the block.
    std::vector<ObjectFields> children;
    // Each call consumes its own deeper lines, so this loop meets only what its children left.
    // With widths 0, 4, 8, 4 the line of width 8 goes to the first child and the last line becomes
    // the second child. Widths need not match among siblings: after 0, 8 a line of width 4 is
    // still a child of the first.
    while (next > width && position < length) {
        RecordEnd childEnd;
        ObjectFields child = ProcessObject(text, position, kindInForce, pools, line, childEnd);
        // A child given up for mixed indentation has no word and is dropped here. It is not
        // reported from childEnd: the position is on the offending line, which is measured again
        // below and reported there.
        if (child.Word && !IsBlank(*child.Word)) children.push_back(std::move(child));
        if (childEnd.kind == RecordEnd::BlankWord) ReportBlankWord(text, childEnd.at, pools, line);
        if (position >= length) break;
        lexer_->GoStartLine(text, position, false);
        next = SkipCountIdentation(text, position, true, kind);
        if (next > 0 && !sameKind(kind) && pools) {
            pools->ErrorsWrite(line(position), 1112, ErrorSource, MixedIndentationDetail);
        }
    }

    // A line without a word gives no record.
    if (IsBlank(word)) {
        // Decided only after the block has been read, so that the position is already past it. The
        // block's records are dropped together with the line.
        end.kind = RecordEnd::BlankWord;
        end.at = wordStart;
        return {};
    }
    ObjectFields record;
    record.Pools = pools;
    record.Word = word;
    record.Tokens = std::move(tokens);
    record.Children = std::move(children);
    record.Offset = wordStart;
    record.Line = line(wordStart);
    return record;
}

// ------------------------------------------------------------------------- helpers

bool DovrakelTextServices::IsInString(const std::string& text, Index position) const
{
    if (!Inside(text, position)) return false;
    // The quote characters themselves count as inside the string, whichever of the two it is.
    if (text[position] == '"') return true;
    const auto isQuote = [&text](Index i) { return text[i] == '"' && !(i > 0 && text[i - 1] == '\\'); };
    // Quotes without a backslash before them are counted on both sides within the line, and both
    // counts must be odd. In `a "b" c` the b has 1 and 1 and is inside, the c has 2 and 0 and is
    // not; after an unclosed quote the right-hand count is 0, so nothing there counts as a string.
    int before = 0;
    for (Index i = position - 1; !lexer_->IsEndLine(text, i, false); --i) before += isQuote(i) ? 1 : 0;
    int after = 0;
    for (Index i = position + 1; !lexer_->IsEndLine(text, i, true); ++i) after += isQuote(i) ? 1 : 0;
    return before % 2 == 1 && after % 2 == 1;
}

// Occurrences are numbered from 1 and counted wherever they stand, comments and strings included:
// the second "@" of "a@b@" is at 3, and asking for a third gives -1.
Index DovrakelTextServices::FindChar(const std::string& text, char character, Index k) const
{
    if (k < 1) return -1;
    std::size_t found = std::string::npos;
    for (Index n = 0; n < k; ++n) {
        found = text.find(character, found == std::string::npos ? 0 : found + 1);
        if (found == std::string::npos) return -1;
    }
    return static_cast<Index>(found);
}

// Ends on the last byte before a blank, the stop character or the line end. On a blank or a line
// end the position stays; if the stop character is the very first byte, the position moves one to
// the left.
void DovrakelTextServices::GoBeforeNextWhiteSpace(const std::string& text, Index& position, bool forward,
                                                  char stopCharacter) const
{
    if (!forward) throw std::invalid_argument("GoBeforeNextWhiteSpace moves forward only");
    if (lexer_->IsEndLine(text, position, true) || IsSpaceOrTab(text[position])) return;
    Index i = position;
    while (!lexer_->IsEndLine(text, i, true) && !IsSpaceOrTab(text[i]) && text[i] != stopCharacter) ++i;
    position = i - 1;
}

// A tab adds 4 and a space 1 with no rounding to tab stops, so a space and a tab make 5. The kind
// is tab only when the whole run is tabs. If there is no blank at the position, `kind` is left
// untouched and 0 is returned.
Index DovrakelTextServices::SkipCountIdentation(const std::string& text, Index& position, bool forward,
                                                IndentationKind& kind) const
{
    if (!Inside(text, position) || !IsSpaceOrTab(text[position])) return 0;
    const Index step = forward ? 1 : -1;
    Index width = 0;
    for (bool first = true; Inside(text, position) && IsSpaceOrTab(text[position]); position += step, first = false) {
        const bool tab = text[position] == '\t';
        width += tab ? 4 : 1;
        if (first) {
            kind.IsSet = true;
            kind.IsTab = tab;
        } else if (!tab) {
            kind.IsTab = false;
        }
    }
    return width;
}

TokenAndKind DovrakelTextServices::ProcessParameter(const std::string& text, Index& position) const
{
    if (lexer_->IsEndLine(text, position, true) || IsSpaceOrTab(text[position])) return {std::nullopt, NodeType::None};
    auto [token, end, kind] = IndexParameter(text, position);
    return {std::move(token), kind};
}

ParameterToken DovrakelTextServices::IndexParameter(const std::string& text, Index& position) const
{
    const Index start = position;
    // A token must be followed by a blank or the line end.
    const auto ends = [&](Index last) {
        // The first condition also turns down the lexer's negative "not found" results. The second
        // makes a kind fit only when it covers the whole token: a number with letters attached is
        // passed on to the later kinds.
        return last >= start && (lexer_->IsEndLine(text, last + 1, true) || IsSpaceOrTab(text[last + 1]));
    };
    const auto take = [&](Index last, NodeType kind) {
        position = last + 1;
        return ParameterToken{Piece(text, start, last), last, kind};
    };

    // The kinds are tried in a fixed order and the first that fits wins, so text acceptable both
    // as ArrayIndex and as Array comes out as ArrayIndex. An unclosed brace group after a number
    // makes `last` negative and the number is refused.
    if (Index last = lexer_->IndexNumber(text, start, true); last >= 0) {
        if (At(text, last + 1, '{')) last = lexer_->IndexBraces(text, last + 1, true);
        if (ends(last)) return take(last, NodeType::Number);
    }
    if (const Index last = lexer_->IndexIdentifier(text, start, true, true); ends(last)) {
        return take(last, NodeType::Variable);
    }
    if (const Index last = lexer_->IndexVariableImplicit(text, start, true); ends(last)) {
        return take(last, NodeType::VariableImplicit);
    }
    if (const Index last = lexer_->IndexVariableImplicitInOriginalForm(text, start, true); ends(last)) {
        return take(last, NodeType::VariableImplicitInOriginalForm);
    }
    if (const Index last = lexer_->IndexParentheses(text, start, true); ends(last)) {
        return take(last, NodeType::Parentheses);
    }
    if (const Index last = lexer_->IndexArrayFloat(text, start, true); ends(last)) {
        return take(last, NodeType::ArrayIndex);
    }
    if (const Index last = lexer_->IndexBrackets(text, start, true); ends(last)) return take(last, NodeType::Array);
    if (const Index last = lexer_->IndexString(text, start, true); ends(last)) return take(last, NodeType::String);

    // Nothing recognised: the rest of the line, up to a comment.
    Index last = start;
    while (!lexer_->IsEndLine(text, last + 1, true)) ++last;
    // At least one byte is taken even when nothing is recognised, so a caller looping over the
    // tokens of a line moves on each time.
    return take(last, NodeType::Wrong);
}

// -------------------------------------------------------------- identifier numbering

namespace {

// Offset of the last "_" when only digits (at least one) follow it, else npos.
std::size_t IndexSuffix(const std::string& identifier)
{
    const auto underscore = identifier.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == identifier.size()) return std::string::npos;
    for (std::size_t i = underscore + 1; i < identifier.size(); ++i) {
        if (!IsDigit(identifier[i])) return std::string::npos;
    }
    return underscore;
}

}  // namespace

// Removes one suffix at most: "C_12" and "C_" both give "C", "a_1_2" gives "a_1", and "C" stays as
// it is.
std::string DovrakelTextServices::GetIdentifierBase(const std::string& identifier) const
{
    if (const auto suffix = IndexSuffix(identifier); suffix != std::string::npos) return identifier.substr(0, suffix);
    if (!identifier.empty() && identifier.back() == '_') return identifier.substr(0, identifier.size() - 1);
    return identifier;
}

// Leading zeros are accepted, so "C_007" gives 7. The result is -1 both without a numeric suffix
// and when the digits do not fit into 32 bits.
Index DovrakelTextServices::GetIndexFromIdentifier(const std::string& identifier) const
{
    const auto suffix = IndexSuffix(identifier);
    if (suffix == std::string::npos) return -1;
    Index index = -1;
    const char* first = identifier.data() + suffix + 1;
    const char* last = identifier.data() + identifier.size();
    const auto [stop, error] = std::from_chars(first, last, index);
    return (error == std::errc() && stop == last) ? index : -1;
}

// A missing index counts as -1, so numbering starts at 0: "C" and "C_" become "C_0", and "C_12"
// becomes "C_13". A blank identifier comes back unchanged.
std::string DovrakelTextServices::AddIndexToIdentifier(const std::string& identifier) const
{
    if (IsBlank(identifier)) return identifier;
    // 64-bit so that the index after 2147483647 does not wrap around.
    const std::int64_t next = static_cast<std::int64_t>(GetIndexFromIdentifier(identifier)) + 1;
    return GetIdentifierBase(identifier) + "_" + IntegerText(next);
}

}  // namespace Dovrakel::Objects
