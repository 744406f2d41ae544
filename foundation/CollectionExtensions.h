// Small operations on plain sequences used for counting and comparing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <span>

namespace Plinthos::Collections::Extensions {

// Position of the first element equal to value (the element's own ==), -1 when none.
template <std::ranges::input_range Sequence, class Value>
int GetIndexOf(const Sequence& sequence, const Value& value)
{
    int index = 0;
    for (const auto& element : sequence) {
        if (element == value) return index;
        ++index;
    }
    return -1;
}

// The sequence's own size when it has one, otherwise the number of elements by enumerating.
template <std::ranges::input_range Sequence>
int Count(const Sequence& sequence)
{
    if constexpr (std::ranges::sized_range<const Sequence>) {
        return static_cast<int>(std::ranges::size(sequence));
    } else {
        int count = 0;
        for (auto it = std::ranges::begin(sequence); it != std::ranges::end(sequence); ++it) ++count;
        return count;
    }
}

// true for a null sequence and for one without elements.
template <std::ranges::input_range Sequence>
bool IsNullOrEmpty(const Sequence* sequence)
{
    return sequence == nullptr || std::ranges::begin(*sequence) == std::ranges::end(*sequence);
}
template <std::ranges::input_range Sequence>
bool IsNullOrEmpty(const Sequence& sequence)
{
    return IsNullOrEmpty(&sequence);
}

// Same length and the same value at every position; false when either is empty, so two empty
// lists are not equal.
inline bool IsEqual(std::span<const std::int32_t> a, std::span<const std::int32_t> b)
{
    if (a.empty() || b.empty() || a.size() != b.size()) return false;
    return std::equal(a.begin(), a.end(), b.begin());
}

// Same length and every element of a found somewhere in b (repetitions are not matched one to
// one, so [1, 1] and [1, 2] pass); false when either is empty.
inline bool IsAllEqual(std::span<const std::int32_t> a, std::span<const std::int32_t> b)
{
    if (a.empty() || b.empty() || a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](std::int32_t x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

// Calls action(element) for every element in order; returns the sequence for chaining.
template <std::ranges::input_range Sequence, class Action>
Sequence& Foreach(Sequence& sequence, Action&& action)
{
    for (auto&& element : sequence) action(element);
    return sequence;
}

}  // namespace Plinthos::Collections::Extensions
