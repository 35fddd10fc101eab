/*
 * Reads one primitive's accessors into vertex lists and an index list that draws points or
 * separate triangles. Positions decide whether there is a result at all, while the other
 * attributes may be missing. Morphing and normals come last because both need the finished lists,
 * and normals also need the expanded indices.
 */
#include "model-import/gltf/primitive.hpp"

#include "model-import/gltf/accessor.hpp"
#include "model-import/gltf/morph.hpp"
#include "model-import/normals.hpp"

namespace kestrune::gltf {
namespace {

using enum PrimitiveMode;
using Indices = Bulk<std::uint32_t>;

// An optional list that was not read becomes an empty one, which the code below takes to mean that
// the attribute is absent.
template <class T>
SharedArray<T> or_empty(std::optional<Bulk<T>> list) {
    return list ? SharedArray<T>(*std::move(list)) : SharedArray<T>();
}

// Without indices the vertices count as 0, 1, 2 and so on. Four of them make (0, 1, 2) and (1, 3,
// 2) as a strip, and (0, 1, 2) and (0, 2, 3) as a fan. The last position read is i + 2 at most,
// which the triangle count keeps inside the list.
Indices expand_to_triangles(PrimitiveMode mode, const std::optional<Indices>& indices, std::size_t vertex_count) {
    const auto at = [&](std::size_t i) { return indices ? (*indices)[i] : static_cast<std::uint32_t>(i); };
    Indices triangles(3 * triangle_count(mode, indices ? indices->size() : vertex_count));
    for (std::size_t i = 0; i < triangles.size() / 3; ++i) {
        // Every other triangle of a strip runs the other way round.
        const std::size_t turn = mode == TriangleStrip ? i % 2 : 0;
        triangles[3 * i] = at(mode == TriangleStrip ? i : 0);
        triangles[3 * i + 1] = at(i + 1 + turn);
        triangles[3 * i + 2] = at(i + 2 - turn);
    }
    return triangles;
}

Bulk<Vec3> computed_normals(const ImportedPrimitive& primitive) {
    // Points span no surface to take a normal from.
    if (primitive.is_points) return Bulk<Vec3>(primitive.positions.size(), default_normal);
    return smooth_normals_by_position(primitive.positions, primitive.indices.value_or(SharedArray<std::uint32_t>()));
}

}  // namespace

std::uint64_t triangle_count(PrimitiveMode mode, std::uint64_t index_count) {
    // The test comes before the subtraction, which would wrap around for unsigned counts below 2.
    if (mode == TriangleStrip || mode == TriangleFan) return index_count < 3 ? 0 : index_count - 2;
    // An incomplete last triangle is dropped: 7 indices make 2 triangles.
    return mode == Triangles ? index_count / 3 : 0;
}

std::optional<ImportedPrimitive> read_gltf_primitive(const GltfSource& source, const Primitive& primitive,
                                                     std::span<const float> morph_weights) {
    if (primitive.mode == Lines || primitive.mode == LineLoop || primitive.mode == LineStrip) return std::nullopt;
    const auto& attributes = primitive.attributes;
    auto positions = read_vectors(source, attributes.position);
    if (!positions) return std::nullopt;

    ImportedPrimitive result{.material = primitive.material,
                             .positions = *std::move(positions),
                             .normals = or_empty(read_vectors(source, attributes.normal)),
                             .tangents = or_empty(read_tangents(source, attributes.tangent)),
                             .colors = or_empty(read_colors(source, attributes.color)),
                             .joints = or_empty(read_joints(source, attributes.joints)),
                             .weights = or_empty(read_weights(source, attributes.weights)),
                             .is_points = primitive.mode == Points};
    result.uses_vertex_colors = !result.colors.empty();
    for (const auto accessor : attributes.texcoords) {
        auto set = read_texcoords(source, accessor);
        // Stops rather than skips, so that the sets read keep their numbers: if set 1 is
        // unreadable, set 2 must not take its place.
        if (!set) break;
        result.uv_sets.emplace_back(*std::move(set));
    }

    auto indices = read_indices(source, primitive.indices);
    if (primitive.mode == TriangleStrip || primitive.mode == TriangleFan) {
        // An unindexed strip or fan gets indices here, while unindexed triangles and points stay
        // without. The vertex count comes from `result`, as `positions` has been moved from.
        indices = expand_to_triangles(primitive.mode, indices, result.positions.size());
    }
    if (indices) result.indices = *std::move(indices);
    apply_morph_weights(source, primitive, morph_weights, result);
    // Computed after morphing, so that the normals fit the morphed positions and get no target
    // offsets added on top.
    if (result.normals.empty()) result.normals = computed_normals(result);
    return result;
}

ImportedMesh read_gltf_mesh(const GltfSource& source, const Mesh& mesh) {
    ImportedMesh result{mesh.name.value_or("Unnamed mesh")};
    for (const auto& primitive : mesh.primitives) {
        // Skipped primitives leave no gap, so a position in the result can differ from the one in
        // the document's mesh.
        if (auto read = read_gltf_primitive(source, primitive, mesh.weights))
            result.primitives.push_back(*std::move(read));
    }
    return result;
}

}  // namespace kestrune::gltf
