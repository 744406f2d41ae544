// The script text services: the hidden-variable rewrite of inline refinable
// numbers, the readers of variable declarations, hidden variables and object
// records, and the numbering of generated identifiers.
//
// Texts are UTF-8 and every position is a byte offset. Line numbers of the
// records come from the run state's line-end list (the reader stores the list
// of the text it reads); without one, from the text itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "language/NodeType.h"
#include "language/ObjectFields.h"
#include "language/ProcessTextServices.h"
#include "language/VariableFields.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects {

using ProcessCodeBasic::NodeType;

// The indentation seen while a block is read: whether an indented line has
// been seen, and whether its indentation was tabs only.
struct IndentationKind {
    bool IsSet = false;
    bool IsTab = false;
};

// IndexParameter result: (token text, position of its last byte, kind).
using ParameterToken = std::tuple<std::string, std::int32_t, NodeType>;

// Every operation has a body that throws std::logic_error naming it (a member
// that an implementation does not provide is a programming fault), so that a
// stand-in holding no text services can be built; DovrakelTextServices
// implements them all.
class IDovrakelTextServices {
public:
    virtual ~IDovrakelTextServices() = default;

    // Every inline refinable number "@5.43{±0.02}" that is not itself the whole
    // value of a declaration becomes "$n{5.43±0.02}", n = 1, 2, ... in text order.
    virtual std::string TransformVariableImplicit(const std::string& text) const;
    // Every declaration, in the order of their "=" signs.
    virtual std::vector<VariableFields> ReadVariableExplicit(const std::string& text, IPools* pools) const;
    // Every hidden variable, in text order.
    virtual std::vector<VariableFields> ReadVariableImplicit(const std::string& text, IPools* pools) const;
    // The offset of every "$" outside comments and strings, in text order.
    virtual std::vector<std::int32_t> GetVarImplicitOffsets(const std::string& text) const;
    // The top-level records in text order, each with its block. Records error
    // 1112 for mixed indentation and 1110 for a line that starts with "=",
    // and reads on.
    virtual std::vector<ObjectFields> GetObjects(const std::string& text, IPools* pools) const;

    // The position holds a quotation mark, or has an odd number of unescaped
    // quotation marks before it and after it on its line.
    virtual bool IsInString(const std::string& text, std::int32_t position) const;
    // Offset of the k-th (from 1) occurrence of the character; -1 when fewer.
    virtual std::int32_t FindChar(const std::string& text, char character, std::int32_t k) const;
    // From a non-blank position, forward to the last byte before the next
    // blank, stop character or line end. A backward call throws std::invalid_argument.
    virtual void GoBeforeNextWhiteSpace(const std::string& text, std::int32_t& position, bool forward,
                                        char stopCharacter) const;
    // Over a run of blanks (to one past it); answers its width (space 1, tab 4)
    // and updates the kind. A non-blank position answers 0, kind untouched.
    virtual std::int32_t SkipCountIdentation(const std::string& text, std::int32_t& position, bool forward,
                                             IndentationKind& kind) const;
    // (nullopt, None) on a blank or a line end, else IndexParameter's token.
    virtual ProcessCodeBasic::TokenAndKind ProcessParameter(const std::string& text, std::int32_t& position) const;
    // The token of an object line at the position; the position moves past it.
    virtual ParameterToken IndexParameter(const std::string& text, std::int32_t& position) const;

    // Numbering of generated names: Phase -> Phase_0 -> Phase_1 ... Phase_10.
    virtual std::string AddIndexToIdentifier(const std::string& identifier) const;
    virtual std::string GetIdentifierBase(const std::string& identifier) const;
    virtual std::int32_t GetIndexFromIdentifier(const std::string& identifier) const;
};

}  // namespace Dovrakel::Objects
