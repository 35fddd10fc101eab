#pragma once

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

/// The middle of a draw unit's bounds, before skinning and the model matrix.
Vec3 draw_unit_centre(const RuntimeModel& model, const SubMesh& unit);

}  // namespace kestrune
