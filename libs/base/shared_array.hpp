/*
 * Shares one immutable list through a reference-counted owner and a span over its elements. Copies
 * share both, and the elements live until the last owner goes.
 */
#pragma once

#include <initializer_list>
#include <memory>
#include <span>

#include "base/bulk.hpp"

namespace kestrune {

/// A finished list that any number of records and threads hold without copying it.
template <class T>
class SharedArray {
public:
    using value_type = T;

    SharedArray() = default;
    SharedArray(Bulk<T> values) {
        auto owner = std::make_shared<const Bulk<T>>(std::move(values));
        // The span points into the list on the heap, which stays put when `owner` is moved.
        view_ = *owner;
        owner_ = std::move(owner);
    }
    SharedArray(std::initializer_list<T> values) : SharedArray(Bulk<T>(values)) {}

    SharedArray(const SharedArray&) = default;
    // A moved span keeps its pointer, so it is emptied by hand; otherwise the source would still
    // show elements it no longer owns.
    SharedArray(SharedArray&& other) noexcept
        : owner_(std::move(other.owner_)), view_(std::exchange(other.view_, {})) {}
    SharedArray& operator=(SharedArray other) noexcept {
        std::swap(owner_, other.owner_);
        std::swap(view_, other.view_);
        return *this;
    }

    const T* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    // Unchecked, unlike `at_or`.
    const T& operator[](std::size_t index) const { return view_[index]; }
    T at_or(std::size_t index, const T& fallback) const { return index < size() ? view_[index] : fallback; }

private:
    std::shared_ptr<const void> owner_;
    std::span<const T> view_;
};

}  // namespace kestrune
