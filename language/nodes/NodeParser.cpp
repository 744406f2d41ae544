// The expression parser: Node::Process and a recursive descent with three
// operator levels, all left-associative, "^" binding tighter than "*" and "/",
// which bind tighter than "+" and "-":
//
//   expression = term { ("+" | "-") term }
//   term       = factor { ("*" | "/") factor }
//   factor     = operand { "^" operand }          so 2^3^2 = (2^3)^2 = 64
//   operand    = one token of the lexer's operand reader
//
// There is no unary operator: a sign belongs to a number literal (2*-3 = -6),
// and a sign before anything else is a malformed number. The root node, a
// parenthesised group and a one-argument function each parse their own text
// into their Child, so an error names the node whose text it is in. A group is
// parsed in place, as a view into the root's text, so the parse of a text
// needs memory in proportion to the text, however deeply it nests.
//
// A tree may be at most Node::MaximumDepth nodes high: the steps track the
// height of what they build and refuse a deeper tree (error 1210). A text
// whose parentheses alone nest that deep is refused before it is parsed.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/NumberParse.h"
#include "language/nodes/FunctionTable.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Node.h"
#include "language/nodes/NodeList.h"
#include "language/nodes/Number.h"
#include "language/nodes/Operators.h"
#include "language/nodes/Parenthesis.h"
#include "language/nodes/PendingVariableAlias.h"

