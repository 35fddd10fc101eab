/*
 * Joins primitives, each with an optional placement, into one triangle mesh that is built only
 * when asked for. The vertices are counted at once, while the geometry is written later by a
 * closure that holds the parts. A running base gives each part its place in the vertex arrays and
 * shifts its indices by the same amount, so it may advance only after both have been written.
 */
#include "model-import/diagnostic_mesh.hpp"

#include "base/parallel.hpp"
#include "model-import/normals.hpp"

namespace kestrune {
namespace {

// Both outputs need room for all positions of the part. Each step writes only its own element, so
// the loop can run in parallel.
void append_vertices(const PlacedPrimitive& part, Vec3* positions, Vec3* normals) {
    const auto& primitive = part.primitive;
    const auto to_normal = normal_matrix(part.world.value_or(identity_matrix));
    parallel_for(primitive.positions.size(), [&](std::size_t i) {
        const auto normal = i < primitive.normals.size() ? primitive.normals[i] : default_normal;
        positions[i] = part.world ? transform_point(*part.world, primitive.positions[i]) : primitive.positions[i];
        normals[i] = part.world ? normalize_or_zero(to_normal * normal) : normal;
    });
}

void append_triangles(const PlacedPrimitive& part, std::uint32_t base, Bulk<std::uint32_t>& indices) {
    const auto& primitive = part.primitive;
    if (primitive.is_points) return;
    const auto vertex_count = primitive.positions.size();
    const auto corner_count = primitive.indices ? primitive.indices->size() : vertex_count;
    // An index outside its own part must not come to name a vertex of the next.
    const auto corner = [&](std::size_t i) {
        const auto index = primitive.indices ? (*primitive.indices)[i] : static_cast<std::uint32_t>(i);
        return index < vertex_count ? base + index : UINT32_MAX;
    };
    // A mirroring placement turns triangles inside out. Swapping the last two corners, (0, 1, 2)
    // to (0, 2, 1), restores the side they face.
    const bool mirrored = part.world && is_mirroring(*part.world);
    // One or two corners left at the end make no triangle: 7 corners give two.
    for (std::size_t i = 0; i + 2 < corner_count; i += 3) {
        indices.insert(indices.end(), {corner(i), corner(mirrored ? i + 2 : i + 1), corner(mirrored ? i + 1 : i + 2)});
    }
}

}  // namespace

OnDemand<DiagnosticMesh> merged_diagnostic_mesh(std::string name, std::vector<PlacedPrimitive> parts,
                                                bool normals_generated) {
    std::uint64_t vertex_count = 0;
    for (const auto& part : parts) vertex_count += part.primitive.positions.size();
    // The largest 32-bit number marks a corner without a vertex, so no real vertex may reach it.
    if (vertex_count == 0 || vertex_count >= UINT32_MAX) return nullptr;

    // Copies of the closure share one unchanging list, so copying it does not copy the geometry.
    const auto shared_parts = std::make_shared<const std::vector<PlacedPrimitive>>(std::move(parts));
    return [=, name = std::move(name)] {
        Bulk<Vec3> positions(vertex_count), normals(vertex_count);
        Bulk<std::uint32_t> indices;
        std::uint32_t base = 0;
        for (const auto& part : *shared_parts) {
            append_vertices(part, positions.data() + base, normals.data() + base);
            append_triangles(part, base, indices);
            base += part.primitive.positions.size();
        }
        return DiagnosticMesh{name, std::move(positions), std::move(normals), std::move(indices), normals_generated};
    };
}

}  // namespace kestrune
