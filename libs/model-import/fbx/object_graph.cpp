#include "model-import/fbx/object_graph.hpp"

#include <algorithm>
#include <map>

#include "model-import/hierarchy.hpp"

namespace kestrune::fbx {
namespace {

ImportedNode geometry_fallback_node(const FbxDocumentIndex& index, ObjectId geometry, std::size_t mesh) {
    return {.name = index.objects.at(geometry)->name, .meshes = {mesh}};
}

void add_geometry_fallback_nodes(ImportedScene& scene, const FbxDocumentIndex& index,
                                 const IndexById& geometry_mesh_index) {
    std::map<std::size_t, ObjectId> geometry_of_mesh;
    for (const auto& [id, mesh] : geometry_mesh_index) geometry_of_mesh[mesh] = id;
    for (const auto& [mesh, id] : geometry_of_mesh) {
        scene.root_nodes.push_back(scene.nodes.size());
        scene.nodes.push_back(geometry_fallback_node(index, id, mesh));
    }
}

}  // namespace

void build_model_nodes(ImportedScene& scene, const FbxDocumentIndex& index, const FbxMeshes& meshes,
                       const IndexById& material_index_map) {
    if (index.models.empty()) return add_geometry_fallback_nodes(scene, index, meshes.geometry_mesh_index);

    for (const auto& model : index.models) {
        const auto& object = *model.object;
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
}

Result<std::vector<HierarchyNode>> build_fbx_node_tree(const ImportedScene& scene, const FbxDocumentIndex& index) {
    if (index.models.empty()) return std::vector<HierarchyNode>();
    auto nodes = scene.nodes;
    for (auto& node : nodes) {
        std::ranges::sort(node.meshes);
        node.meshes.erase(std::unique(node.meshes.begin(), node.meshes.end()), node.meshes.end());
    }
    return build_hierarchy(nodes, scene.root_nodes);
}

}  // namespace kestrune::fbx
