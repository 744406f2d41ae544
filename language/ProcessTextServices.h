// Character-level scanner of the script language: position tests, moves,
// token scanners and the operand/operator readers of the expression parser.
//
// Texts are UTF-8; every position is a byte offset. A scanner answers the
// offset of the LAST BYTE of the token that starts at the given position
// (forward) or of its first byte (backward), IndexNone when no token of the
// kind starts there, and IndexMalformed when one starts but is malformed.
// Identifier characters: ASCII letters, digits and "_", and every non-ASCII
// code point that is not punctuation or a symbol of the Latin-1 supplement
// (so "±", "°", "×" are not) or of U+2000-U+2BFF, U+3000-U+303F, U+FEFF.
// Only ASCII "0"-"9" count as digits.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "language/NodeType.h"

namespace Dovrakel::ProcessCodeBasic {

inline constexpr std::int32_t IndexNone = -1;
inline constexpr std::int32_t IndexMalformed = std::numeric_limits<std::int32_t>::min();

// A scanner result: (token text or nullopt, kind).
using TokenAndKind = std::pair<std::optional<std::string>, NodeType>;
// GetNumberEsdParameter result: (value text, uncertainty text), nullopt when absent.
using ValueAndEsd = std::pair<std::optional<std::string>, std::optional<std::string>>;

class IProcessTextServices {
public:
    virtual ~IProcessTextServices() = default;

    // Position tests.
    virtual bool IsEndLine(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual bool IsIdentifierChar(char32_t character) const = 0;
    // A byte is not a character: ask about a code point or about a text position.
    bool IsIdentifierChar(char) const = delete;
    virtual bool IsIdentifierCharAt(std::string_view text, std::int32_t position) const = 0;
    virtual bool IsInComment(std::string_view text, std::int32_t position) const = 0;
    virtual bool IsLineBlanck(std::string_view text, std::int32_t position, bool commentCountsAsBlank) const = 0;
    virtual bool IsLineComment(std::string_view text, std::int32_t position) const = 0;

    // Moves.
    virtual bool WhiteSpace(std::string_view text, std::int32_t& position, bool forward) const = 0;
    virtual void SkipWhiteSpace(std::string_view text, std::int32_t& position, bool forward) const = 0;
    virtual void GoStartLine(std::string_view text, std::int32_t& position, bool forward) const = 0;
    virtual void GoToNextNoBlankLine(std::string_view text, std::int32_t& position,
                                     bool commentCountsAsBlank) const = 0;

    // Token scanners. Forward-only ones throw std::invalid_argument on a backward call.
    virtual std::int32_t IndexNumber(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexInteger(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexIdentifier(std::string_view text, std::int32_t position, bool forward,
                                         bool strict) const = 0;
    virtual std::int32_t IndexString(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexBraces(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexParentheses(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexBrackets(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexFunction(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexArrayFloat(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexMinOrMax(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexVariableImplicit(std::string_view text, std::int32_t position, bool forward) const = 0;
    virtual std::int32_t IndexVariableImplicitInOriginalForm(std::string_view text, std::int32_t position,
                                                             bool forward) const = 0;
    // End of the value of an assignment; `position` is left on the value's first
    // byte. `closingCharacter` is ")" for a parenthesised declaration, else nullopt.
    virtual std::int32_t IndexAttribution(std::string_view text, std::int32_t& position, bool forward,
                                          std::optional<char> closingCharacter) const = 0;

    // Readers of the expression parser; the position moves past what was read.
    virtual NodeType GetBin1(std::string_view text, std::int32_t& position) const = 0;
    virtual NodeType GetBin2(std::string_view text, std::int32_t& position) const = 0;
    virtual NodeType GetBin3(std::string_view text, std::int32_t& position) const = 0;
    virtual TokenAndKind GetUni(std::string_view text, std::int32_t& position) const = 0;
    // `end` is the offset just after the closing ")" / "]".
    virtual std::optional<std::string> GetParenthesesValue(std::string_view text, std::int32_t end) const = 0;
    virtual std::optional<std::string> GetArrayIndex(std::string_view text, std::int32_t end) const = 0;
    virtual ValueAndEsd GetNumberEsdParameter(std::string_view text) const = 0;
    virtual std::optional<std::string> VerifyOpenCloseBrackets(std::string_view text) const = 0;
};

// Stateless: one instance may serve any number of threads at once.
class ProcessTextServices final : public IProcessTextServices {
public:
    using NodeType = ProcessCodeBasic::NodeType;
    using IProcessTextServices::IsIdentifierChar;

    bool IsEndLine(std::string_view text, std::int32_t position, bool forward) const override;
    bool IsIdentifierChar(char32_t character) const override;
    bool IsIdentifierCharAt(std::string_view text, std::int32_t position) const override;
    bool IsInComment(std::string_view text, std::int32_t position) const override;
    bool IsLineBlanck(std::string_view text, std::int32_t position, bool commentCountsAsBlank) const override;
    bool IsLineComment(std::string_view text, std::int32_t position) const override;

    bool WhiteSpace(std::string_view text, std::int32_t& position, bool forward) const override;
    void SkipWhiteSpace(std::string_view text, std::int32_t& position, bool forward) const override;
    void GoStartLine(std::string_view text, std::int32_t& position, bool forward) const override;
    void GoToNextNoBlankLine(std::string_view text, std::int32_t& position, bool commentCountsAsBlank) const override;

    std::int32_t IndexNumber(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexInteger(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexIdentifier(std::string_view text, std::int32_t position, bool forward,
                                 bool strict) const override;
    std::int32_t IndexString(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexBraces(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexParentheses(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexBrackets(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexFunction(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexArrayFloat(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexMinOrMax(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexVariableImplicit(std::string_view text, std::int32_t position, bool forward) const override;
    std::int32_t IndexVariableImplicitInOriginalForm(std::string_view text, std::int32_t position,
                                                     bool forward) const override;
    std::int32_t IndexAttribution(std::string_view text, std::int32_t& position, bool forward,
                                  std::optional<char> closingCharacter) const override;

    NodeType GetBin1(std::string_view text, std::int32_t& position) const override;
    NodeType GetBin2(std::string_view text, std::int32_t& position) const override;
    NodeType GetBin3(std::string_view text, std::int32_t& position) const override;
    TokenAndKind GetUni(std::string_view text, std::int32_t& position) const override;
    std::optional<std::string> GetParenthesesValue(std::string_view text, std::int32_t end) const override;
    std::optional<std::string> GetArrayIndex(std::string_view text, std::int32_t end) const override;
    ValueAndEsd GetNumberEsdParameter(std::string_view text) const override;
    std::optional<std::string> VerifyOpenCloseBrackets(std::string_view text) const override;

private:
    std::int32_t IndexGroup(std::string_view text, std::int32_t position, bool forward, char open, char close) const;
    NodeType GetBin(std::string_view text, std::int32_t& position, char first, NodeType firstKind, char second,
                    NodeType secondKind) const;
};

}  // namespace Dovrakel::ProcessCodeBasic
