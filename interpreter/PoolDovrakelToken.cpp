/*
 * Drops the token records in place, leaving the holder ready for refilling.
 */
#include "interpreter/PoolDovrakelToken.h"

namespace Dovrakel {

void PoolDovrakelToken::Clear() {
  Objects.clear();
  VariablesExplicit.clear();
  VariablesImplicit.clear();
}

}  // namespace Dovrakel
