/*
 * Builds the scene graph of a rigged model from its bones and motions. Two numberings run side by
 * side: bones keep the order of the file, nodes stand parents first, and `forest.rank` leads from
 * a bone to its node. The nodes must exist before the clips, because a clip is keyed by node and
 * adds its offsets to the nodes' rest positions; only after that are they moved into the graph.
 */
#include "loaders/pmx/skeleton.hpp"
#include "model-import/node_forest.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace kestrune {
namespace {

using NodesByName = std::unordered_map<std::string_view, std::size_t>;

std::optional<std::size_t> parent_of(const PmxBone& bone, std::size_t bone_count) {
    if (bone.parent_index < 0 || static_cast<std::size_t>(bone.parent_index) >= bone_count) return std::nullopt;
    return bone.parent_index;
}

/// Puts parents first, which a file does not promise.
NodeForest order_bones(std::span<const PmxBone> bones) {
    std::vector<std::optional<std::size_t>> parents;
    for (const auto& bone : bones) parents.push_back(parent_of(bone, bones.size()));
    return build_node_forest(parents);
}

std::vector<SceneNode> bone_nodes(std::span<const PmxBone> bones, const NodeForest& forest) {
    std::vector<SceneNode> nodes;
    for (const auto index : forest.order) {
        const auto& bone = bones[index];
        auto& node =
            nodes.emplace_back(SceneNode{.name = bone.name, .is_joint = true, .pose = {.translation = bone.position}});
        // A root may still carry a `parent_index` that is out of range or was cut from a cycle, so
        // it must not be used as a subscript.
        if (forest.depth[index] == 0) continue;
        node.parent = forest.rank[bone.parent_index];
        // Bone positions are in model space, poses relative to the parent: a parent at (0, 10, 0)
        // and a child at (0, 12, 1) give the child (0, 2, 1).
        node.pose.translation -= bones[bone.parent_index].position;
    }
    return nodes;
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
        // The duration below takes the last time as the greatest, which holds only for sorted
        // keys. Keys of the same frame keep their order in the motion.
        std::ranges::stable_sort(keys, {}, &VmdBoneKey::frame);
        std::vector<float> times;
        std::vector<Vec4> translations, rotations;
        for (const auto* key : keys) {
            times.push_back(static_cast<float>(key->frame) / vmd_frames_per_second);
            // A key holds an offset from rest, a channel the whole translation: rest (0, 2, 1) and
            // key (0, 0.5, 0) give (0, 2.5, 1).
            translations.emplace_back(nodes[node].pose.translation + key->position, 0.0f);
            rotations.push_back(quat_to_xyzw(key->rotation));
        }
        clip.duration = std::max(clip.duration, times.back());
        clip.channels.push_back(*key_channel(ChannelKind::Translation, node, times, translations));
        clip.channels.push_back(*key_channel(ChannelKind::Rotation, node, times, rotations));
    }
    return clip;
}

}  // namespace

RuntimeSceneGraph build_pmx_scene_graph(std::span<const PmxBone> bones, std::span<const VmdMotion> motions) {
    const auto forest = order_bones(bones);
    auto nodes = bone_nodes(bones, forest);

    RuntimeSkin skin{.joints = forest.rank};
    NodesByName nodes_by_name;
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
        // Bones rest without rotation, so the inverse of a bind pose is just the move back to the
        // origin.
        skin.inverse_bind_matrices.push_back(translation_matrix(-bones[bone].position));
        // Of several bones with one name, the last gets the keys.
        nodes_by_name[bones[bone].name] = skin.joints[bone];
    }

    std::vector<AnimationClip> clips;
    for (const auto& motion : motions) {
        if (auto clip = build_vmd_clip(motion, nodes_by_name, nodes)) clips.push_back(*std::move(clip));
    }
    return build_runtime_scene_graph(std::move(nodes), {std::move(skin)}, std::move(clips));
}

}  // namespace kestrune
