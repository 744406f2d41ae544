// One statement form of a script word, as the syntax messages print it:
// the word, its typed parameters and how often the last one may repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Blanks.h"
#include "language/Enumerators.h"

namespace Dovrakel::Basic {

class DeclarationInfo {
 public:
  // (name, type) of each parameter after the word; the name may be empty, and
  // for an enumerator it is the bracketed list of accepted words.
  using ParameterList = std::vector<std::pair<std::string, Enumerators::ParameterType>>;

  // Throws std::invalid_argument "Word cannot be null or whitespace." for a
  // blank word. maxRepeat -1 means unbounded.
  DeclarationInfo(std::string word, std::int8_t minRepeat, std::int8_t maxRepeat,
                  ParameterList parameters);

  const std::string& Word() const { return word_; }
  const ParameterList& Parameters() const { return parameters_; }
  std::int8_t MinRepeat() const { return minRepeat_; }
  std::int8_t MaxRepeat() const { return maxRepeat_; }

  // The word and "(Type)name" of each parameter, joined by blanks; with
  // MinRepeat above 0 the last parameter is followed by "[min..max]", max
  // printed as n when unbounded.  A form without parameters is the word alone.
  std::string ToString() const;

 private:
  std::string word_;
  ParameterList parameters_;
  std::int8_t minRepeat_;
  std::int8_t maxRepeat_;
};

}  // namespace Dovrakel::Basic
