// Variable: the checks on declared names, made before any variable is built,
// and the test whether a statement begins with a declared name.

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/Blanks.h"
#include "language/ClassList.h"
#include "language/Enumerators.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Variable.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math::Nodes {

namespace {

// Identifiers read from the evaluation contexts.
constexpr std::array<std::string_view, 11> InternalIdentifiers{
    "X", "XL", "XPEAK", "IPEAK", "DREF", "FWHM", "HKL", "XMIN", "XMAX", "YMIN", "YMAX"};
// Words of the declaration syntax and the logical constants.
constexpr std::array<std::string_view, 4> ReservedWords{"MIN", "MAX", "TRUE", "FALSE"};
// The named constants of the expression parser.
constexpr std::array<std::string_view, 6> InternalConstants{"E", "PI", "NAN", "HPLANCK", "CLIGHT", "NAVOG"};

// The comparison is exact and the stored words are in capitals, so a caller must upper-case its
// word first: "Pi" would not match "PI".
template <size_t N>
bool IsOneOf(const std::array<std::string_view, N>& words, const std::string& word)
{
    for (const std::string_view w : words)
        if (w == word) return true;
    return false;
}

}  // namespace

// Takes the identifier at the start of the text and asks the pools whether it is declared. Blank
// text, no lexer, no leading identifier and no key snapshot all answer false.
bool Variable::IsWordVariable(const std::string& word, IPoolNode& pools)
{
    if (Plinthos::IsBlank(word)) return false;
    const auto* lexer = pools.get_ProcessTextServices();
    if (lexer == nullptr) return false;
    const int32_t last = lexer->IndexIdentifier(word, 0, true, true);
    if (last < 0) return false;
    // last is the index of the identifier's final character, so the length is one more: 2 takes
    // three characters.
    const std::string identifier = word.substr(0, static_cast<size_t>(last) + 1);

    const KeySnapshot keys = pools.get_VariableKeys();
    if (!keys) return false;
    // The first keys of the snapshot, as many as the table holds.
    const size_t count = std::min(keys->size(), static_cast<size_t>(std::max(pools.VariablesCount(), 0)));
    // The count is bounded on both sides: a negative table count becomes 0 before the cast, where
    // it would otherwise wrap to a huge size. Five keys and a table count of 3 give 3.
    return pools.VariablesIsDeclared(identifier, count);
}

// A rejection is written and the loop goes on, so one call covers all records. The result is the
// number of records, not of errors.
int32_t Variable::VerifyInternalIdentfiers(const std::vector<VariableFields>& records, IPoolNode& pools)
{
    for (const VariableFields& record : records) {
        const std::string upper = VariableText::Upper(record.Identifier);
        const std::string& name = record.Identifier;
        auto reject = [&](const std::string& detail) { pools.ErrorsWrite(record.Line, 1241, "Variable", detail); };

        if (IsOneOf(InternalIdentifiers, upper)) {
            reject("Variable identifier can not be the same of the internal identifier \"" + name + "\"");
        } else if (IsOneOf(ReservedWords, upper)) {
            reject("Variable identifier can not be the same of the reserved word \"" + name + "\"");
        } else if (IsOneOf(InternalConstants, upper)) {
            reject("Variable identifier can not be the same of the internal constants \"" + name + "\"");
        } else {
            // There is no break, so each matching entry writes its own error.
            for (const std::string_view enumerator : Dovrakel::Enumerators::EnumeratorPropertyNames)
                if (VariableText::Upper(enumerator) == upper)
                    reject("Variable identifier can't be same of a internal enumerator \"" + name + "\"");
        }
        // This stands outside the chain above, so a name rejected there can get a second error.
        // The lookup takes the identifier as written, not upper-cased.
        if (const auto* info = Basic::ClassList::GetClassInfo(record.Identifier))
            reject("Variable identifier can't be same of the first word from Dovrakel dictionary \"" +
                   info->ObjectClass() + "\"");
    }
    return static_cast<int32_t>(records.size());
}

}  // namespace Dovrakel::Math::Nodes
