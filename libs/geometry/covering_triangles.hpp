#pragma once

#include <optional>
#include <span>

#include "base/math.hpp"
#include "geometry/derived_indices.hpp"
#include "geometry/positions.hpp"

namespace kestrune {

/// How a target of `size` pixels sees the world: `view_projection` takes a point less `eye` into clip space, and
/// `samples` lie within each pixel, from its lower left corner.
struct SampleGrid {
    Mat4 view_projection{1.0f};
    Vec3 eye{0.0f};
    Vec2 size{0.0f};
    std::span<const Vec2> samples;
    /// Whether the device culls triangles that turn clockwise on the target.
    bool culls_back = false;
};

/// A mesh that stays where it is placed. Its draw units are ranges of its indices.
struct PlacedMesh {
    Positions positions;
    std::span<const std::uint32_t> indices;
    std::span<const IndexRange> units;
    /// From the positions into the world.
    Mat4 model_matrix{1.0f};
    /// Of the mesh in the world.
    Aabb bounds;
};

/// The triangles that may cover a sample of the grid, in their order. The others could change no pixel: a dense mesh
/// seen whole has many that fall between the samples, and a software device pays for every triangle it is given.
/// Absent where that would keep nearly all, or where a point far from the mesh's extent makes the check unsure.
std::optional<DerivedIndices> sample_covering_triangles(const PlacedMesh& mesh, const SampleGrid& grid);

}  // namespace kestrune
