// The tokens of one read of a script: the object records and the explicit
// and hidden variable records, handed from the reader to the builder.
#pragma once

#include <vector>

#include "language/ObjectFields.h"
#include "language/VariableFields.h"

namespace Dovrakel {

struct PoolDovrakelToken {
  std::vector<ObjectFields> Objects;              // one per top-level line with its block, in text order
  std::vector<VariableFields> VariablesExplicit;  // one per declaration statement, in text order
  std::vector<VariableFields> VariablesImplicit;  // one per hidden variable, in text order

  // Empties the three lists.
  void Clear();
};

}  // namespace Dovrakel
