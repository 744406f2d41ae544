// The record of one variable declaration as read from the script: an
// explicit statement `name = value [min v] [max v]` or a hidden variable
// `$n{value±esd}` made from an inline refinable number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dovrakel {

class IPools;

// A value type, copied on assignment.
struct VariableFields {
  IPools* Pools = nullptr;                    // the run state of the read (not owned)
  std::string Identifier;                     // the declared name, or "$" and the digits
  std::string Value;                          // the number text of a one-number value, else empty
  std::optional<std::string> Attribution;     // the expression text, else empty; nullopt when hidden
  std::string ESD;                            // the uncertainty text, else empty
  std::optional<std::vector<std::string>> Restrictions;      // "min"/"max" in order; nullopt when hidden
  std::optional<std::vector<std::string>> RestrictionValues;  // their value texts, same order
  std::int32_t Line = 0;                      // line of the statement
  std::int32_t Offset = 0;                    // byte offset of the identifier (of the "$"); -1 when none
  std::int32_t Length = 0;                    // byte length of the statement
  bool IsESD = false;                         // the uncertainty text is not blank
  bool Refine = false;                        // the value was marked refinable with "@"

  VariableFields() = default;

  // A copy of `record` whose Value is `value`; the restraint lists are copied
  // when the record has at least one restraint, else both are nullopt.
  VariableFields(const VariableFields& record, std::string value);

  // The declaration text: "@" and Value for a hidden variable; else
  // Identifier, " = ", Value (Attribution when Value is blank) and each
  // restraint as " keyword value". An empty identifier throws std::logic_error.
  std::string ToString() const;

  // Field-by-field equality (texts and lists by content, the run state by
  // identity): what lets a variable skip an unchanged declaration.
  bool operator==(const VariableFields& other) const = default;
};

// Compares two declarations by what they declare: identifier, value,
// expression text, refine flag and restraint texts (ordinal). Line, Offset,
// Length, ESD, IsESD and Pools are ignored. A missing expression or
// restraint list counts as an empty one. The hash agrees with Equals.
struct VariableFieldsComparer {
  bool Equals(const VariableFields& a, const VariableFields& b) const;
  std::size_t GetHashCode(const VariableFields& record) const;

  bool operator()(const VariableFields& a, const VariableFields& b) const { return Equals(a, b); }
  std::size_t operator()(const VariableFields& record) const { return GetHashCode(record); }
};

// A declaration record as a variable keeps the one it last processed: the
// same fields in a quarter of the room, the texts packed in one string (a
// short declaration fits in the string's own bytes), so that a script of a
// million declarations does not hold each one twice over. It reads as an
// optional record: tested, dereferenced (a copy), assigned a record, and
// converted to std::optional<VariableFields>.
class KeptVariableFields {
 public:
  KeptVariableFields() = default;
  KeptVariableFields& operator=(const VariableFields& record);

  explicit operator bool() const { return kept_; }
  bool has_value() const { return kept_; }
  // The record kept; throws std::bad_optional_access when there is none.
  VariableFields operator*() const;
  // A field of the record kept: kept->Offset.
  struct Field {
    VariableFields record;
    const VariableFields* operator->() const { return &record; }
  };
  Field operator->() const { return Field{**this}; }
  operator std::optional<VariableFields>() const;

 private:
  IPools* pools_ = nullptr;
  std::string texts_;  // every text, each after its byte length
  std::int32_t line_ = 0;
  std::int32_t offset_ = 0;
  std::int32_t length_ = 0;
  std::uint8_t flags_ = 0;  // which of the optional fields are present, IsESD, Refine
  bool kept_ = false;
};

}  // namespace Dovrakel
