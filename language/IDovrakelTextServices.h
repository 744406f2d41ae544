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

class IDovrakelTextServices {
 public:
  virtual ~IDovrakelTextServices() = default;

  // Every inline refinable number "@5.43{±0.02}" that is not itself the whole
  // value of a declaration becomes "$n{5.43±0.02}", n = 1, 2, ... in text order.
  virtual std::string TransformVariableImplicit(const std::string& text) const = 0;
  // Every declaration, in the order of their "=" signs.
  virtual std::vector<VariableFields> ReadVariableExplicit(const std::string& text, IPools* pools) const = 0;
  // Every hidden variable, in text order.
  virtual std::vector<VariableFields> ReadVariableImplicit(const std::string& text, IPools* pools) const = 0;
  // The offset of every "$" outside comments and strings, in text order.
  virtual std::vector<std::int32_t> GetVarImplicitOffsets(const std::string& text) const = 0;
  // The top-level records in text order, each with its block. Records error
  // 1112 for mixed indentation and 1110 for a top-level line that starts
  // with "=", and reads on.
  virtual std::vector<ObjectFields> GetObjects(const std::string& text, IPools* pools) const = 0;

  // The position holds a quotation mark, or has an odd number of unescaped
  // quotation marks before it and after it on its line.
  virtual bool IsInString(const std::string& text, std::int32_t position) const = 0;
  // Offset of the k-th (from 1) occurrence of the character; -1 when fewer.
  virtual std::int32_t FindChar(const std::string& text, char character, std::int32_t k) const = 0;
  // From a non-blank position, forward to the last byte before the next
  // blank, stop character or line end. A backward call throws std::invalid_argument.
  virtual void GoBeforeNextWhiteSpace(const std::string& text, std::int32_t& position, bool forward,
                                      char stopCharacter) const = 0;
  // Over a run of blanks (to one past it); answers its width (space 1, tab 4)
  // and updates the kind. A non-blank position answers 0, kind untouched.
  virtual std::int32_t SkipCountIdentation(const std::string& text, std::int32_t& position, bool forward,
                                           IndentationKind& kind) const = 0;
  // (nullopt, None) on a blank or a line end, else IndexParameter's token.
  virtual ProcessCodeBasic::TokenAndKind ProcessParameter(const std::string& text, std::int32_t& position) const = 0;
  // The token of an object line at the position; the position moves past it.
  virtual ParameterToken IndexParameter(const std::string& text, std::int32_t& position) const = 0;

  // Numbering of generated names: Phase -> Phase_0 -> Phase_1 ... Phase_10.
  virtual std::string AddIndexToIdentifier(const std::string& identifier) const = 0;
  virtual std::string GetIdentifierBase(const std::string& identifier) const = 0;
  virtual std::int32_t GetIndexFromIdentifier(const std::string& identifier) const = 0;
};

}  // namespace Dovrakel::Objects
