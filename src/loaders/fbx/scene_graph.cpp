/*
 * Turns an imported FBX scene into a runtime scene graph. The parent map comes first: it settles
 * one parent for a node and fails on a cycle, and its forest then says at which index the node
 * ends up. Skins, clips and parents are rewritten from scene indices to those ranks before the
 * graph is built. Each skin is checked before it is converted, and the later steps index by joint
 * without checking again. Last, the nodes that no skin lists get their rest matrices from the
 * file's local matrices.
 */
#include "loaders/fbx/scene_graph.hpp"

#include <algorithm>

#include "utils/logger.hpp"

namespace kestrune::fbx {
namespace {

Result<> check_skin(const ImportedSkin& skin, std::size_t node_count) {
    const auto joint_count = skin.joints.size();
    // Both `joints_by_node` and `convert_skin` index by these joints without a check of their own.
    // A joint equal to `node_count` is already one past the last node.
    if (skin.joint_transforms.size() != joint_count ||
        std::ranges::any_of(skin.joints, [&](std::size_t node) { return node >= node_count; })) {
        return fail("FBX core skin is missing joint runtime data");
    }
    if (!skin.inverse_bind_matrices) return fail("FBX core skin is missing inverse bind matrices");
    if (skin.inverse_bind_matrices->size() != joint_count) {
        return fail("FBX core skin has inconsistent inverse bind matrices");
    }
    // Only a warning: the skin passes with its full list of joints.
    if (joint_count > max_skin_joints) {
        log_warn("FBX skin has {} joints (max {}); extra joints will be clamped", joint_count, max_skin_joints);
    }
    return {};
}

/// For each node its record in the first skin that lists it, or null.
std::vector<const FbxJointTransform*> joints_by_node(const ImportedScene& scene) {
    // The entries start as null and later point into `scene.skins`, so the result must not outlive
    // the scene.
    std::vector<const FbxJointTransform*> joints(scene.nodes.size());
    for (const auto& skin : scene.skins) {
        for (std::size_t i = 0; i < skin.joints.size(); ++i) {
            // A node that skins 0 and 1 both list keeps its record from skin 0.
            if (!joints[skin.joints[i]]) joints[skin.joints[i]] = &skin.joint_transforms[i];
        }
    }
    return joints;
}

void set_transform(SceneNode& node, const FbxNodeTransform& transform) {
    node.pose = {transform.translation, transform.rotation, transform.scaling};
    node.pre_rotation = transform.pre_rotation;
    // The source holds this rotation already inverted, and it is handed on that way.
    node.post_rotation = transform.post_rotation_inverse;
    node.rotation_pivot = transform.rotation_pivot;
    node.scaling_pivot = transform.scaling_pivot;
    node.rotation_offset = transform.rotation_offset;
    node.scaling_offset = transform.scaling_offset;
    node.inherit_mode = transform.inherit_mode;
}

// A joint's record goes before the node's own transform. With neither, the node keeps the default
// pose, and only `build_fbx_scene_graph` gives it its place at rest.
SceneNode make_node(const ImportedNode& source, const FbxJointTransform* joint, std::optional<std::size_t> parent) {
    SceneNode node{.name = source.name, .parent = parent, .is_joint = joint || source.is_joint};
    if (joint) {
        set_transform(node, *joint);
    } else if (source.fbx_transform) {
        set_transform(node, *source.fbx_transform);
    }
    return node;
}

RuntimeSkin convert_skin(const ImportedSkin& skin, const NodeForest& forest) {
    RuntimeSkin converted{skin.joints, *skin.inverse_bind_matrices};
    // Only the numbers change, not their order, so joint i still belongs to inverse bind matrix i.
    // With rank[4] = 0 and rank[2] = 3, the joints {4, 2} become {0, 3}.
    for (auto& joint : converted.joints) joint = forest.rank[joint];
    return converted;
}

AnimationClip convert_fbx_channels(const ImportedAnimation& animation, const NodeForest& forest) {
    AnimationClip clip{.name = animation.name, .duration = animation.duration};
    for (const auto& channel : animation.channels) {
        // A channel aimed past the last node is dropped, as it has no rank to look up. The clip
        // keeps its duration even if no channel is left.
        if (channel.node >= forest.rank.size()) continue;
        clip.channels.push_back({channel.kind, forest.rank[channel.node], channel.track});
    }
    return clip;
}

}  // namespace

Result<NodeTree> build_fbx_parent_map(std::span<const ImportedNode> nodes) {
    std::vector<std::optional<std::size_t>> parents(nodes.size());
    for (std::size_t node = 0; node < nodes.size(); ++node) {
        for (const auto child : nodes[node].children) {
            // If nodes 1 and 3 both list node 5, its parent is 1. Child numbers past the end are
            // ignored.
            if (child < nodes.size() && !parents[child]) parents[child] = node;
        }
    }
    // Must run before `parents` is moved into the result.
    auto forest = build_node_forest(parents);
    if (forest.has_cycle) return fail("FBX shared skin joints contain a parent cycle or missing parent");
    return NodeTree{std::move(parents), std::move(forest)};
}

Result<RuntimeSceneGraph> build_fbx_scene_graph(const ImportedScene& scene, const NodeTree& tree) {
    const auto& forest = tree.forest;
    std::vector<RuntimeSkin> skins;
    for (const auto& skin : scene.skins) {
        TRY(check_skin(skin, scene.nodes.size()));
        skins.push_back(convert_skin(skin, forest));
    }
    std::vector<AnimationClip> clips;
    for (const auto& animation : scene.animations) clips.push_back(convert_fbx_channels(animation, forest));

    const auto joints = joints_by_node(scene);
    std::vector<SceneNode> nodes;
    for (const auto source : forest.order) {
        const auto parent = tree.parents[source];
        // Nodes are pushed in forest order, so each lands at its rank, and the parent has to be
        // given as a rank too.
        nodes.push_back(make_node(scene.nodes[source], joints[source],
                                  parent ? std::optional(forest.rank[*parent]) : std::nullopt));
    }
    auto graph = build_runtime_scene_graph(std::move(nodes), std::move(skins), std::move(clips));

    // At rest the joints stand in the pose that the file was saved in, whatever pose their skin was bound in.
    for (const auto source : forest.order) {
        if (joints[source]) continue;
        auto& node = graph.nodes[forest.rank[source]];
        // Relies on the forest order giving a parent before its children: the parent's matrix is
        // then final when a child multiplies by it. A node below a joint builds on the matrix that
        // the joint already has.
        const auto& above = node.parent ? graph.nodes[*node.parent].world_matrix : identity_matrix;
        node.rest_world_matrix = node.world_matrix = mat4_mul(above, scene.nodes[source].local_matrix);
    }
    return graph;
}

}  // namespace kestrune::fbx
