// The record of one script line with its indented block: the line's first
// word, its tokens with their kinds, the records of the block below it and
// where the word stands in the script text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "language/NodeType.h"

namespace Dovrakel {

class IPools;

// One token after the first word: its text and its kind.
using ObjectToken = std::pair<std::string, ProcessCodeBasic::NodeType>;

// A value record, copied by value. `Word`, `Tokens` and `Children` are
// nullopt for a record made without a script line; a record read from the
// script has lists, possibly empty.
struct ObjectFields {
    IPools* Pools = nullptr;                            // the run the record belongs to (not owned)
    std::optional<std::string> Word;                    // the first word as written
    std::optional<std::vector<ObjectToken>> Tokens;     // the tokens after the word, in line order
    std::optional<std::vector<ObjectFields>> Children;  // the lines of the indented block, in text order
    std::int32_t Offset = 0;                            // byte offset of the word in the script text
    std::int32_t Line = 0;                              // line of the word; 0 without a script line

    // Change detection between two builds: words compared after ASCII
    // upper-casing, tokens by kind and exact text, children recursively.
    // Offset, Line and Pools are not compared: a block that only moved is
    // unchanged.
    static bool Equals(const ObjectFields& a, const ObjectFields& b);
    static bool EqualsParameters(const std::optional<std::vector<ObjectToken>>& a,
                                 const std::optional<std::vector<ObjectToken>>& b);
    static bool EqualsChildren(const std::optional<std::vector<ObjectFields>>& a,
                               const std::optional<std::vector<ObjectFields>>& b);
};

}  // namespace Dovrakel
