/*
 * Builds graphs of animated nodes and works out their world matrices and the joint palettes of
 * their skins. Building computes the matrices from the incoming pose, then stores both as the rest
 * state. After a pose changes, the transform pass must run before a palette is read, since
 * palettes use the world matrices as they stand. The pass goes through the nodes once from the
 * front, so a parent must come before its children.
 */
#include "scene/runtime_scene_graph.hpp"

#include <algorithm>
#include <glm/matrix.hpp>
#include <unordered_set>

namespace kestrune {
namespace {

/// Where the node's origin lies in its parent's space, with all pivots and offsets applied.
Vec3 local_origin(const SceneNode& node, const Mat4& rotation) {
    // Scaling about a pivot moves the origin: with pivot 1 and scale 3 the shift is 1 - 3 = -2,
    // which leaves the point at 1 where it was.
    const Vec3 scaled = node.scaling_offset + (node.scaling_pivot - node.pose.scale * node.scaling_pivot);
    // The rotation pivot is taken off before rotating and put back after, so that the node turns
    // about it.
    return node.pose.translation + node.rotation_offset + node.rotation_pivot +
           transform_vector(rotation, scaled - node.rotation_pivot);
}

void compute_node_transform(RuntimeSceneGraph& graph, std::size_t index) {
    SceneNode& node = graph.nodes[index];
    Mat4 local = rotation_matrix(node.pre_rotation * node.pose.rotation * node.post_rotation);
    const Vec3 origin = local_origin(node, local);

    Mat4& frame = graph.unscaled_world_matrices[index];
    Vec3& factor = graph.inherited_scales[index];
    // `frame` leaves out the node's own scale. With full inheritance the parent's scale is already
    // in the matrix it builds on, so the factor is 1.
    if (!node.parent || node.inherit_mode == InheritMode::Full) {
        local[3] = Vec4(origin, 1.0f);
        frame = mat4_mul(node.parent ? graph.nodes[*node.parent].world_matrix : node.root_parent_matrix, local);
        factor = Vec3(1.0f);
    } else {
        const Vec3 parent_factor = graph.inherited_scales[*node.parent];
        const Vec3 parent_scale = graph.nodes[*node.parent].pose.scale * parent_factor;
        // The parent's matrix used here is unscaled, so its scale must be applied to the offset
        // directly: under a parent scaled by 2, an origin at 1 goes to 2.
        local[3] = Vec4(origin * parent_scale, 1.0f);
        frame = mat4_mul(graph.unscaled_world_matrices[*node.parent], local);
        // For a parent scale of 2 with factor 1 and an own scale of 3, ignoring the parent's scale
        // ends at 3; otherwise the result is 6.
        factor = node.inherit_mode == InheritMode::IgnoreParentScale ? parent_factor : parent_scale;
    }
    const Vec3 scale = node.pose.scale * factor;
    node.world_matrix = {frame[0] * scale.x, frame[1] * scale.y, frame[2] * scale.z, frame[3]};
}

AnimationClipInfo summarize_clip(const AnimationClip& clip, std::size_t index) {
    std::unordered_set<std::size_t> targets;
    // Translation and rotation of one node are two channels but one target.
    for (const AnimationChannel& channel : clip.channels) targets.insert(channel.target_node);
    return {.name = clip.name,
            .index = index,
            .channel_count = saturating_u32(clip.channels.size()),
            .target_node_count = saturating_u32(targets.size()),
            .duration = clip.duration};
}

const MeshPlacement* placement_of(const RuntimeSceneGraph& graph, std::size_t skin_index) {
    if (skin_index >= graph.skin_placements.size() || !graph.skin_placements[skin_index]) return nullptr;
    return &*graph.skin_placements[skin_index];
}

}  // namespace

std::optional<AnimationChannel> key_channel(ChannelKind kind, std::size_t node, std::span<const float> times,
                                            std::span<const Vec4> values, CurveInterpolation interpolation,
                                            std::span<const Vec4> slopes) {
    auto curve = key_curve(kind, times, values, interpolation, slopes);
    if (curve.times.empty()) return std::nullopt;
    return AnimationChannel{kind, node,
                            std::make_shared<const AnimationTrack>(single_curve_track(kind, std::move(curve)))};
}

RuntimeSceneGraph build_runtime_scene_graph(std::vector<SceneNode> nodes, std::vector<RuntimeSkin> skins,
                                            std::vector<AnimationClip> clips) {
    RuntimeSceneGraph graph;
    // Sized before the nodes are moved away, since the count comes from them.
    graph.unscaled_world_matrices.assign(nodes.size(), identity_matrix);
    graph.inherited_scales.assign(nodes.size(), Vec3(1.0f));
    graph.nodes = std::move(nodes);
    graph.skins = std::move(skins);
    graph.clips = std::move(clips);

    compute_node_transforms(graph);
    rest_in_current_pose(graph);
    return graph;
}

void rest_in_current_pose(RuntimeSceneGraph& graph) {
    for (SceneNode& node : graph.nodes) {
        node.rest = node.pose;
        node.rest_world_matrix = node.world_matrix;
    }
}

void return_to_rest_pose(RuntimeSceneGraph& graph) {
    for (SceneNode& node : graph.nodes) {
        node.pose = node.rest;
        // The unscaled matrices and inherited scales may stay stale: the next pass rewrites a
        // parent's entries before its children read them.
        node.world_matrix = node.rest_world_matrix;
    }
}

void compute_node_transforms(RuntimeSceneGraph& graph) {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) compute_node_transform(graph, i);
}

std::size_t palette_size(const RuntimeSceneGraph& graph, std::size_t skin_index) {
    const RuntimeSkin& skin = graph.skins[skin_index];
    // Three joints with two inverse bind matrices and a placement give 3 entries: two joints, then
    // the mesh node.
    return std::min(skin.joints.size(), skin.inverse_bind_matrices.size()) + (placement_of(graph, skin_index) ? 1 : 0);
}

std::vector<Mat4> compute_joint_matrices(const RuntimeSceneGraph& graph, std::size_t skin_index) {
    const RuntimeSkin& skin = graph.skins[skin_index];
    const auto joint_count = std::min(skin.joints.size(), skin.inverse_bind_matrices.size());
    std::vector<Mat4> palette(palette_size(graph, skin_index));
    Mat4 placed = identity_matrix;
    if (const auto* placement = placement_of(graph, skin_index)) {
        const Mat4& mesh_node = graph.nodes[placement->node].world_matrix;
        placed = mesh_node * placement->from_bind;
        // The joints' world matrices already hold the ancestor's motion, and so does the mesh
        // node's. The inverse takes one of the two out, so that it is not applied twice.
        if (const auto ancestor = placement->shared_ancestor) {
            // An ancestor scaled to nothing hides the joints along with it.
            const Mat4 inverse = glm::inverse(graph.nodes[*ancestor].world_matrix);
            if (is_finite(inverse)) placed = placed * inverse;
        }
        palette.back() = mesh_node;
    }
    for (std::size_t i = 0; i < joint_count; ++i) {
        palette[i] = placed * graph.nodes[skin.joints[i]].world_matrix * skin.inverse_bind_matrices[i];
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
