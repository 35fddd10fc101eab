#include "scene/playback.hpp"

#include <algorithm>
#include <glm/ext/quaternion_common.hpp>

namespace kestrune {
namespace {

/// Two neighbouring keys and how far a time lies between them. Outside the keys both are the nearest one.
struct KeyInterval {
    std::size_t before = 0;
    std::size_t after = 0;
    float fraction = 0.0f;
};

KeyInterval find_key_interval(std::span<const float> times, float time) {
    const auto after = static_cast<std::size_t>(std::ranges::upper_bound(times, time) - times.begin());
    if (after == 0) return {};
    if (after == times.size()) return {after - 1, after - 1};
    const float fraction = (time - times[after - 1]) / (times[after] - times[after - 1]);
    return {after - 1, after, std::isfinite(fraction) ? fraction : 0.0f};
}

Quat unit_quaternion(Vec4 xyzw) { return glm::normalize(quat_from_xyzw(xyzw)); }

void apply_channel(const AnimationChannel& channel, float time, std::span<SceneNode> nodes) {
    const std::size_t key_count = std::min(channel.key_times.size(), channel.values.size());
    if (key_count == 0 || channel.target_node >= nodes.size()) return;

    const KeyInterval keys = find_key_interval(std::span(channel.key_times).first(key_count), time);
    const Vec4& from = channel.values[keys.before];
    const Vec4& to = channel.values[keys.after];
    SceneNode& node = nodes[channel.target_node];
    switch (channel.kind) {
        case ChannelKind::Translation: node.translation = glm::mix(from, to, keys.fraction); break;
        case ChannelKind::Rotation:
            node.rotation = glm::normalize(glm::slerp(unit_quaternion(from), unit_quaternion(to), keys.fraction));
            break;
        case ChannelKind::Scale: node.scale = glm::mix(from, to, keys.fraction); break;
    }
}

void restore_rest_pose(RuntimeSceneGraph& graph) {
    for (SceneNode& node : graph.nodes) {
        node.translation = node.rest_translation;
        node.rotation = node.rest_rotation;
        node.scale = node.rest_scale;
        node.world_matrix = node.rest_world_matrix;
    }
    graph.posed_time.reset();
    ++graph.pose_revision;
}

}  // namespace

void play_clip(RuntimeSceneGraph& graph, std::size_t clip) {
    if (clip >= graph.clips.size() || !(graph.clips[clip].duration > 0.0f)) return;
    // Nodes that this clip leaves alone must not keep the pose that the previous clip left them in.
    restore_rest_pose(graph);
    graph.playback = PlaybackState::Playing;
    graph.clip = clip;
    graph.time = 0.0f;
}

void start_first_clip(std::span<RuntimeSceneGraph> graphs) {
    for (RuntimeSceneGraph& graph : graphs) play_clip(graph, 0);
}

void pause_playback(RuntimeSceneGraph& graph) {
    if (graph.playback == PlaybackState::Playing) graph.playback = PlaybackState::Paused;
}

void resume_playback(RuntimeSceneGraph& graph) {
    if (graph.playback == PlaybackState::Paused) graph.playback = PlaybackState::Playing;
}

void stop_playback(RuntimeSceneGraph& graph) {
    restore_rest_pose(graph);
    graph.playback = PlaybackState::Stopped;
    graph.time = 0.0f;
}

void seek_playback(RuntimeSceneGraph& graph, float seconds) {
    if (std::isfinite(seconds)) graph.time = seconds;
}

void advance_playback(RuntimeSceneGraph& graph, float elapsed_seconds) {
    if (graph.playback == PlaybackState::Stopped) return;
    const AnimationClip& clip = graph.clips[graph.clip];
    if (graph.playback == PlaybackState::Playing) graph.time += elapsed_seconds * graph.speed;
    if (graph.time > clip.duration) graph.time = graph.looping ? std::fmod(graph.time, clip.duration) : clip.duration;
    if (graph.posed_time == graph.time) return;

    for (const AnimationChannel& channel : clip.channels) apply_channel(channel, graph.time, graph.nodes);
    compute_node_transforms(graph);
    graph.posed_time = graph.time;
    ++graph.pose_revision;
}

const RuntimeSceneGraph* leading_graph(std::span<const RuntimeSceneGraph> graphs) {
    for (const RuntimeSceneGraph& graph : graphs) {
        if (graph.playback != PlaybackState::Stopped) return &graph;
    }
    return graphs.empty() ? nullptr : &graphs.front();
}

}  // namespace kestrune
