/*
 * Holds one statement form and prints it for messages by appending each parameter to the word and
 * trimming the result.
 */
#include "language/DeclarationInfo.h"

#include <charconv>
#include <stdexcept>

namespace Dovrakel::Basic {

namespace {

// Integer text with std::to_chars (the project's number formatter is not
// needed for plain integers).
void AppendInteger(std::string& text, int value) {
  // The int8_t repeat counts need at most four characters ("-128"); to_chars writes no terminator,
  // hence the append up to result.ptr.
  char buffer[8];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

std::string TrimBlanks(const std::string& text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(blanks);
  // Without this test, an all-blank text would make substr throw for a start beyond the end.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

DeclarationInfo::DeclarationInfo(std::string word, std::int8_t minRepeat, std::int8_t maxRepeat,
                                 ParameterList parameters)
    : word_(std::move(word)),
      parameters_(std::move(parameters)),
      minRepeat_(minRepeat),
      maxRepeat_(maxRepeat) {
  if (Plinthos::IsBlank(word_)) throw std::invalid_argument("Word cannot be null or whitespace.");
}

std::string DeclarationInfo::ToString() const {
  std::string text = word_;
  for (const auto& parameter : parameters_) {
    text += " (";
    text += Enumerators::GetName(parameter.second);
    text += ')';
    text += parameter.first;
    if (minRepeat_ > 0 && parameter == parameters_.back()) {
      text += '[';
      AppendInteger(text, minRepeat_);
      text += "..";
      // A minimum of 1 gives "[1..n]" with maximum -1 and "[1..3]" with maximum 3.
      if (maxRepeat_ == -1)
        text += 'n';
      else
        AppendInteger(text, maxRepeat_);
      text += ']';
    }
  }
  return TrimBlanks(text);
}

}  // namespace Dovrakel::Basic
