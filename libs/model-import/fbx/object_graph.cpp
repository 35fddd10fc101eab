/*
 * Turns the indexed Models into scene nodes, and the finished nodes into a display tree.
 * build_model_nodes appends one node per Model in the order of index.models, so a Model's position
 * there is also its node's index; children, roots and the visibility list rely on that, which
 * takes a scene without nodes at the start. Visibility is settled last, because the walk follows
 * the roots and children filled in before it.
 */
#include "model-import/fbx/object_graph.hpp"

#include <algorithm>
#include <map>

#include "base/graph_walk.hpp"
#include "model-import/fbx/properties.hpp"
#include "model-import/hierarchy.hpp"

namespace kestrune::fbx {
namespace {

ImportedNode geometry_fallback_node(const FbxDocumentIndex& index, ObjectId geometry, std::size_t mesh) {
    return {.name = index.objects.at(geometry)->name, .meshes = {mesh}};
}

void add_geometry_fallback_nodes(ImportedScene& scene, const FbxDocumentIndex& index,
                                 const IndexById& geometry_mesh_index) {
    // Keyed by mesh, so that the nodes come in ascending order of mesh and a mesh that several
    // geometries share gets one node.
    std::map<std::size_t, ObjectId> geometry_of_mesh;
    for (const auto& [id, mesh] : geometry_mesh_index) geometry_of_mesh[mesh] = id;
    for (const auto& [mesh, id] : geometry_of_mesh) {
        scene.root_nodes.push_back(scene.nodes.size());
        scene.nodes.push_back(geometry_fallback_node(index, id, mesh));
    }
}

struct Visibility {
    bool shown = true;
    /// Whether a hidden parent hides the Model too.
    bool inherits = true;
};

// A missing entry counts as 1, so a Model that says nothing is shown and inherits.
Visibility read_visibility(const FbxNode& model) {
    const auto table = read_properties70(model);
    return {table.number("Visibility").value_or(1.0) != 0.0,
            table.number("Visibility Inheritance").value_or(1.0) != 0.0};
}

/// A Model whose Visibility is 0 is hidden, and so is each below it that inherits its parent's visibility.
void hide_invisible_models(ImportedScene& scene, std::span<const Visibility> visibility) {
    // A walk that runs out of its budget leaves the rest of the nodes as they show themselves.
    std::ignore = walk_graph(
        scene.nodes.size(), scene.root_nodes,
        false, [&](std::size_t node) -> const auto& { return scene.nodes[node].children; },
        [&](WalkStep step, bool parent_hidden) -> std::optional<bool> {
            // The result is also the state handed down. Under a hidden parent, a shown Model that
            // doesn't inherit gives false || (false && true) = false, so it stays visible and
            // hides nothing below it.
            const auto [shown, inherits] = visibility[step.node];
            return scene.nodes[step.node].is_hidden = !shown || (inherits && parent_hidden);
        });
    // Catches hidden nodes that the walk didn't reach; for the others this changes nothing.
    for (std::size_t node = 0; node < visibility.size(); ++node) {
        scene.nodes[node].is_hidden |= !visibility[node].shown;
    }
}

}  // namespace

void build_model_nodes(ImportedScene& scene, const FbxDocumentIndex& index, const FbxMeshes& meshes,
                       const IndexById& material_index_map) {
    if (index.models.empty()) return add_geometry_fallback_nodes(scene, index, meshes.geometry_mesh_index);

    std::vector<Visibility> visibility;
    for (const auto& model : index.models) {
        const auto& object = *model.object;
        visibility.push_back(read_visibility(*object.record));
        // Taken before the node is appended, when the size is still the index it will get.
        if (!model.parent) scene.root_nodes.push_back(scene.nodes.size());
        auto& node = scene.nodes.emplace_back(ImportedNode{object.name});
        for (const auto* geometry : index.children_of(object.id, {"Geometry", "Mesh"})) {
            if (const auto mesh = meshes.mesh_at(object.id, geometry->id)) node.meshes.push_back(*mesh);
        }
        node.materials = indices_of(index.children_of(object.id, {"Material"}), material_index_map);
        node.children = model.children;
        node.local_matrix = compose_fbx_local_transform(model.transform);
        node.is_joint = object.subclass == "Root" || object.subclass == "LimbNode";
        node.fbx_transform = std::make_shared<const FbxNodeTransform>(to_node_transform(model.transform));
    }
    hide_invisible_models(scene, visibility);
}

Result<std::vector<HierarchyNode>> build_fbx_node_tree(const ImportedScene& scene, const FbxDocumentIndex& index) {
    if (index.models.empty()) return std::vector<HierarchyNode>();
    auto nodes = scene.nodes;
    for (auto& node : nodes) {
        // std::unique drops only neighbours, hence the sort: {2, 0, 2} becomes {0, 2, 2} and then
        // {0, 2}. This is a copy, so the scene's own lists keep their order.
        std::ranges::sort(node.meshes);
        node.meshes.erase(std::unique(node.meshes.begin(), node.meshes.end()), node.meshes.end());
    }
    return build_hierarchy(nodes, scene.root_nodes);
}

}  // namespace kestrune::fbx
