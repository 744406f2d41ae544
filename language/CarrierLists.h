// Lists that may be absent, held through one pointer.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Dovrakel::Math {

// A list that may be absent, held through one pointer: most of the lists a
// carrier may hold are absent, and an absent one costs 8 bytes instead of an
// empty optional vector's 32. Reads as std::optional<std::vector<T>> does.
template <class T>
class OptionalList {
public:
    using List = std::vector<T>;

    OptionalList() = default;
    OptionalList(std::nullopt_t) {}
    OptionalList(const OptionalList& other) : list_(other.list_ ? std::make_unique<List>(*other.list_) : nullptr) {}
    OptionalList(OptionalList&&) noexcept = default;
    OptionalList& operator=(const OptionalList& other)
    {
        if (this != &other) list_ = other.list_ ? std::make_unique<List>(*other.list_) : nullptr;
        return *this;
    }
    OptionalList& operator=(OptionalList&&) noexcept = default;
    OptionalList& operator=(std::nullopt_t)
    {
        list_.reset();
        return *this;
    }
    OptionalList& operator=(const std::optional<List>& other)
    {
        list_ = other ? std::make_unique<List>(*other) : nullptr;
        return *this;
    }
    OptionalList& operator=(std::optional<List>&& other)
    {
        list_ = other ? std::make_unique<List>(std::move(*other)) : nullptr;
        return *this;
    }
    OptionalList& operator=(List list)
    {
        list_ = std::make_unique<List>(std::move(list));
        return *this;
    }

    bool has_value() const { return list_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    List& operator*() { return *list_; }
    const List& operator*() const { return *list_; }
    List* operator->() { return list_.get(); }
    const List* operator->() const { return list_.get(); }
    template <class... Args>
    List& emplace(Args&&... args)
    {
        list_ = std::make_unique<List>(std::forward<Args>(args)...);
        return *list_;
    }
    void reset() { list_.reset(); }

private:
    std::unique_ptr<List> list_;
};

}  // namespace Dovrakel::Math
