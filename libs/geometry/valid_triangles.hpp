#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/bulk.hpp"

namespace kestrune {

/// The triangles of a list whose corners all name a vertex that is there.
struct ValidTriangles {
    Bulk<std::uint32_t> indices;
    /// For each of them, its place among the list's triangles.
    Bulk<std::uint32_t> triangles;
};

/// Leaves out the triangles with a corner at `vertex_count` or beyond, and the fewer than three indices that may end
/// the list. Absent where every index is in range: then nothing needs to change.
std::optional<ValidTriangles> drop_invalid_triangles(std::span<const std::uint32_t> indices, std::size_t vertex_count);

}  // namespace kestrune
