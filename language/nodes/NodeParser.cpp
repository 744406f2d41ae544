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

#include "foundation/Blanks.h"
#include "foundation/NumberParse.h"
#include "foundation/PrintableText.h"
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

using Plinthos::IsSpaceOrTab;
using Plinthos::IsSpaceOrTabOnly;

using ProcessCodeBasic::NodeType;

bool Inside(std::string_view text, int32_t position)
{
    return position >= 0 && static_cast<size_t>(position) < text.size();
}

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
    std::string detail = "Expression formatting error: " + Plinthos::Text::Printable(text);
    const auto brackets = pools.get_ProcessTextServices()->VerifyOpenCloseBrackets(text);
    if (brackets && !IsSpaceOrTabOnly(*brackets)) detail += "\r\n" + *brackets;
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
    if (Inside(text, position)) FormattingFailure(text, false);
}

std::unique_ptr<Node> Node::FormattingFailure(std::string_view text, bool stop)
{
    if (stop) ParseError = true;
    Pools->ErrorsWrite(Line, 1210, std::string(GetTypeName()), FormattingError(*Pools, text));
    return nullptr;
}

// The messages are made here, out of the frames of the parser's recursion:
// only what a group's parse needs stays on the stack for every level.
std::unique_ptr<Node> Node::Fail(int32_t code, std::string_view text, std::string_view prefix,
                                 std::string_view suffix)
{
    ParseError = true;
    std::string detail(prefix);
    detail.append(text).append(suffix);
    Pools->ErrorsWrite(Line, code, std::string(GetTypeName()), detail);
    return nullptr;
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
    lexer->SkipWhiteSpace(text, position, true);
    const int32_t start = position;
    ProcessCodeBasic::TokenAndKind read = lexer->GetUni(text, position);
    Depth = 1;
    switch (read.second) {
    case NodeType::None:
        return nullptr;
    case NodeType::Parentheses:
        read.first.reset();  // the group's own copy goes before the parse descends
        return ProcessCall(text, start, position, false, nullptr);
    case NodeType::Function:
        return ProcessCall(text, start + static_cast<int32_t>(read.first->size()), position, true,
                           MakeFunction(*read.first));
    default:
        return ProcessLeaf(text, position, read);
    }
}

std::unique_ptr<Node> Node::ProcessLeaf(std::string_view text, int32_t position,
                                        const ProcessCodeBasic::TokenAndKind& read)
{
    const std::string& token = *read.first;
    switch (read.second) {
    case NodeType::Number:
        return std::make_unique<Number>(token, Line, Pools);
    case NodeType::Variable:
        if (Number::NamedConstant(token)) return std::make_unique<Number>(token, Line, Pools);
        return MakeVariableAlias(token, Line, Pools, std::nullopt);
    case NodeType::VariableImplicit:
        return MakeVariableAlias(token, Line, Pools, std::nullopt);
    case NodeType::ArrayIndex: {
        const auto indexText = Pools->get_ProcessTextServices()->GetArrayIndex(text, position);
        const auto index = indexText ? Plinthos::Numbers::ParseInt32(*indexText) : std::nullopt;
        if (!index)
            return Fail(1230, indexText.value_or(std::string()), "Wrong format index of Array " + token + ": ");
        return MakeVariableAlias(token, Line, Pools, index);
    }
    default:
        return FormattingFailure(text, true);
    }
}

std::unique_ptr<Node> Node::MakeFunction(const std::string& name)
{
    return FunctionTable::Create(UpperAscii(name), Pools);
}

std::unique_ptr<Node> Node::ProcessCall(std::string_view text, int32_t open, int32_t position, bool call,
                                        std::unique_ptr<Node> function)
{
    // The group runs from the "(" at `open` to the ")" before `position`; the
    // text inside goes without the blanks before that ")".
    const int32_t close = position - 1;
    if (!(open < close && text[static_cast<size_t>(open)] == '(' && text[static_cast<size_t>(close)] == ')'))
        return FormattingFailure(text, true);
    int32_t last = close - 1;
    while (last > open && IsSpaceOrTab(text[static_cast<size_t>(last)])) --last;
    const std::string_view inner = text.substr(static_cast<size_t>(open + 1), static_cast<size_t>(last - open));
    std::unique_ptr<Node> node;
    if (!call) {
        node = std::make_unique<Parenthesis>(Pools);
        node->ProcessGroup(inner, Line);
    } else {
        if (IsSpaceOrTabOnly(inner)) return Fail(1210, text, "A function must have a decimal parameters (", ")");
        if (!function) return Fail(1220, text, "Unknown function (", ")");
        node = std::move(function);
        if (dynamic_cast<NodeList*>(node.get()) != nullptr) {
            // A list function reads its argument list from a text of its own.
            node->Process(std::string(inner), Line);
        } else {
            node->ProcessGroup(inner, Line);
        }
    }
    if (node->Depth > MaximumDepth) return TooDeep(text);
    Depth = node->Depth;
    return node;
}

}  // namespace Dovrakel::Math::Nodes
