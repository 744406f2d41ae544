#include "language/VariableFields.h"

#include <functional>
#include <stdexcept>

namespace Dovrakel {
namespace {

bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

const std::string& OrEmpty(const std::optional<std::string>& text) {
  static const std::string empty;
  return text ? *text : empty;
}

const std::vector<std::string>& OrEmpty(const std::optional<std::vector<std::string>>& list) {
  static const std::vector<std::string> empty;
  return list ? *list : empty;
}

void Combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

VariableFields::VariableFields(const VariableFields& record, std::string value) : VariableFields(record) {
  Value = std::move(value);
  if (OrEmpty(record.Restrictions).empty()) {
    Restrictions.reset();
    RestrictionValues.reset();
  }
}

std::string VariableFields::ToString() const {
  if (Identifier.empty()) throw std::logic_error("VariableFields::ToString: the identifier is empty");
  if (Identifier.front() == '$') return "@" + Value;
  std::string text = Identifier + " = " + (IsBlankText(Value) ? OrEmpty(Attribution) : Value);
  const auto& keywords = OrEmpty(Restrictions);
  const auto& values = OrEmpty(RestrictionValues);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    text += ' ';
    text += keywords[i];
    text += ' ';
    if (i < values.size()) text += values[i];
  }
  return text;
}

bool VariableFieldsComparer::Equals(const VariableFields& a, const VariableFields& b) const {
  return a.Identifier == b.Identifier && a.Value == b.Value && OrEmpty(a.Attribution) == OrEmpty(b.Attribution) &&
         a.Refine == b.Refine && OrEmpty(a.Restrictions) == OrEmpty(b.Restrictions) &&
         OrEmpty(a.RestrictionValues) == OrEmpty(b.RestrictionValues);
}

std::size_t VariableFieldsComparer::GetHashCode(const VariableFields& record) const {
  const std::hash<std::string> text;
  std::size_t seed = text(record.Identifier);
  Combine(seed, text(record.Value));
  Combine(seed, text(OrEmpty(record.Attribution)));
  Combine(seed, record.Refine ? 1 : 0);
  for (const auto& keyword : OrEmpty(record.Restrictions)) Combine(seed, text(keyword));
  Combine(seed, 0x5f);  // separates the two lists
  for (const auto& value : OrEmpty(record.RestrictionValues)) Combine(seed, text(value));
  return seed;
}

}  // namespace Dovrakel
