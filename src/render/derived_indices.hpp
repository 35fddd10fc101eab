#pragma once

#include <optional>
#include <span>

#include "scene/runtime_model.hpp"

// Index lists that the renderer derives from a model's triangles. They refer to the model's own vertices.

namespace kestrune {

struct IndexRange {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct DerivedIndices {
    Bulk<std::uint32_t> indices;
    /// One to a draw unit.
    std::vector<IndexRange> ranges;
};

/// A line list of the edges that the edge flags show.
DerivedIndices wireframe_edges(const RuntimeModel& model);

/// Cubic cells in the world.
struct Lattice {
    Vec3 corner{0.0f};
    float step = 0.0f;
};

/// The triangles with their corners in three different cells. With every vertex moved to the centre of its cell they
/// are a closed, coarse copy of the model at rest.
DerivedIndices lattice_triangles(const RuntimeModel& model, const Lattice& lattice);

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

/// The triangles that may cover a sample of the grid, in their order. The others could change no pixel: a dense mesh
/// seen whole has many that fall between the samples, and a software device pays for every triangle it is given.
/// Absent where that would keep nearly all, or where a vertex that joints move or a point far from the model's extent
/// makes the check unsure.
std::optional<DerivedIndices> sample_covering_triangles(const RuntimeModel& model, const SampleGrid& grid);

/// The middle of a draw unit's bounds, before skinning and the model matrix.
Vec3 draw_unit_centre(const RuntimeModel& model, const SubMesh& unit);

}  // namespace kestrune
