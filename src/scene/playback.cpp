#include "scene/playback.hpp"

#include <algorithm>
#include <glm/ext/quaternion_common.hpp>

#include "model-import/fbx/layered_curves.hpp"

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

std::size_t key_count(const AnimationChannel& channel) {
    const std::size_t count = std::min(channel.key_times.size(), channel.values.size());
    if (channel.interpolation != KeyInterpolation::CubicSpline) return count;
    return std::min(count, channel.tangents.size() / 2);
}

/// The spline between two keys `span` seconds apart, whose slopes are given per second.
Vec4 hermite(Vec4 from, Vec4 leaving, Vec4 to, Vec4 arriving, float span, float s) {
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * from + (s3 - 2 * s2 + s) * span * leaving + (3 * s2 - 2 * s3) * to +
           (s3 - s2) * span * arriving;
}

/// A cubic spline's rotation is normalised after the spline, a linear one turns along the shorter arc.
Vec4 value_between(const AnimationChannel& channel, KeyInterval keys) {
    const Vec4& from = channel.values[keys.before];
    const Vec4& to = channel.values[keys.after];
    switch (channel.interpolation) {
        case KeyInterpolation::Step: return from;
        case KeyInterpolation::CubicSpline: {
            const float span = channel.key_times[keys.after] - channel.key_times[keys.before];
            return hermite(from, channel.tangents[2 * keys.before + 1], to, channel.tangents[2 * keys.after], span,
                           keys.fraction);
        }
        case KeyInterpolation::Linear: break;
    }
    if (channel.kind != ChannelKind::Rotation) return glm::mix(from, to, keys.fraction);
    return quat_to_xyzw(glm::slerp(unit_quaternion(from), unit_quaternion(to), keys.fraction));
}

Vec4 value_at(const AnimationChannel& channel, std::size_t count, float time) {
    if (channel.curves) return fbx::evaluate_layered_curves(*channel.curves, time);
    return value_between(channel, find_key_interval(std::span(channel.key_times).first(count), time));
}

void apply_channel(const AnimationChannel& channel, float time, std::span<SceneNode> nodes) {
    const std::size_t count = key_count(channel);
    if ((count == 0 && !channel.curves) || channel.target_node >= nodes.size()) return;

    const Vec4 value = value_at(channel, count, time);
    SceneNode& node = nodes[channel.target_node];
    switch (channel.kind) {
        case ChannelKind::Translation: node.pose.translation = value; break;
        case ChannelKind::Rotation: node.pose.rotation = unit_quaternion(value); break;
        case ChannelKind::Scale: node.pose.scale = value; break;
    }
}

void restore_rest_pose(RuntimeSceneGraph& graph) {
    return_to_rest_pose(graph);
    graph.posed_time.reset();
    ++graph.pose_revision;
}

/// A clip of no length poses the nodes and stands still.
bool runs(const AnimationClip& clip) { return clip.duration > 0.0f; }

}  // namespace

void play_clip(RuntimeSceneGraph& graph, std::size_t clip) {
    if (clip >= graph.clips.size()) return;
    const AnimationClip& chosen = graph.clips[clip];
    if (!runs(chosen) && chosen.channels.empty()) return;
    // Nodes that this clip leaves alone must not keep the pose that the previous clip left them in.
    restore_rest_pose(graph);
    graph.playback = runs(chosen) ? PlaybackState::Playing : PlaybackState::Paused;
    graph.clip = clip;
    graph.time = 0.0f;
}

void start_first_clip(std::span<RuntimeSceneGraph> graphs) {
    for (RuntimeSceneGraph& graph : graphs) {
        if (!graph.clips.empty() && runs(graph.clips.front())) play_clip(graph, 0);
    }
}

void pause_playback(RuntimeSceneGraph& graph) {
    if (graph.playback == PlaybackState::Playing) graph.playback = PlaybackState::Paused;
}

void resume_playback(RuntimeSceneGraph& graph) {
    if (graph.playback == PlaybackState::Paused && runs(graph.clips[graph.clip])) {
        graph.playback = PlaybackState::Playing;
    }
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
    if (graph.time > clip.duration) {
        graph.time = graph.looping && runs(clip) ? std::fmod(graph.time, clip.duration) : clip.duration;
    }
    if (graph.posed_time == graph.time) return;

    for (const AnimationChannel& channel : clip.channels) apply_channel(channel, graph.time, graph.nodes);
    compute_node_transforms(graph);
    graph.posed_time = graph.time;
    ++graph.pose_revision;
}

void rest_in_still_clip(RuntimeSceneGraph& graph, std::size_t clip) {
    if (clip >= graph.clips.size() || runs(graph.clips[clip])) return;
    for (const AnimationChannel& channel : graph.clips[clip].channels) apply_channel(channel, 0.0f, graph.nodes);
    compute_node_transforms(graph);
    rest_in_current_pose(graph);
    ++graph.pose_revision;
}

const RuntimeSceneGraph* leading_graph(std::span<const RuntimeSceneGraph> graphs) {
    for (const RuntimeSceneGraph& graph : graphs) {
        if (graph.playback != PlaybackState::Stopped) return &graph;
    }
    return graphs.empty() ? nullptr : &graphs.front();
}

}  // namespace kestrune
