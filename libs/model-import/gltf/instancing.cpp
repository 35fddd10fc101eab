/*
 * Turns the instance lists of nodes into matrices and later into world transforms.
 * `read_node_instances` makes one entry per document node, at the node's own index, and
 * `mesh_worlds` looks an entry up by a placement's node. A node placed under several parents
 * therefore has its copies read once and drawn under each parent.
 */
#include "model-import/gltf/instancing.hpp"

#include <algorithm>

#include "base/graph_walk.hpp"
#include "model-import/gltf/accessor.hpp"

namespace kestrune::gltf {
namespace {

std::vector<Mat4> read_copies(const GltfSource& source, const Instancing& instancing) {
    const auto translations = read_vectors(source, instancing.translation);
    const auto rotations = read_rotations(source, instancing.rotation);
    const auto scales = read_vectors(source, instancing.scale);
    // Without this return `count` would stay at SIZE_MAX and the reserve below would throw.
    if (!translations && !rotations && !scales) return {};

    // Lists that could not be read do not limit the count: 5 translations, 3 rotations and no
    // scales make 3 copies, each with scale 1.
    auto count = SIZE_MAX;
    if (translations) count = std::min(count, translations->size());
    if (rotations) count = std::min(count, rotations->size());
    if (scales) count = std::min(count, scales->size());
    std::vector<Mat4> copies;
    copies.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        copies.push_back(trs_matrix(translations ? (*translations)[i] : Vec3(0.0f),
                                    rotations ? unit_rotation((*rotations)[i]) : identity_rotation,
                                    scales ? (*scales)[i] : Vec3(1.0f)));
    }
    return copies;
}

}  // namespace

Result<NodeInstances> read_node_instances(const GltfSource& source) {
    const auto& nodes = source.document.nodes;
    NodeInstances instances(nodes.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].mesh || !nodes[i].instancing) continue;
        instances[i] = read_copies(source, *nodes[i].instancing);
        total += instances[i].size();
        // Tested after each node, so reading ends at the first one that takes the sum over the
        // limit.
        if (total > walk_budget) return fail("the scene places more than {} instances", walk_budget);
    }
    return instances;
}

std::vector<Mat4> mesh_worlds(const NodeInstances& instances, const Placement& placement) {
    const auto& copies = instances[placement.node];
    if (copies.empty()) return {placement.world};
    std::vector<Mat4> worlds;
    worlds.reserve(copies.size());
    // The copy's matrix stands on the right because it applies first, in the node's own space.
    for (const auto& copy : copies) worlds.push_back(mat4_mul(placement.world, copy));
    return worlds;
}

}  // namespace kestrune::gltf
