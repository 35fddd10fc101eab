#pragma once

#include "base/result.hpp"
#include "model-import/node_forest.hpp"
#include "scene/runtime_scene_graph.hpp"

namespace kestrune::fbx {

/// The imported nodes with one parent each. A node's `rank` is its index in the runtime scene graph.
struct NodeTree {
    /// The first node that lists it as a child.
    std::vector<std::optional<std::size_t>> parents;
    NodeForest forest;
};

/// Fails when parents form a cycle.
Result<NodeTree> build_fbx_parent_map(std::span<const ImportedNode> nodes);

/// Every node of the scene, with its skins and clips. At rest every node stands as the file was saved.
Result<RuntimeSceneGraph> build_fbx_scene_graph(const ImportedScene& scene, const NodeTree& tree);

}  // namespace kestrune::fbx
