// The first stage of a script run: the script text becomes the hidden-
// variable form that the writer later rewrites, its line-end list, and the
// declarations, hidden variables and object records that the builder reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/PoolDovrakelToken.h"

namespace Dovrakel {

class IPools;

class Reader {
 public:
  // The run state must outlive the reader; its script text services do the scanning.
  explicit Reader(IPools& pools);

  // Reads a script text; errors go to the run state. A cancelled run reads
  // nothing; a blank text records error 310 and keeps the earlier tokens.
  void Read(const std::string& text);

  IPools& Pools;
  PoolDovrakelToken Tokens;           // the tokens of the last read
  std::vector<std::int32_t> Lines;    // line-end list of the transformed text
  std::optional<std::string> Text;    // the transformed text; nullopt after a reset
  std::int16_t TerminalLevel = 1;
};

}  // namespace Dovrakel
