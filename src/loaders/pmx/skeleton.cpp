#include "loaders/pmx/skeleton.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace kestrune {
namespace {

using NodesByName = std::unordered_map<std::string_view, std::size_t>;

/// The nodes of the bones with parents first, which a file does not promise.
struct BoneNodes {
    std::vector<SceneNode> nodes;
    std::vector<std::size_t> node_of_bone;
};

std::optional<std::size_t> parent_of(std::span<const PmxBone> bones, std::size_t bone) {
    const auto parent = bones[bone].parent_index;
    if (parent < 0 || static_cast<std::size_t>(parent) >= bones.size()) return std::nullopt;
    return parent;
}

BoneNodes order_bones(std::span<const PmxBone> bones) {
    constexpr auto unplaced = SIZE_MAX;

    BoneNodes result{.node_of_bone = std::vector(bones.size(), unplaced)};
    std::vector<bool> reached(bones.size());
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < bones.size(); ++first) {
        for (auto bone = std::optional(first); bone && !reached[*bone]; bone = parent_of(bones, *bone)) {
            reached[*bone] = true;
            chain.push_back(*bone);
        }
        for (; !chain.empty(); chain.pop_back()) {
            const auto bone = chain.back();
            SceneNode node{.name = bones[bone].name, .is_joint = true, .translation = bones[bone].position};
            // The chain is placed from its top, so only a cycle leaves a parent unplaced.
            if (const auto parent = parent_of(bones, bone); parent && result.node_of_bone[*parent] != unplaced) {
                node.parent = result.node_of_bone[*parent];
                node.translation -= bones[*parent].position;
            }
            result.node_of_bone[bone] = result.nodes.size();
            result.nodes.push_back(std::move(node));
        }
    }
    return result;
}

std::optional<AnimationClip> build_vmd_clip(const VmdMotion& motion, const NodesByName& nodes_by_name,
                                            std::span<const SceneNode> nodes) {
    std::map<std::size_t, std::vector<const VmdBoneKey*>> keys_by_node;
    for (const auto& key : motion.bone_keys) {
        const auto found = nodes_by_name.find(key.bone_name);
        if (found != nodes_by_name.end()) keys_by_node[found->second].push_back(&key);
    }
    if (keys_by_node.empty()) return std::nullopt;

    AnimationClip clip{.name = motion.name};
    for (auto& [node, keys] : keys_by_node) {
        std::ranges::stable_sort(keys, {}, &VmdBoneKey::frame);
        AnimationChannel translation{ChannelKind::Translation, node};
        AnimationChannel rotation{ChannelKind::Rotation, node};
        for (const auto* key : keys) {
            translation.key_times.push_back(static_cast<float>(key->frame) / vmd_frames_per_second);
            translation.values.emplace_back(nodes[node].translation + key->position, 0.0f);
            rotation.values.push_back(quat_to_xyzw(key->rotation));
        }
        rotation.key_times = translation.key_times;
        clip.duration = std::max(clip.duration, translation.key_times.back());
        clip.channels.push_back(std::move(translation));
        clip.channels.push_back(std::move(rotation));
    }
    return clip;
}

}  // namespace

RuntimeSceneGraph build_pmx_scene_graph(std::span<const PmxBone> bones, std::span<const VmdMotion> motions) {
    auto [nodes, node_of_bone] = order_bones(bones);
    RuntimeSkin skin{.joints = std::move(node_of_bone)};
    NodesByName nodes_by_name;
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
        skin.inverse_bind_matrices.push_back(translation_matrix(-bones[bone].position));
        nodes_by_name[bones[bone].name] = skin.joints[bone];
    }

    std::vector<AnimationClip> clips;
    for (const auto& motion : motions) {
        if (auto clip = build_vmd_clip(motion, nodes_by_name, nodes)) clips.push_back(*std::move(clip));
    }
    return build_runtime_scene_graph(std::move(nodes), {std::move(skin)}, std::move(clips));
}

}  // namespace kestrune
