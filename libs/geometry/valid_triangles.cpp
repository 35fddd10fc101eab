/*
 * Checks the whole list in parallel first, and copies triangles one by one, in their order, only
 * when some index is out of range.
 */
#include "geometry/valid_triangles.hpp"

#include <algorithm>
#include <atomic>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

bool all_below(std::span<const std::uint32_t> indices, std::size_t limit) {
    std::atomic<bool> in_range = true;
    parallel_ranges(indices.size(), [&](std::size_t begin, std::size_t end) {
        std::uint32_t largest = 0;
        for (auto i = begin; i < end; ++i) largest = std::max(largest, indices[i]);
        // Ranges only ever store false, so the order in which they finish does not matter.
        if (largest >= limit) in_range = false;
    });
    return in_range;
}

}  // namespace

std::optional<ValidTriangles> drop_invalid_triangles(std::span<const std::uint32_t> indices, std::size_t vertex_count) {
    if (all_below(indices, vertex_count)) return std::nullopt;
    ValidTriangles valid;
    // The division rounds down: 7 indices give 2 triangles, and the last index is left out.
    for (std::size_t triangle = 0; triangle < indices.size() / 3; ++triangle) {
        const auto corners = indices.subspan(triangle * 3, 3);
        if (std::ranges::max(corners) >= vertex_count) continue;
        valid.indices.insert(valid.indices.end(), corners.begin(), corners.end());
        valid.triangles.push_back(static_cast<std::uint32_t>(triangle));
    }
    return valid;
}

}  // namespace kestrune
