#pragma once

#include <span>

#include "base/result.hpp"
#include "model-import/import_summary.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune {

/// The display tree of `nodes`, of which it reads `name`, `meshes` and `children`. A node with two parents stands under
/// both; cycles and bad indices are left out; meshes below `max_hierarchy_depth` go to the last node that is kept.
/// Fails when sharing makes the tree grow out of all proportion to the file.
Result<std::vector<HierarchyNode>> build_hierarchy(std::span<const ImportedNode> nodes,
                                                   std::span<const std::size_t> roots);

/// The scene's roots, or every node when it has none.
std::vector<std::size_t> root_nodes_of(const ImportedScene& scene);

Result<std::vector<HierarchyNode>> build_hierarchy(const ImportedScene& scene);

}  // namespace kestrune
