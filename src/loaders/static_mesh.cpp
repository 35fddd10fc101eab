/*
 * Flattens a scene into a list of placed primitives and merges the triangles of that list into one
 * mesh. `collect_primitives` walks the node tree, or takes each mesh once when there is none, and
 * the merge then reads the list. The list points into the scene's primitives instead of copying
 * them, so the scene must outlive it and its mesh lists must not be resized meanwhile.
 */
#include "loaders/static_mesh.hpp"

#include <algorithm>

#include "base/graph_walk.hpp"
#include "model-import/hierarchy.hpp"

namespace kestrune {
namespace {

Result<> add_mesh(InstanceList& list, const ImportedScene& scene, const ImportedMesh& mesh,
                  std::optional<std::size_t> node, const Mat4& world, ImportFormat format) {
    for (const auto& primitive : mesh.primitives) {
        const auto material = node ? material_at_node(primitive, scene.nodes[*node], format) : primitive.material;
        TRY(list.add({{node, material}, &primitive, world, is_mirroring(world)}));
    }
    return {};
}

Result<InstanceList> collect_node_primitives(const ImportedScene& scene, ImportFormat format) {
    InstanceList list;
    // The visitor can return only a matrix or nothing, so an error from `add_mesh` waits here
    // until the walk is over.
    Result<> added;
    TRY(walk_graph(
        scene.nodes.size(), root_nodes_of(scene),
        scene.source_axis, [&](std::size_t node) -> const auto& { return scene.nodes[node].children; },
        [&](WalkStep step, const Mat4& parent) -> std::optional<Mat4> {
            const auto& node = scene.nodes[step.node];
            const Mat4 world = mat4_mul(parent, node.local_matrix);
            // A hidden node adds no meshes of its own but still hands on its matrix, so its
            // children keep their place.
            if (node.is_hidden) return world;
            for (const auto mesh : node.meshes) {
                // Stops before a later success could overwrite the first error, also at nodes
                // visited afterwards.
                if (!added) return std::nullopt;
                // A mesh index out of range is passed over, not an error.
                if (mesh < scene.meshes.size())
                    added = add_mesh(list, scene, scene.meshes[mesh], step.node, world, format);
            }
            return world;
        }));
    TRY(added);
    return list;
}

}  // namespace

Result<InstanceList> collect_primitives(const ImportedScene& scene, ImportFormat format) {
    if (!scene.nodes.empty()) return collect_node_primitives(scene, format);
    InstanceList list;
    for (const auto& mesh : scene.meshes) TRY(add_mesh(list, scene, mesh, std::nullopt, scene.source_axis, format));
    return list;
}

// With node materials {7, 9}, a primitive that names 1 gets 9, one that names none gets 7, and one
// that names 2 gets no material. Where the node has no list, an FBX primitive gets none and the
// other formats keep the primitive's own index.
std::optional<std::size_t> material_at_node(const ImportedPrimitive& primitive, const ImportedNode& node,
                                            ImportFormat format) {
    if (node.materials.empty() && format != ImportFormat::Fbx) return primitive.material;
    const auto position = primitive.material.value_or(0);
    return position < node.materials.size() ? std::optional(node.materials[position]) : std::nullopt;
}

// One triangle primitive with drawn colours or a second set of coordinates decides against plain
// vertices for the whole list. Points do not count, and an empty list fits.
bool fits_plain_vertices(const InstanceList& list) {
    return std::ranges::none_of(list.instances(), [](const PrimitiveInstance& instance) {
        const auto& primitive = *instance.primitive;
        return !primitive.is_points && (primitive.uses_vertex_colors || primitive.uv_sets.size() > 1);
    });
}

template <class Vertex>
Result<TriangleMesh<Vertex>> build_static_triangle_mesh(const ImportedScene& scene, const InstanceList& list,
                                                        const LoadOptions& options,
                                                        const std::function<void()>& primitives_read) {
    auto mesh = TRY(merge_primitives<Vertex>(list, default_vertex_color, options, primitives_read));
    // A scene without meshes is no error and gives an empty mesh.
    if (mesh.parts.empty() && !scene.meshes.empty()) return fail("{}", no_triangles_message);
    return mesh;
}

// The template's body is in this source file, so other files can link only to the vertex types
// instantiated here; a further type needs its own line.
template Result<TriangleMesh<PlainVertex>> build_static_triangle_mesh(const ImportedScene&, const InstanceList&,
                                                                      const LoadOptions&, const std::function<void()>&);
template Result<TriangleMesh<StaticVertex>> build_static_triangle_mesh(const ImportedScene&, const InstanceList&,
                                                                       const LoadOptions&,
                                                                       const std::function<void()>&);

}  // namespace kestrune
