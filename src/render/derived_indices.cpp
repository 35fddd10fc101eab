/*
 * Derives index lists that draw a model's own vertices in another way: as edges, as a coarse copy
 * or as the triangles that matter to a sample grid. The first two pass a callback to
 * `derive_indices`, which emits corners triangle by triangle. The third hands positions, indices
 * and bounds to the geometry code.
 */
#include "render/derived_indices.hpp"

#include <algorithm>
#include <array>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

// Without indices the vertices are drawn in order, so a corner is its own vertex.
std::uint32_t vertex_at(const RuntimeModel& model, std::size_t corner) {
    return model.indices.empty() ? static_cast<std::uint32_t>(corner) : model.indices[corner];
}

std::vector<IndexRange> unit_ranges(const RuntimeModel& model) {
    std::vector<IndexRange> units;
    units.reserve(model.sub_meshes.size());
    for (const auto& unit : model.sub_meshes) units.push_back({unit.first, unit.count});
    return units;
}

template <class Derive>
DerivedIndices derive_model_indices(const RuntimeModel& model, Derive derive) {
    return derive_indices(model.indices, unit_ranges(model), derive);
}

}  // namespace

DerivedIndices wireframe_edges(const RuntimeModel& model) {
    constexpr std::uint8_t all_edges = 0b111;

    return derive_model_indices(model, [&](std::size_t triangle, const Corners& corners, Bulk<std::uint32_t>& out) {
        // A triangle past the end of the flags shows all its edges. Bit i stands for the edge
        // opposite corner i: 0b101 emits corners 1 and 2, then 0 and 1.
        const auto flags = triangle < model.edge_flags.size() ? model.edge_flags[triangle] : all_edges;
        for (std::size_t opposite = 0; opposite < 3; ++opposite) {
            if (!(flags >> opposite & 1)) continue;
            out.push_back(corners[(opposite + 1) % 3]);
            out.push_back(corners[(opposite + 2) % 3]);
        }
    });
}

DerivedIndices lattice_triangles(const RuntimeModel& model, const Lattice& lattice) {
    constexpr float cells_per_axis = 1024.0f;

    // Read from the right: into the world, lattice corner to the origin, one cell to one unit.
    // With a corner at x = -1 and a step of 0.5, x = 0.25 becomes 2.5, which is cell 2.
    const Mat4 to_cells =
        scale_matrix(Vec3(1.0f / lattice.step)) * translation_matrix(-lattice.corner) * model.model_matrix;
    const auto along = [&](float at) {
        // NaN fails the comparison and lands in cell 0 like negative values, since neither may be
        // converted to unsigned. The upper bound of 1023 keeps each axis within ten bits.
        return at > 0.0f ? static_cast<std::uint32_t>(std::min(at, cells_per_axis - 1)) : 0;
    };
    Bulk<std::uint32_t> cells(model.vertex_count());
    std::visit(
        [&](const auto& vertices) {
            parallel_for(vertices.size(), [&](std::size_t i) {
                const Vec3 at = transform_point(to_cells, vertices[i].position);
                // Cell (2, 1, 0) packs to 2 + 1024 = 1026, so one comparison tells cells apart.
                // Each iteration writes only its own element, which needs no lock.
                cells[i] = along(at.x) | along(at.y) << 10 | along(at.z) << 20;
            });
        },
        model.vertices);

    return derive_model_indices(model, [&](std::size_t, const Corners& corners, Bulk<std::uint32_t>& out) {
        const auto [a, b, c] = corners;
        if (cells[a] != cells[b] && cells[b] != cells[c] && cells[c] != cells[a]) out.insert(out.end(), {a, b, c});
    });
}

std::optional<DerivedIndices> sample_covering_triangles(const RuntimeModel& model, const SampleGrid& grid) {
    // One skinned unit is enough to decline the whole model.
    const bool moves = std::ranges::any_of(model.sub_meshes, [](const SubMesh& unit) { return unit.skin.has_value(); });
    if (moves || !model.bounds) return std::nullopt;
    const auto units = unit_ranges(model);
    const auto positions = std::visit([](const auto& vertices) { return Positions(vertices); }, model.vertices);
    return sample_covering_triangles({positions, model.indices, units, model.model_matrix, *model.bounds}, grid);
}

Vec3 draw_unit_centre(const RuntimeModel& model, const SubMesh& unit) {
    Aabb box;
    std::visit(
        [&](const auto& vertices) {
            for (std::size_t i = 0; i < unit.count; ++i) box.add(vertices[vertex_at(model, unit.first + i)].position);
        },
        model.vertices);
    // A centre that is not finite gives way to the origin.
    return is_finite(box.centre()) ? box.centre() : Vec3(0.0f);
}

}  // namespace kestrune
