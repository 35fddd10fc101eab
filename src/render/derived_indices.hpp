#pragma once

#include <optional>

#include "geometry/covering_triangles.hpp"
#include "geometry/derived_indices.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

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

/// The model's triangles that may cover a sample of the grid, as for a mesh that stays where it is placed. Absent also
/// where joints move a vertex, since the check sees the model at rest.
std::optional<DerivedIndices> sample_covering_triangles(const RuntimeModel& model, const SampleGrid& grid);

/// The middle of a draw unit's bounds, before skinning and the model matrix.
Vec3 draw_unit_centre(const RuntimeModel& model, const SubMesh& unit);

}  // namespace kestrune
