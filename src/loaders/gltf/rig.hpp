#pragma once

#include <optional>
#include <vector>

#include "model-import/gltf/source.hpp"
#include "scene/runtime_scene_graph.hpp"

namespace kestrune::gltf {

/// The palette entry that moves with a node.
struct Anchor {
    std::size_t graph;
    std::size_t skin;
    std::uint32_t joint;
    /// From the node's own space into the space that the palette entry takes its vertices in.
    Mat4 to_bind_space;
};

/// What moves a document that has skins.
struct Rig {
    /// One for each skin, in order, with that skin alone; then, when some animated node is no joint, one whose skins
    /// list all such nodes, as many to a palette as it holds. Each holds the nodes that its skins list, their
    /// ancestors, and every clip with the channels that move those nodes.
    std::vector<RuntimeSceneGraph> graphs;
    /// For each node of the document; present for joints and animated nodes.
    std::vector<std::optional<Anchor>> anchors;
};

Result<Rig> import_gltf_animations(const GltfSource& source);

}  // namespace kestrune::gltf
