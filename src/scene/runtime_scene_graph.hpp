#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune {

/// The size of a skin's joint palette on the GPU.
inline constexpr std::size_t max_skin_joints = 1024;

struct SceneNode {
    std::string name;
    std::optional<std::size_t> parent;
    Vec3 translation{0.0f};
    Quat rotation = identity_rotation;
    Vec3 scale{1.0f};
    Mat4 world_matrix{1.0f};
};

struct RuntimeSkin {
    std::vector<std::size_t> joints;
    std::vector<Mat4> inverse_bind_matrices;
};

struct AnimationChannel {
    ChannelKind kind = ChannelKind::Translation;
    std::size_t target_node = 0;
    std::vector<float> key_times;
    std::vector<Vec4> values;
};

struct AnimationClip {
    std::string name;
    std::vector<AnimationChannel> channels;
    float duration = 0.0f;
};

enum class PlaybackState : std::uint8_t { Stopped, Playing, Paused };

struct RuntimeSceneGraph {
    std::vector<SceneNode> nodes;
    std::vector<RuntimeSkin> skins;
    std::vector<AnimationClip> clips;
    std::uint64_t pose_revision = 0;
};

}  // namespace kestrune