namespace Dovrakel::Math::Nodes {

namespace {

using ProcessCodeBasic::NodeType;

bool Inside(std::string_view text, int32_t position)
{
    return position >= 0 && static_cast<size_t>(position) < text.size();
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "Expression formatting error: " + text, and the bracket diagnosis of the
// text on a second line when it has one.
std::string FormattingError(const IPoolNode& pools, std::string_view text)
{
    std::string detail = "Expression formatting error: " + std::string(text);
    const auto brackets = pools.get_ProcessTextServices()->VerifyOpenCloseBrackets(text);
    if (brackets && !IsBlank(*brackets)) detail += "\r\n" + *brackets;
    return detail;
}

// The deepest nesting of parentheses in the text (a closing one without an
// opening one is ignored).
int32_t ParenthesesNesting(std::string_view text)
{
    int32_t depth = 0;
    int32_t deepest = 0;
    for (const char c : text) {
        if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')' && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The start of a long text, cut at a character boundary, for a message.
std::string Excerpt(std::string_view text)
{
    constexpr size_t Length = 40;
    if (text.size() <= Length) return std::string(text);
    size_t end = Length;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "...";
}

template <class Operator>
std::unique_ptr<NodeBin> MakeOperator(const Node& parser)
{
    auto node = std::make_unique<Operator>(parser.Pools);
    node->Line = parser.Line;
    return node;
}

}  // namespace

void Node::Process(const std::optional<std::string>& text, int32_t line)
{
    if (!std::isnan(ESD) && GetTypeName() != "Number") ESD = std::numeric_limits<double>::quiet_NaN();
    InDerivative = false;
    if (text == Text) return;
    Line = line;
    Text = text;
    const std::string_view whole = Text ? std::string_view(*Text) : std::string_view();
    // Each pair of parentheses adds a level to the tree, and the parser
    // recurses into every group: a text that nests too deeply is refused
    // before the recursion begins.
    if (ParenthesesNesting(whole) >= MaximumDepth) {
        ParseError = false;
        Depth = 0;
        Child.reset();
        TooDeep(whole);
        return;
    }
    Parse(whole);
}

void Node::ProcessGroup(std::string_view text, int32_t line)
{
    if (!std::isnan(ESD)) ESD = std::numeric_limits<double>::quiet_NaN();
    InDerivative = false;
    Line = line;
    Parse(text);
}

void Node::Parse(std::string_view text)
{
    // A new text starts a new parse: an operand error of an earlier one (whose
    // run has since cleared its errors) must not cut this one short.
    ParseError = false;
    Depth = 0;
    int32_t position = 0;
    Child = ProcessBin1(text, position);
    Depth = Child ? Depth + 1 : 0;
    if (Depth > MaximumDepth) {
        Child.reset();
        Depth = 0;
        TooDeep(text);
        return;
    }
    if (IsRunCancelled()) return;
    if (Inside(text, position))
        Pools->ErrorsWrite(Line, 1210, std::string(GetTypeName()), FormattingError(*Pools, text));
}

std::unique_ptr<Node> Node::TooDeep(std::string_view text)
{
    ParseError = true;
    Pools->ErrorsWrite(Line, 1210, std::string(GetTypeName()),
                       "Expression nested deeper than " + std::to_string(MaximumDepth) + " levels (" +
                           Excerpt(text) + ")");
    return nullptr;
}

std::unique_ptr<Node> Node::ProcessBin1(std::string_view text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessBin2(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    int32_t height = Depth;
    NodeType op = lexer->GetBin1(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Sum || op == NodeType::Subtraction) {
        auto node = op == NodeType::Sum ? MakeOperator<Sum>(*this) : MakeOperator<Subtract>(*this);
        node->Left = std::move(left);
        node->Right = ProcessBin2(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        height = std::max(height, Depth) + 1;
        if (height > MaximumDepth) return TooDeep(text);
        op = lexer->GetBin1(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    Depth = height;
    return left;
}

std::unique_ptr<Node> Node::ProcessBin2(std::string_view text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessBin3(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    int32_t height = Depth;
    NodeType op = lexer->GetBin2(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Multiplication || op == NodeType::Division) {
        auto node = op == NodeType::Multiplication ? MakeOperator<Multiply>(*this) : MakeOperator<Divide>(*this);
        node->Left = std::move(left);
        node->Right = ProcessBin3(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        height = std::max(height, Depth) + 1;
        if (height > MaximumDepth) return TooDeep(text);
        op = lexer->GetBin2(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    Depth = height;
    return left;
}

std::unique_ptr<Node> Node::ProcessBin3(std::string_view text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessUni(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    int32_t height = Depth;
    NodeType op = lexer->GetBin3(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Power) {
        auto node = MakeOperator<Power>(*this);
        node->Left = std::move(left);
        node->Right = ProcessUni(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        height = std::max(height, Depth) + 1;
        if (height > MaximumDepth) return TooDeep(text);
        op = lexer->GetBin3(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    Depth = height;
    return left;
}

std::unique_ptr<Node> Node::ProcessUni(std::string_view text, int32_t& position)
{
    if (IsRunCancelled() || !Inside(text, position)) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    const auto fail = [&](int32_t code, const std::string& detail) -> std::unique_ptr<Node> {
        ParseError = true;
        Pools->ErrorsWrite(Line, code, std::string(GetTypeName()), detail);
        return nullptr;
    };
    const auto general = [&] { return fail(1210, FormattingError(*Pools, text)); };
    // A group or function node, `height` levels high.
    const auto nested = [&](std::unique_ptr<Node> node, int32_t height) -> std::unique_ptr<Node> {
        if (height > MaximumDepth) return TooDeep(text);
        Depth = height;
        return node;
    };

    lexer->SkipWhiteSpace(text, position, true);
    const int32_t start = position;
    auto [token, kind] = lexer->GetUni(text, position);
    Depth = 1;
    switch (kind) {
    case NodeType::None:
        return nullptr;
    case NodeType::Number:
        return std::make_unique<Number>(*token, Line, Pools);
    case NodeType::Variable:
        if (Number::NamedConstant(*token)) return std::make_unique<Number>(*token, Line, Pools);
        return MakeVariableAlias(*token, Line, Pools, std::nullopt);
    case NodeType::VariableImplicit:
        return MakeVariableAlias(*token, Line, Pools, std::nullopt);
    case NodeType::ArrayIndex: {
        const auto indexText = lexer->GetArrayIndex(text, position);
        const auto index = indexText ? Plinthos::Numbers::ParseInt32(*indexText) : std::nullopt;
        if (!index)
            return fail(1230, "Wrong format index of Array " + *token + ": " + indexText.value_or(std::string()));
        return MakeVariableAlias(*token, Line, Pools, index);
    }
    case NodeType::Parentheses:
    case NodeType::Function: {
        // The group ends on the ")" before `position`; the text inside goes
        // without the blanks before that ")". A function's name comes first.
        const int32_t close = position - 1;
        const int32_t open = kind == NodeType::Function ? start + static_cast<int32_t>(token->size()) : start;
        if (!(open < close && text[static_cast<size_t>(open)] == '(' && text[static_cast<size_t>(close)] == ')'))
            return general();
        int32_t last = close - 1;
        while (last > open && IsBlank(text[static_cast<size_t>(last)])) --last;
        const std::string_view inner = text.substr(static_cast<size_t>(open + 1), static_cast<size_t>(last - open));
        if (kind == NodeType::Parentheses) {
            token.reset();  // the group's own copy goes before the parse descends
            auto group = std::make_unique<Parenthesis>(Pools);
            group->ProcessGroup(inner, Line);
            const int32_t height = group->Depth;
            return nested(std::move(group), height);
        }
        if (IsBlank(inner)) return fail(1210, "A function must have a decimal parameters (" + std::string(text) + ")");
        auto function = FunctionTable::Create(UpperAscii(*token), Pools);
        if (!function) return fail(1220, "Unknown function (" + std::string(text) + ")");
        if (dynamic_cast<NodeList*>(function.get()) != nullptr) {
            // A list function reads its argument list from a text of its own.
            function->Process(std::string(inner), Line);
        } else {
            function->ProcessGroup(inner, Line);
        }
        const int32_t height = function->Depth;
        return nested(std::move(function), height);
    }
    default:
        return general();
    }
}

}  // namespace Dovrakel::Math::Nodes
