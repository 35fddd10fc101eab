#pragma once

#include "loaders/fbx/scene_graph.hpp"
#include "loaders/static_scene.hpp"

namespace kestrune::fbx {

/// The tree for the model info panel. Exporters put skinned meshes at the top of the scene; here each stands below
/// the node that holds its whole skeleton.
Result<std::vector<HierarchyNode>> build_fbx_hierarchy(const ImportedScene& scene, const NodeTree& tree,
                                                       const NodeDrawUnits& draw_units);

}  // namespace kestrune::fbx
