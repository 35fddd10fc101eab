#pragma once

#include <cstdint>
#include <span>

#include "base/bulk.hpp"
#include "base/math.hpp"
#include "geometry/field_view.hpp"

// Where a texture is mirrored onto the two halves of a surface, the triangles on one side of the seam turn one way in
// the texture and those on the other side the other way. A vertex that both sides share would take the average of
// their tangents, which point in opposite directions, and a normal map would be lit wrong along the seam.

namespace kestrune {

/// Gives each vertex that triangles of both turns in the texture share a twin, and lets the triangles that turn
/// clockwise use the twin. Returns the vertices that the twins copy, in order: the first is to be vertex
/// `vertex_count`. Triangles without area in the texture count for neither turn. Every index must be below
/// `vertex_count`.
Bulk<std::uint32_t> part_turned_corners(FieldView<Vec2> uvs, std::span<std::uint32_t> indices);

}  // namespace kestrune
