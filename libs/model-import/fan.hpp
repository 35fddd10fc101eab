#pragma once

#include <cstdint>
#include <span>

#include "base/bulk.hpp"

namespace kestrune {

/// Cuts polygons of three or more corners into fans around their first corners. `vertex_of(i)` gives the vertex of the
/// i-th corner, counted through all polygons.
template <class VertexOf>
Bulk<std::uint32_t> fan_triangles(std::span<const std::uint32_t> arities, VertexOf&& vertex_of) {
    std::size_t triangle_count = 0;
    for (const auto arity : arities) triangle_count += arity - 2;

    Bulk<std::uint32_t> indices(3 * triangle_count);
    auto* next = indices.data();
    for (std::size_t first = 0; const auto arity : arities) {
        for (auto corner = first + 1; corner + 1 < first + arity; ++corner) {
            *next++ = static_cast<std::uint32_t>(vertex_of(first));
            *next++ = static_cast<std::uint32_t>(vertex_of(corner));
            *next++ = static_cast<std::uint32_t>(vertex_of(corner + 1));
        }
        first += arity;
    }
    return indices;
}

}  // namespace kestrune
