#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "model-import/import_summary.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune {

/// The size of a skin's joint palette on the GPU.
inline constexpr std::size_t max_skin_joints = 1024;

/// A node's own transform: what the channels of a clip write.
struct Pose {
    Vec3 translation{0.0f};
    Quat rotation = identity_rotation;
    Vec3 scale{1.0f};
};

struct SceneNode {
    std::string name;
    /// An earlier node of the same graph.
    std::optional<std::size_t> parent;
    /// What stands above a node without a parent.
    Mat4 root_parent_matrix{1.0f};
    bool is_joint = false;

    Pose pose;

    // The fixed parts of an FBX transform. Other formats leave them neutral.
    Quat pre_rotation = identity_rotation;
    /// The right-hand factor of the pose's rotation.
    Quat post_rotation = identity_rotation;
    Vec3 rotation_pivot{0.0f};
    Vec3 scaling_pivot{0.0f};
    Vec3 rotation_offset{0.0f};
    Vec3 scaling_offset{0.0f};
    InheritMode inherit_mode = InheritMode::Full;

    Mat4 world_matrix{1.0f};

    /// What stopping returns to.
    Pose rest;
    Mat4 rest_world_matrix{1.0f};
};

/// Where a node of the graph puts a skinned mesh: the mesh is deformed as it was bound and then moves with the node.
struct MeshPlacement {
    std::size_t node;
    /// Fixed between the node's world matrix and the inverse of the ancestor's.
    Mat4 from_bind{1.0f};
    /// The nearest node above both the mesh and its joints, whose motion the joints already carry.
    std::optional<std::size_t> shared_ancestor;
};

struct RuntimeSkin {
    /// Nodes of the same graph.
    std::vector<std::size_t> joints;
    std::vector<Mat4> inverse_bind_matrices;
};

struct AnimationChannel {
    ChannelKind kind = ChannelKind::Translation;
    std::size_t target_node = 0;
    /// Shared by every graph that the clip moves. Without one the channel moves nothing.
    std::shared_ptr<const AnimationTrack> track;
};

struct AnimationClip {
    std::string name;
    std::vector<AnimationChannel> channels;
    float duration = 0.0f;
};

enum class PlaybackState : std::uint8_t { Stopped, Playing, Paused };

/// The nodes that move a skinned model, with its skins and clips and where playback stands.
struct RuntimeSceneGraph {
    std::vector<SceneNode> nodes;
    std::vector<RuntimeSkin> skins;
    /// By skin; a skin beyond the list has none. A placed skin's palette has one more entry after its joints: the
    /// node's own world matrix, for the vertices that no joint moves.
    std::vector<std::optional<MeshPlacement>> skin_placements;
    std::vector<AnimationClip> clips;

    PlaybackState playback = PlaybackState::Stopped;
    /// The clip that is playing or paused.
    std::size_t clip = 0;
    float time = 0.0f;
    float speed = 1.0f;
    bool looping = true;
    /// The time in `clip` that the nodes are posed at. Absent while they are at rest.
    std::optional<float> posed_time;
    /// Grows with every change of the pose, so that palettes are uploaded only when they are new.
    std::uint64_t pose_revision = 0;

    // One to a node, for the children that do not inherit in full. A node's world matrix is its unscaled one, scaled
    // by its own scale times the inherited one.
    std::vector<Mat4> unscaled_world_matrices;
    std::vector<Vec3> inherited_scales;
};

/// A channel of one curve through keys of (x, y, z, 0), or quaternions as (x, y, z, w). Bezier keys take two slopes
/// each, per second: arriving, then leaving. Nothing without keys.
std::optional<AnimationChannel> key_channel(ChannelKind kind, std::size_t node, std::span<const float> times,
                                            std::span<const Vec4> values,
                                            CurveInterpolation interpolation = CurveInterpolation::Linear,
                                            std::span<const Vec4> slopes = {});

/// A stopped graph whose rest pose is the one that the nodes come in.
RuntimeSceneGraph build_runtime_scene_graph(std::vector<SceneNode> nodes, std::vector<RuntimeSkin> skins,
                                            std::vector<AnimationClip> clips);

/// Brings every world matrix up to date, in one pass and without allocating.
void compute_node_transforms(RuntimeSceneGraph& graph);

/// Makes the nodes' pose, with their world matrices, the one that stopping returns to.
void rest_in_current_pose(RuntimeSceneGraph& graph);
/// Puts the nodes back in their rest pose, with their world matrices.
void return_to_rest_pose(RuntimeSceneGraph& graph);

/// The entries of a skin's joint palette, before the GPU's limit.
std::size_t palette_size(const RuntimeSceneGraph& graph, std::size_t skin_index);

/// The joint palette of a skin: a matrix for each joint that has an inverse bind matrix, and the placing node's.
std::vector<Mat4> compute_joint_matrices(const RuntimeSceneGraph& graph, std::size_t skin_index);

std::vector<AnimationClipInfo> summarize_clips(std::span<const AnimationClip> clips);

}  // namespace kestrune
