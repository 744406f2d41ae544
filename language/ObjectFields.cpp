/*
 * Compares two script records depth first: word, then tokens, then child records, stopping at the
 * first difference.
 */
#include "language/ObjectFields.h"

#include <algorithm>

namespace Dovrakel {
namespace {

std::string UpperAscii(std::string text)
{
    // Only a to z change, so bytes of multi-byte characters stay as they are and must match
    // exactly.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

}  // namespace

bool ObjectFields::Equals(const ObjectFields& a, const ObjectFields& b)
{
    if (a.Word.has_value() != b.Word.has_value()) return false;
    if (a.Word && UpperAscii(*a.Word) != UpperAscii(*b.Word)) return false;
    return EqualsParameters(a.Tokens, b.Tokens) && EqualsChildren(a.Children, b.Children);
}

bool ObjectFields::EqualsParameters(const std::optional<std::vector<ObjectToken>>& a,
                                    const std::optional<std::vector<ObjectToken>>& b)
{
    // An absent list equals only another absent list, not an empty one.
    if (!a || !b) return a.has_value() == b.has_value();
    return *a == *b;  // same count, then kind and exact text position by position
}

bool ObjectFields::EqualsChildren(const std::optional<std::vector<ObjectFields>>& a,
                                  const std::optional<std::vector<ObjectFields>>& b)
{
    if (!a || !b) return a.has_value() == b.has_value();
    // With both ends given, lists of different length are unequal instead of being read past the
    // end.
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const ObjectFields& x, const ObjectFields& y) { return Equals(x, y); });
}

}  // namespace Dovrakel
