#pragma once

#include <cstdint>
#include <span>

#include "scene/vertex.hpp"

// Both write the tangent and handedness of every vertex from the triangles' texture coordinates: those of `uvs`, one to
// a vertex, or else the first set of each vertex. Triangles with an index out of range, or without area in the texture,
// count for nothing.

namespace kestrune {

/// A vertex that no triangle gives a direction gets one perpendicular to its normal.
void compute_static_tangents(std::span<StaticVertex> vertices, std::span<const std::uint32_t> indices,
                             std::span<const Vec2> uvs = {});
void compute_static_tangents(std::span<TangentVertex> vertices, std::span<const std::uint32_t> indices,
                             std::span<const Vec2> uvs = {});

/// A vertex that no triangle gives a direction gets `default_tangent`.
void compute_skinned_tangents(std::span<SkinnedVertex> vertices, std::span<const std::uint32_t> indices,
                              std::span<const Vec2> uvs = {});

}  // namespace kestrune
