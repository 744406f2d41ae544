// A hash dictionary whose every member takes a reader-writer lock: any number of readers at
// once, a change alone. Enumeration goes through a copy or a visit under the read lock.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Plinthos::Collections {

// Enumeration order is that of the entry slots: insertion order while nothing is removed; a
// removal frees its slot and the next addition takes the most recently freed slot. The order
// is thus fixed by the sequence of changes alone, never by hash values, so callers that keep
// "the first entry in dictionary order" get the same answer on every machine.
//
// The lock is not re-entrant: no member calls another member while it holds the lock, and a
// Visit callback must not call back into the same dictionary.
template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class DictionarySlim {
public:
    using Pair = std::pair<TKey, TValue>;

    DictionarySlim() = default;
    DictionarySlim(const DictionarySlim&) = delete;
    DictionarySlim& operator=(const DictionarySlim&) = delete;

    // The value of a present key; std::out_of_range for a missing key.
    TValue Get(const TKey& key) const
    {
        std::shared_lock lock(mutex_);
        const auto it = slots_.find(key);
        if (it == slots_.end()) throw std::out_of_range("DictionarySlim: key not found");
        return entries_[it->second]->second;
    }
    // The value of a present key; nothing for a missing key.
    std::optional<TValue> Find(const TKey& key) const
    {
        std::shared_lock lock(mutex_);
        const auto it = slots_.find(key);
        if (it == slots_.end()) return std::nullopt;
        return entries_[it->second]->second;
    }
    // Replaces the value of a present key in place, or adds the pair.
    void Set(const TKey& key, TValue value)
    {
        std::unique_lock lock(mutex_);
        const auto it = slots_.find(key);
        if (it != slots_.end()) {
            entries_[it->second]->second = std::move(value);
        } else {
            Insert(key, std::move(value));
        }
    }

    int Count() const
    {
        std::shared_lock lock(mutex_);
        return static_cast<int>(slots_.size());
    }
    // A new list with a copy of the keys, in enumeration order.
    std::vector<TKey> GetKeysList() const
    {
        std::shared_lock lock(mutex_);
        std::vector<TKey> keys;
        keys.reserve(slots_.size());
        for (const auto& entry : entries_) {
            if (entry) keys.push_back(entry->first);
        }
        return keys;
    }
    bool ContainsKey(const TKey& key) const
    {
        std::shared_lock lock(mutex_);
        return slots_.find(key) != slots_.end();
    }
    // std::invalid_argument when the key is present.
    void Add(const TKey& key, TValue value)
    {
        std::unique_lock lock(mutex_);
        if (slots_.find(key) != slots_.end()) {
            throw std::invalid_argument("DictionarySlim: an item with the same key has already been added");
        }
        Insert(key, std::move(value));
    }
    // false when the key is present (nothing changes); otherwise adds the pair. The test and the
    // insertion happen under one write lock.
    bool TryAdd(const TKey& key, TValue value)
    {
        std::unique_lock lock(mutex_);
        if (slots_.find(key) != slots_.end()) return false;
        Insert(key, std::move(value));
        return true;
    }
    // Room for `count` more pairs: a list whose size is known before it is filled grows once,
    // with no slack and no rehash while it is filled.
    void Reserve(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        entries_.reserve(entries_.size() + count);
        slots_.reserve(slots_.size() + count);
    }
    void Clear()
    {
        std::unique_lock lock(mutex_);
        entries_.clear();
        free_.clear();
        slots_.clear();
    }
    // false when the key is missing.
    bool Remove(const TKey& key)
    {
        std::unique_lock lock(mutex_);
        const auto it = slots_.find(key);
        if (it == slots_.end()) return false;
        const std::size_t slot = it->second;
        slots_.erase(it);
        entries_[slot].reset();
        free_.push_back(slot);
        return true;
    }
    // Copies the pairs, in enumeration order, into target from targetIndex.
    void CopyTo(std::span<Pair> target, int targetIndex) const
    {
        std::shared_lock lock(mutex_);
        if (targetIndex < 0 || static_cast<std::size_t>(targetIndex) > target.size()) {
            throw std::out_of_range("DictionarySlim::CopyTo: target index out of range");
        }
        if (target.size() - static_cast<std::size_t>(targetIndex) < slots_.size()) {
            throw std::invalid_argument("DictionarySlim::CopyTo: target too small");
        }
        auto out = target.begin() + targetIndex;
        for (const auto& entry : entries_) {
            if (entry) *out++ = *entry;
        }
    }

    // A copy of the pairs in enumeration order, taken under the read lock.
    std::vector<Pair> Snapshot() const
    {
        std::shared_lock lock(mutex_);
        std::vector<Pair> pairs;
        pairs.reserve(slots_.size());
        for (const auto& entry : entries_) {
            if (entry) pairs.push_back(*entry);
        }
        return pairs;
    }
    // Calls visit(key, value) for every pair in enumeration order, under the read lock.
    template <class Visitor>
    void Visit(Visitor&& visit) const
    {
        std::shared_lock lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry) visit(entry->first, entry->second);
        }
    }

private:
    // Called under the write lock for a missing key; leaves the dictionary unchanged if it throws.
    void Insert(const TKey& key, TValue value)
    {
        const std::size_t slot = free_.empty() ? entries_.size() : free_.back();
        const auto added = slots_.emplace(key, slot).first;
        try {
            if (slot == entries_.size()) {
                entries_.emplace_back(std::in_place, key, std::move(value));
            } else {
                entries_[slot].emplace(key, std::move(value));
                free_.pop_back();
            }
        } catch (...) {
            slots_.erase(added);
            throw;
        }
    }

    mutable std::shared_mutex mutex_;
    std::vector<std::optional<Pair>> entries_;  // empty: a freed slot
    std::vector<std::size_t> free_;             // freed slots, most recent last
    std::unordered_map<TKey, std::size_t, Hash, KeyEqual> slots_;
};

}  // namespace Plinthos::Collections
