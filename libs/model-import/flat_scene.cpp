/*
 * Builds or extends scenes whose added meshes each hang on a root node of their own, and sums such
 * a scene up for an importer's result.
 */
#include "model-import/flat_scene.hpp"

#include "model-import/hierarchy.hpp"

namespace kestrune {

ImportedScene single_mesh_scene(std::string name, ImportedPrimitive primitive) {
    ImportedScene scene;
    add_root_mesh(scene, std::move(name), std::move(primitive));
    scene.nodes.front().name = "Root";
    return scene;
}

void add_root_mesh(ImportedScene& scene, std::string name, ImportedPrimitive primitive) {
    scene.root_nodes.push_back(scene.nodes.size());
    // The mesh's index is taken before the mesh is pushed, so that push must come after. `name` is
    // copied here because it is moved there.
    scene.nodes.push_back({.name = name, .meshes = {scene.meshes.size()}});
    scene.meshes.push_back({std::move(name), {std::move(primitive)}});
}

Result<ImportSummary> summarize_flat_scene(std::string format, const ImportedScene& scene) {
    ImportSummary summary;
    summary.format = std::move(format);
    summary.hierarchy = TRY(build_hierarchy(scene));
    summary.node_count = saturating_u32(scene.nodes.size());
    summary.material_count = std::max<std::size_t>(scene.materials.size(), 1);
    return summary;
}

}  // namespace kestrune
