/*
 * Tests whether a word starts with a declared variable by cutting out its leading identifier and
 * comparing it with the names behind the variable keys; missing run state, blank text, no
 * identifier or no keys give false.
 */
#include "language/objects/PendingVariableWord.h"

#include "language/IPools.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

bool PendingIsWordVariable(const std::string& word, IPools* pools)
{
    if (pools == nullptr || IsBlank(word)) return false;
    const std::int32_t last = pools->get_ProcessTextServices()->IndexIdentifier(word, 0, true, true);
    if (last < 0) return false;
    const std::string identifier = word.substr(0, static_cast<std::size_t>(last) + 1);
    const Math::Nodes::KeySnapshot keys = pools->get_VariableKeys();
    if (!keys) return false;
    const std::int32_t count = pools->VariablesCount();
    // Both limits apply, so the index stays inside the key snapshot.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(keys->size()); ++i) {
        const std::optional<std::string> name = pools->VariablesIdentifier((*keys)[static_cast<std::size_t>(i)]);
        if (name && *name == identifier) return true;
    }
    return false;
}

}  // namespace Dovrakel::Objects
