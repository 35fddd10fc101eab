#pragma once

#include <cstdint>
#include <span>

#include "base/bulk.hpp"
#include "base/math.hpp"

namespace kestrune {

/// What a vertex gets when neither the file nor its faces give a direction.
inline const Vec3 default_normal{0.0f, 0.0f, 1.0f};

/// Perpendicular to a counter-clockwise triangle, and twice as long as its area.
inline Vec3 area_normal(Vec3 a, Vec3 b, Vec3 c) { return glm::cross(b - a, c - a); }

/// The unit vector, or `default_normal` for one no longer than `min_length`.
inline Vec3 normal_if_longer(Vec3 v, float min_length) {
    const float length = glm::length(v);
    return length > min_length ? v / length : default_normal;
}

// Both pass over triangles with an index outside `positions`.

/// Area-weighted normals of the triangles that share an index. A sum no longer than `min_length` is no direction.
Bulk<Vec3> smooth_normals_by_index(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                                   float min_length);

/// Area-weighted normals of the triangles that share a position, so that seams do not show; zero where they give no
/// direction. Without indices the positions are taken in threes.
Bulk<Vec3> smooth_normals_by_position(std::span<const Vec3> positions, std::span<const std::uint32_t> indices);

}  // namespace kestrune
