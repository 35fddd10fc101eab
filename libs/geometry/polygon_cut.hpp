#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/bulk.hpp"
#include "base/math.hpp"

namespace kestrune {

/// Cuts a polygon of n >= 3 corners into its n - 2 triangles, written to `triangles` (3 (n - 2) entries) as positions
/// in the polygon, each turning the way the polygon does. The fan round the first corner is kept wherever none of its
/// triangles turns against the polygon in the polygon's own plane, as for every convex one, so a polygon that is not
/// flat keeps the surface its fan gave it. Any other is cut by ear clipping in that plane, so that no triangle covers
/// what lies outside it, in time that grows with its corners about as a sort does. Where ear clipping finds no ear, as
/// in a polygon that crosses itself, or runs beyond its budget, what is left becomes a fan; a polygon without area, or
/// with a corner that is not finite, is the fan.
void cut_polygon(std::span<const Vec3> corners, std::span<std::uint32_t> triangles);

/// Which edges of a triangle cut from a polygon of `corner_count` corners are edges of the polygon: bit k stands for
/// the edge opposite the triangle's corner k.
std::uint8_t polygon_edges_of(const std::array<std::uint32_t, 3>& triangle, std::size_t corner_count);

/// Cuts polygons of three or more corners, `arities` of them in a row, as `cut_polygon` does. The result numbers the
/// corners through all polygons, and `position_of(i)` gives the position of the i-th.
template <class PositionOf>
Bulk<std::uint32_t> cut_polygons(std::span<const std::uint32_t> arities, PositionOf&& position_of) {
    std::size_t triangle_count = 0;
    for (const auto arity : arities) triangle_count += arity - 2;

    Bulk<std::uint32_t> indices(3 * triangle_count);
    auto* next = indices.data();
    Bulk<Vec3> corners;
    for (std::size_t first = 0; const auto arity : arities) {
        const auto triangles = std::span(next, std::size_t{3} * (arity - 2));
        if (arity == 3) {
            triangles[0] = 0, triangles[1] = 1, triangles[2] = 2;
        } else if (arity == 4) {
            const std::array quad{position_of(first), position_of(first + 1), position_of(first + 2),
                                  position_of(first + 3)};
            cut_polygon(quad, triangles);
        } else {
            corners.resize(arity);
            for (std::size_t i = 0; i < arity; ++i) corners[i] = position_of(first + i);
            cut_polygon(corners, triangles);
        }
        for (auto& corner : triangles) corner += static_cast<std::uint32_t>(first);
        next += triangles.size();
        first += arity;
    }
    return indices;
}

}  // namespace kestrune
