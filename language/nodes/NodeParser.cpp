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
// into their Child, so an error names the node whose text it is in.

#include <cmath>
#include <limits>
#include <string>

#include "foundation/NumberParse.h"
#include "language/nodes/FunctionTable.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Node.h"
#include "language/nodes/Number.h"
#include "language/nodes/Operators.h"
#include "language/nodes/Parenthesis.h"
#include "language/nodes/PendingVariableAlias.h"

namespace Dovrakel::Math::Nodes {

namespace {

using ProcessCodeBasic::NodeType;

bool Inside(const std::string& text, int32_t position)
{
    return position >= 0 && static_cast<size_t>(position) < text.size();
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "Expression formatting error: " + text, and the bracket diagnosis of the
// text on a second line when it has one.
std::string FormattingError(const IPoolNode& pools, const std::string& text)
{
    std::string detail = "Expression formatting error: " + text;
    const auto brackets = pools.get_ProcessTextServices()->VerifyOpenCloseBrackets(text);
    if (brackets && !IsBlank(*brackets)) detail += "\r\n" + *brackets;
    return detail;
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
    // A new text starts a new parse: an operand error of an earlier one (whose
    // run has since cleared its errors) must not cut this one short.
    ParseError = false;
    int32_t position = 0;
    Child = ProcessBin1(Text.value_or(std::string()), position);
    if (IsRunCancelled()) return;
    if (Text && Inside(*Text, position))
        Pools->ErrorsWrite(Line, 1210, std::string(GetTypeName()), FormattingError(*Pools, *Text));
}

std::unique_ptr<Node> Node::ProcessBin1(const std::string& text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessBin2(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    NodeType op = lexer->GetBin1(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Sum || op == NodeType::Subtraction) {
        auto node = op == NodeType::Sum ? MakeOperator<Sum>(*this) : MakeOperator<Subtract>(*this);
        node->Left = std::move(left);
        node->Right = ProcessBin2(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        op = lexer->GetBin1(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<Node> Node::ProcessBin2(const std::string& text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessBin3(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    NodeType op = lexer->GetBin2(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Multiplication || op == NodeType::Division) {
        auto node = op == NodeType::Multiplication ? MakeOperator<Multiply>(*this) : MakeOperator<Divide>(*this);
        node->Left = std::move(left);
        node->Right = ProcessBin3(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        op = lexer->GetBin2(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<Node> Node::ProcessBin3(const std::string& text, int32_t& position)
{
    if (IsRunCancelled()) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    std::unique_ptr<Node> left = ProcessUni(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    if (!left) return nullptr;
    if (ParseError || !Inside(text, position)) return left;
    NodeType op = lexer->GetBin3(text, position);
    lexer->SkipWhiteSpace(text, position, true);
    while (op == NodeType::Power) {
        auto node = MakeOperator<Power>(*this);
        node->Left = std::move(left);
        node->Right = ProcessUni(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        if (!node->Right) return nullptr;
        op = lexer->GetBin3(text, position);
        lexer->SkipWhiteSpace(text, position, true);
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<Node> Node::ProcessUni(const std::string& text, int32_t& position)
{
    if (IsRunCancelled() || !Inside(text, position)) return nullptr;
    const auto* lexer = Pools->get_ProcessTextServices();
    const std::string name(GetTypeName());
    const auto fail = [&](int32_t code, const std::string& detail) -> std::unique_ptr<Node> {
        ParseError = true;
        Pools->ErrorsWrite(Line, code, name, detail);
        return nullptr;
    };
    const auto general = [&] { return fail(1210, FormattingError(*Pools, text)); };

    lexer->SkipWhiteSpace(text, position, true);
    const auto [token, kind] = lexer->GetUni(text, position);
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
    case NodeType::Parentheses: {
        const auto inner = lexer->GetParenthesesValue(text, position);
        if (!inner) return general();
        auto group = std::make_unique<Parenthesis>(Pools);
        group->Process(inner, Line);
        return group;
    }
    case NodeType::Function: {
        const auto arguments = lexer->GetParenthesesValue(text, position);
        if (!arguments) return general();
        if (IsBlank(*arguments)) return fail(1210, "A function must have a decimal parameters (" + text + ")");
        auto function = FunctionTable::Create(UpperAscii(*token), Pools);
        if (!function) return fail(1220, "Unknown function (" + text + ")");
        // A one-argument function parses its text as one expression (the
        // plain node's Process); a list function reads its argument list.
        function->Process(arguments, Line);
        return function;
    }
    default:
        return general();
    }
}

}  // namespace Dovrakel::Math::Nodes
