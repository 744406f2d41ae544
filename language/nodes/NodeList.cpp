/*
 * Splits the text of a multi-argument function into operands and keeps one parsed Node for each.
 * Process fills Arguments, sets the height of the tree and lastly calls verifyCondictionsProcess,
 * where a derived function checks its argument count. The other walks visit the arguments in order
 * and combine their answers, with pre-calculation storing the result in Value. The arithmetic
 * comes from a derived class's GetValue.
 */
#include "language/nodes/NodeList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/Blanks.h"
#include "language/SharedPatterns.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {

}  // namespace

NodeList::NodeList(IPoolNode* pools) : Node(pools) {}

std::string_view NodeList::GetTypeName() const { return "NodeList"; }

// Generates one override per context flag: true as soon as one argument depends on that context,
// false for an empty list.
#define DOVRAKEL_NODELIST_FLAG(name)                      \
    bool NodeList::name() const                           \
    {                                                     \
        for (const auto& argument : Arguments)            \
            if (argument && argument->name()) return true; \
        return false;                                     \
    }
DOVRAKEL_NODELIST_FLAG(get_IsExpDependent)
DOVRAKEL_NODELIST_FLAG(get_IsXPeakDependent)
DOVRAKEL_NODELIST_FLAG(get_IsDReflectionDependent)
DOVRAKEL_NODELIST_FLAG(get_IsIPeakDependent)
DOVRAKEL_NODELIST_FLAG(get_IsXDependent)
DOVRAKEL_NODELIST_FLAG(get_IsHKLDependent)
DOVRAKEL_NODELIST_FLAG(get_IsFwhmDependent)
#undef DOVRAKEL_NODELIST_FLAG

void NodeList::Process(const std::optional<std::string>& text, int32_t line)
{
    if (IsRunCancelled()) return;
    Line = line;
    // Absent text is parsed like empty text: the loop does not run, the list is emptied and the
    // count check still takes place.
    const std::string whole = text.value_or(std::string());
    const auto& pattern = RegExBase::OperandPattern();
    size_t n = 0;
    // A view into whole, which must therefore stay alive and unchanged while the loop runs.
    std::string_view rest = whole;
    while (!Plinthos::IsSpaceOrTabOnly(rest)) {
        const auto match = pattern.Match(rest);
        // Only an operand at the very start counts (the pattern is multiline,
        // so ^ would also match after a line break further on).
        const bool operand = match.Success() && match.Index() == 0 && !match.Group("Quotes").Success &&
                             !match.Group("Bracket").Success;
        if (!operand) {
            const std::string name(GetTypeName());
            Pools->ErrorsWrite(Line, 1210, name, "Syntax Error in " + name + " function: \"" + whole + "\"");
            // Stops before the surplus is trimmed and the count is checked, so a syntax error is
            // not followed by a count error. Arguments read so far stay in the list.
            return;
        }
        const auto& term = match.Group("Coefficients");
        ++n;
        // Nodes from an earlier parse are reused by position, which lets an argument whose text
        // has not changed skip its own parse.
        if (Arguments.size() < n) Arguments.push_back(std::make_unique<Node>(Pools));
        Arguments[n - 1]->Process(term.Value, Line);
        // Index counts from the start of rest, so whatever precedes the operand is dropped along
        // with it.
        rest.remove_prefix(term.Index + term.Length);
    }
    // Drops arguments left from a longer earlier text: after three operands, a new text with two
    // removes the third.
    if (Arguments.size() > n) Arguments.resize(n);
    // One more than the tallest argument: heights 2 and 4 give 5, and an empty list gives 1.
    Depth = 1;
    for (const auto& argument : Arguments) Depth = std::max(Depth, argument->Depth + 1);
    verifyCondictionsProcess();
}

void NodeList::PreCalculeNode()
{
    // With no arguments there is nothing to refresh, and Value keeps what it held.
    if (Arguments.empty()) return;
    for (const auto& argument : Arguments)
        if (argument) argument->PreCalculeNode();
    // Cleared first so that the GetValue call computes anew instead of answering from the old
    // cache.
    Value = std::numeric_limits<double>::quiet_NaN();
    if (!get_IsInternalDependent()) Value = GetValue(nullptr, nullptr, nullptr);
}

void NodeList::ClearDependence()
{
    if (IsRunCancelled()) return;
    VariablesDependet.reset();
    for (const auto& argument : Arguments)
        if (argument) argument->ClearDependence();
}

void NodeList::ProcessDependence()
{
    // A new list object is built, so a holder of the previous one does not see it change. Repeated
    // variables stay repeated, in argument order.
    auto list = std::make_shared<VariableList>();
    VariablesDependet = list;
    for (const auto& argument : Arguments) {
        if (!argument) continue;
        argument->ProcessDependence();
        if (argument->VariablesDependet)
            list->insert(list->end(), argument->VariablesDependet->begin(), argument->VariablesDependet->end());
    }
}

void NodeList::GetNodeWithESD(NodeQueue& queue)
{
    for (const auto& argument : Arguments)
        if (argument) argument->GetNodeWithESD(queue);
}

void NodeList::CleanESD()
{
    for (const auto& argument : Arguments)
        if (argument) argument->CleanESD();
    ESD = std::numeric_limits<double>::quiet_NaN();
}

void NodeList::VerifyVariableAlias()
{
    for (const auto& argument : Arguments)
        if (argument) argument->VerifyVariableAlias();
}

// By default any number of arguments is accepted; a derived function overrides this to demand its
// own count.
void NodeList::verifyCondictionsProcess() {}

void NodeList::RequireArgumentCount(size_t count, int32_t code)
{
    // A mismatch is only recorded and the arguments stay as they are, so evaluation must check the
    // count for itself.
    if (Arguments.size() == count) return;
    const std::string name(GetTypeName());
    // Room for the 20 digits of the largest 64-bit count. to_chars writes no terminator, so the
    // text is built from the range up to end.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    Pools->ErrorsWrite(Line, code, name,
                       "Function " + name + " must have " + std::string(digits, end) + " decimal parameters");
}

std::vector<Node*> NodeList::ArgumentNodes() const
{
    std::vector<Node*> nodes;
    nodes.reserve(Arguments.size());
    // Null arguments keep their place, so positions match the argument list. The pointers are
    // borrowed and hold only while Arguments is unchanged.
    for (const auto& argument : Arguments) nodes.push_back(argument.get());
    return nodes;
}

}  // namespace Dovrakel::Math::Nodes
