#pragma once

#include "model-import/gltf/placement.hpp"
#include "model-import/gltf/source.hpp"

namespace kestrune::gltf {

/// For each node, the copies of its mesh that EXT_mesh_gpu_instancing places, as matrices in the node's space; empty
/// for a node that draws its mesh once, also where none of its instance lists can be read.
using NodeInstances = std::vector<std::vector<Mat4>>;

/// Each copy has the translation, rotation and scale at its position in the lists, or their defaults where a list is
/// absent; there are as many copies as the shortest list read has items. Fails when the copies of all nodes together
/// are more than the scene walk would visit.
Result<NodeInstances> read_node_instances(const GltfSource& source);

/// Where a placement draws its node's mesh: at each copy, or at the node itself.
std::vector<Mat4> mesh_worlds(const NodeInstances& instances, const Placement& placement);

}  // namespace kestrune::gltf
