/*
 * Turns declaration records into text, compares and hashes them, and packs them into one string
 * and back. An absent optional text or list is read as an empty one in all of these except the
 * packing, which keeps the two apart by flag bits. The assignment to KeptVariableFields writes
 * identifier, value and uncertainty first, then the optional parts its flags announce, and the
 * dereference reads them back in that same order. A change to either side therefore needs the same
 * change in the other.
 */
#include "language/VariableFields.h"

#include "foundation/Blanks.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace Dovrakel {
namespace {

// The result refers to the argument's own text or to one static empty string, so nothing is
// copied; it must not outlive the argument.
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

// Everything is copied first, so ESD and IsESD still describe the old value. The keywords alone
// decide about the lists: without one, the value texts go too.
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
  std::string text = Identifier + " = " + (Plinthos::IsBlank(Value) ? OrEmpty(Attribution) : Value);
  const auto& keywords = OrEmpty(Restrictions);
  const auto& values = OrEmpty(RestrictionValues);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    text += ' ';
    text += keywords[i];
    text += ' ';
    // A keyword without a matching value text still gets its blank, so the text then ends as in "x
    // = 1 min ".
    if (i < values.size()) text += values[i];
  }
  return text;
}

bool VariableFieldsComparer::Equals(const VariableFields& a, const VariableFields& b) const {
  return a.Identifier == b.Identifier && a.Value == b.Value && OrEmpty(a.Attribution) == OrEmpty(b.Attribution) &&
         a.Refine == b.Refine && OrEmpty(a.Restrictions) == OrEmpty(b.Restrictions) &&
         OrEmpty(a.RestrictionValues) == OrEmpty(b.RestrictionValues);
}

// Mixes in just the fields that Equals compares, missing ones as empty. Hashing a field that
// Equals ignores would give equal records different hashes.
std::size_t VariableFieldsComparer::GetHashCode(const VariableFields& record) const {
  const std::hash<std::string> text;
  std::size_t seed = text(record.Identifier);
  Combine(seed, text(record.Value));
  Combine(seed, text(OrEmpty(record.Attribution)));
  Combine(seed, record.Refine ? 1 : 0);
  for (const auto& keyword : OrEmpty(record.Restrictions)) Combine(seed, text(keyword));
  // Without it, the keyword "min" with the value "0" would hash like the two keywords "min" and
  // "0" with no value.
  Combine(seed, 0x5f);  // separates the two lists
  for (const auto& value : OrEmpty(record.RestrictionValues)) Combine(seed, text(value));
  return seed;
}

namespace {

// The first three bits keep nullopt distinct from a present but empty text or list, and tell the
// reader which parts follow in the packed string.
enum KeptFlag : std::uint8_t {
  HasAttribution = 1,
  HasRestrictions = 2,
  HasRestrictionValues = 4,
  KeptIsESD = 8,
  KeptRefine = 16,
};

// A length in 7-bit groups, low first, the last without the top bit.
void PutLength(std::string& out, std::size_t length) {
  // 300 becomes the two bytes 0xAC 0x02: the low seven bits 0x2C with the top bit set, then 300 >>
  // 7 = 2. Lengths below 128 take one byte.
  while (length >= 0x80) {
    out += static_cast<char>(0x80 | (length & 0x7f));
    length >>= 7;
  }
  out += static_cast<char>(length);
}

// Leaves `at` just past the length. There is no bounds check: `in` must hold a length written by
// PutLength at that position.
std::size_t GetLength(const std::string& in, std::size_t& at) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

void PutText(std::string& out, const std::string& text) {
  PutLength(out, text.size());
  out += text;
}

std::string GetText(const std::string& in, std::size_t& at) {
  const std::size_t length = GetLength(in, at);
  std::string text = in.substr(at, length);
  at += length;
  return text;
}

void PutList(std::string& out, const std::vector<std::string>& list) {
  PutLength(out, list.size());
  for (const auto& text : list) PutText(out, text);
}

std::vector<std::string> GetList(const std::string& in, std::size_t& at) {
  std::vector<std::string> list(GetLength(in, at));
  for (auto& text : list) text = GetText(in, at);
  return list;
}

}  // namespace

// The texts are packed into a local string before any member changes, so an allocation that throws
// leaves the record kept before intact.
KeptVariableFields& KeptVariableFields::operator=(const VariableFields& record) {
  std::string texts;
  PutText(texts, record.Identifier);
  PutText(texts, record.Value);
  PutText(texts, record.ESD);
  std::uint8_t flags = 0;
  if (record.Attribution) {
    flags |= HasAttribution;
    PutText(texts, *record.Attribution);
  }
  if (record.Restrictions) {
    flags |= HasRestrictions;
    PutList(texts, *record.Restrictions);
  }
  if (record.RestrictionValues) {
    flags |= HasRestrictionValues;
    PutList(texts, *record.RestrictionValues);
  }
  if (record.IsESD) flags |= KeptIsESD;
  if (record.Refine) flags |= KeptRefine;
  // Asks for the spare room left by appending to be given up before the move, which would
  // otherwise carry it into the member.
  texts.shrink_to_fit();
  pools_ = record.Pools;
  texts_ = std::move(texts);
  line_ = record.Line;
  offset_ = record.Offset;
  length_ = record.Length;
  flags_ = flags;
  kept_ = true;
  return *this;
}

VariableFields KeptVariableFields::operator*() const {
  if (!kept_) throw std::bad_optional_access();
  VariableFields record;
  // The one read position for all the texts: each read starts where the last ended, so skipping a
  // stored part would garble those after it.
  std::size_t at = 0;
  record.Pools = pools_;
  record.Identifier = GetText(texts_, at);
  record.Value = GetText(texts_, at);
  record.ESD = GetText(texts_, at);
  if (flags_ & HasAttribution) record.Attribution = GetText(texts_, at);
  if (flags_ & HasRestrictions) record.Restrictions = GetList(texts_, at);
  if (flags_ & HasRestrictionValues) record.RestrictionValues = GetList(texts_, at);
  record.Line = line_;
  record.Offset = offset_;
  record.Length = length_;
  record.IsESD = (flags_ & KeptIsESD) != 0;
  record.Refine = (flags_ & KeptRefine) != 0;
  return record;
}

// Having no record is an ordinary result here, unlike in the dereference, which throws.
KeptVariableFields::operator std::optional<VariableFields>() const {
  if (!kept_) return std::nullopt;
  return **this;
}

}  // namespace Dovrakel
