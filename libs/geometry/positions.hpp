#pragma once

#include <cstddef>
#include <ranges>

#include "base/math.hpp"

namespace kestrune {

/// The positions of a list of points, or of vertex records that each hold one as `position`, read where they lie.
class Positions {
public:
    Positions() = default;

    template <std::ranges::contiguous_range Records>
    Positions(const Records& records) : count_(std::ranges::size(records)) {
        using Record = std::ranges::range_value_t<Records>;
        if (count_ == 0) return;
        if constexpr (std::is_same_v<Record, Vec3>) {
            first_ = reinterpret_cast<const std::byte*>(std::ranges::data(records));
        } else {
            first_ = reinterpret_cast<const std::byte*>(&std::ranges::data(records)->position);
        }
        stride_ = sizeof(Record);
    }

    Vec3 operator[](std::size_t i) const { return *reinterpret_cast<const Vec3*>(first_ + i * stride_); }
    std::size_t size() const { return count_; }

private:
    const std::byte* first_ = nullptr;
    std::size_t stride_ = sizeof(Vec3);
    std::size_t count_ = 0;
};

}  // namespace kestrune
