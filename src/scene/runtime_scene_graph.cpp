#include "scene/runtime_scene_graph.hpp"

#include <algorithm>
#include <unordered_set>

namespace kestrune {
namespace {

/// Everything of the node's local transform that comes after its scaling.
Mat4 unscaled_local_matrix(const SceneNode& node, Vec3 translation) {
    const Mat4 rotation = rotation_matrix(node.pre_rotation * node.rotation * node.post_rotation);
    return translation_matrix(translation + node.rotation_offset + node.rotation_pivot) * rotation *
           translation_matrix(node.scaling_offset - node.rotation_pivot);
}

Mat4 pivoted_scale_matrix(const SceneNode& node, Vec3 scale) {
    return trs_matrix(node.scaling_pivot - scale * node.scaling_pivot, identity_rotation, scale);
}

Vec3 inherited_scale(const RuntimeSceneGraph& graph, std::optional<std::size_t> node) {
    return node ? graph.inherited_scales[*node] : Vec3(1.0f);
}

/// The factor on the scale of a node that does not take over its parent's scaled frame.
Vec3 compensated_scale_factor(const RuntimeSceneGraph& graph, const SceneNode& node) {
    if (!node.parent) return Vec3(1.0f);
    const bool skips_parent = node.inherit_mode == InheritMode::IgnoreParentScale;
    return inherited_scale(graph, skips_parent ? graph.nodes[*node.parent].parent : node.parent);
}

void compute_node_transform(RuntimeSceneGraph& graph, std::size_t index) {
    SceneNode& node = graph.nodes[index];
    const Mat4 unscaled_parent = node.parent ? graph.unscaled_world_matrices[*node.parent] : node.root_parent_matrix;
    const Mat4 unscaled_local = unscaled_local_matrix(node, node.translation);

    Vec3 scale = node.scale;
    Mat4 frame;
    if (node.inherit_mode == InheritMode::Full) {
        frame = (node.parent ? graph.nodes[*node.parent].world_matrix : node.root_parent_matrix) * unscaled_local;
    } else {
        frame = unscaled_parent * unscaled_local_matrix(node, node.translation * inherited_scale(graph, node.parent));
        scale *= compensated_scale_factor(graph, node);
    }
    node.world_matrix = frame * pivoted_scale_matrix(node, scale);
    graph.unscaled_world_matrices[index] = unscaled_parent * unscaled_local;
    graph.inherited_scales[index] = scale;
}

AnimationClipInfo summarize_clip(const AnimationClip& clip, std::size_t index) {
    std::unordered_set<std::size_t> targets;
    for (const AnimationChannel& channel : clip.channels) targets.insert(channel.target_node);
    return {.name = clip.name,
            .index = index,
            .channel_count = saturating_u32(clip.channels.size()),
            .target_node_count = saturating_u32(targets.size()),
            .duration = clip.duration};
}

}  // namespace

RuntimeSceneGraph build_runtime_scene_graph(std::vector<SceneNode> nodes, std::vector<RuntimeSkin> skins,
                                            std::vector<AnimationClip> clips) {
    RuntimeSceneGraph graph;
    graph.unscaled_world_matrices.assign(nodes.size(), identity_matrix);
    graph.inherited_scales.assign(nodes.size(), Vec3(1.0f));
    graph.nodes = std::move(nodes);
    graph.skins = std::move(skins);
    graph.clips = std::move(clips);

    compute_node_transforms(graph);
    for (SceneNode& node : graph.nodes) {
        node.rest_translation = node.translation;
        node.rest_rotation = node.rotation;
        node.rest_scale = node.scale;
        node.rest_world_matrix = node.world_matrix;
    }
    return graph;
}

void compute_node_transforms(RuntimeSceneGraph& graph) {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) compute_node_transform(graph, i);
}

std::vector<Mat4> compute_joint_matrices(const RuntimeSceneGraph& graph, std::size_t skin_index) {
    const RuntimeSkin& skin = graph.skins[skin_index];
    std::vector<Mat4> palette(std::min(skin.joints.size(), skin.inverse_bind_matrices.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = graph.nodes[skin.joints[i]].world_matrix * skin.inverse_bind_matrices[i];
    }
    return palette;
}

std::vector<AnimationClipInfo> summarize_clips(std::span<const AnimationClip> clips) {
    std::vector<AnimationClipInfo> summaries;
    summaries.reserve(clips.size());
    for (const AnimationClip& clip : clips) summaries.push_back(summarize_clip(clip, summaries.size()));
    return summaries;
}

}  // namespace kestrune
