// A growable list whose every member takes a reader-writer lock: any number of readers at
// once, a change alone. Enumeration goes through a copy or a visit under the read lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Plinthos::Collections {

// The lock is not re-entrant: no member calls another member while it holds the lock, and a
// Visit callback must not call back into the same list. Indices are 32-bit like the counts;
// an index outside the list throws std::out_of_range, and the lock is released on every path.
template <class T>
class ListSlim {
public:
    ListSlim() = default;
    ListSlim(const ListSlim&) = delete;
    ListSlim& operator=(const ListSlim&) = delete;

    T Get(int index) const
    {
        std::shared_lock lock(mutex_);
        return items_[Checked(index, items_.size())];
    }
    T operator[](int index) const { return Get(index); }
    void Set(int index, T item)
    {
        std::unique_lock lock(mutex_);
        items_[Checked(index, items_.size())] = std::move(item);
    }

    int Count() const
    {
        std::shared_lock lock(mutex_);
        return static_cast<int>(items_.size());
    }
    bool IsReadOnly() const { return false; }
    bool IsFixedSize() const { return false; }

    // Appends the item; returns its index.
    int Add(T item)
    {
        std::unique_lock lock(mutex_);
        items_.push_back(std::move(item));
        return static_cast<int>(items_.size()) - 1;
    }
    void Clear()
    {
        std::unique_lock lock(mutex_);
        items_.clear();
    }
    bool Contains(const T& item) const
    {
        std::shared_lock lock(mutex_);
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }
    // Copies the items into target from targetIndex; std::invalid_argument when they do not fit.
    void CopyTo(std::span<T> target, int targetIndex) const
    {
        std::shared_lock lock(mutex_);
        if (targetIndex < 0 || static_cast<std::size_t>(targetIndex) > target.size()) {
            throw std::out_of_range("ListSlim::CopyTo: target index out of range");
        }
        if (target.size() - static_cast<std::size_t>(targetIndex) < items_.size()) {
            throw std::invalid_argument("ListSlim::CopyTo: target too small");
        }
        std::copy(items_.begin(), items_.end(), target.begin() + targetIndex);
    }
    // Position of the first equal item, -1 when none.
    int IndexOf(const T& item) const
    {
        std::shared_lock lock(mutex_);
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    // index may equal Count (append).
    void Insert(int index, T item)
    {
        std::unique_lock lock(mutex_);
        items_.insert(items_.begin() + Checked(index, items_.size() + 1), std::move(item));
    }
    // Removes the first equal item; false when there is none.
    bool Remove(const T& item)
    {
        std::unique_lock lock(mutex_);
        const auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    void RemoveAt(int index)
    {
        std::unique_lock lock(mutex_);
        items_.erase(items_.begin() + Checked(index, items_.size()));
    }
    void RemoveRange(int index, int count)
    {
        std::unique_lock lock(mutex_);
        if (index < 0 || count < 0 ||
            static_cast<std::size_t>(index) + static_cast<std::size_t>(count) > items_.size()) {
            throw std::out_of_range("ListSlim::RemoveRange: range outside the list");
        }
        items_.erase(items_.begin() + index, items_.begin() + index + count);
    }

    // A copy of the items taken under the read lock: iterate it freely.
    std::vector<T> Snapshot() const
    {
        std::shared_lock lock(mutex_);
        return items_;
    }
    // Calls visit(item) for every item in order, under the read lock.
    template <class Visitor>
    void Visit(Visitor&& visit) const
    {
        std::shared_lock lock(mutex_);
        for (const T& item : items_) visit(item);
    }

private:
    static std::size_t Checked(int index, std::size_t limit)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= limit) {
            throw std::out_of_range("ListSlim: index out of range");
        }
        return static_cast<std::size_t>(index);
    }

    mutable std::shared_mutex mutex_;
    std::vector<T> items_;
};

}  // namespace Plinthos::Collections
