#pragma once

#include "loaders/usd/mesh.hpp"
#include "scene/runtime_model.hpp"

// What the static and the skinned road share in making one model of many meshes.

namespace kestrune {

using UsdDrawUnits = std::unordered_map<std::string, std::vector<std::size_t>>;

struct UsdAssembly {
    RuntimeModel model;
    /// By the path of their mesh.
    UsdDrawUnits draw_units;
};

/// Most large models are one mesh, whose lists then need not be copied.
template <class T>
void append_or_take(Bulk<T>& list, Bulk<T>&& more) {
    if (list.empty()) return list.swap(more);
    list.insert(list.end(), more.begin(), more.end());
}

/// Adds a mesh's triangles, a draw unit for each of its materials, and its counts. Its vertices start at `base_vertex`.
void add_usd_triangles(UsdAssembly& assembly, const UsdMaterials& materials, const std::string& path, UsdMeshData& mesh,
                       std::size_t base_vertex);

/// Hands the materials to the model and completes what its inspection says of them and of the meshes.
RuntimeModel complete_usd_model(UsdAssembly assembly, UsdMaterials materials, std::span<const UsdMeshEntry> entries);

/// The tree that the meshes' paths make, siblings by name. Meshes below `max_hierarchy_depth` go to the last node that
/// is kept.
std::vector<HierarchyNode> build_usd_hierarchy(std::span<const UsdMeshEntry> entries, const UsdDrawUnits& draw_units);

}  // namespace kestrune
