/*
 * Drives the animation of a scene graph as a small state machine. The controls change state, clip
 * and time; advancing then samples the clip's channels into node poses, recomputes the world
 * matrices and records the time it posed. A later call at the same time skips that work. Advancing
 * and resuming index the clip list without a check, so they rely on `play_clip` having checked the
 * index.
 */
#include "scene/playback.hpp"

#include <cmath>

namespace kestrune {
namespace {

Quat unit_quaternion(Vec4 xyzw) { return glm::normalize(quat_from_xyzw(xyzw)); }

void apply_channel(const AnimationChannel& channel, float time, std::span<SceneNode> nodes) {
    if (!channel.track || channel.target_node >= nodes.size()) return;

    const Vec4 value = evaluate_track(*channel.track, time);
    SceneNode& node = nodes[channel.target_node];
    switch (channel.kind) {
        case ChannelKind::Translation: node.pose.translation = value; break;
        case ChannelKind::Rotation: node.pose.rotation = unit_quaternion(value); break;
        case ChannelKind::Scale: node.pose.scale = value; break;
    }
}

void restore_rest_pose(RuntimeSceneGraph& graph) {
    return_to_rest_pose(graph);
    // Without a posed time the next advance poses the nodes even at time 0, where an old value of
    // 0 would make it return early.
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
    // With a duration of 2, time 2.5 wraps to 0.5 when looping and is held at 2 otherwise. A clip
    // of no length is held at 0, which also keeps `fmod` from a divisor of zero.
    if (graph.time > clip.duration) {
        graph.time = graph.looping && runs(clip) ? std::fmod(graph.time, clip.duration) : clip.duration;
    }
    if (graph.posed_time == graph.time) return;

    for (const AnimationChannel& channel : clip.channels) apply_channel(channel, graph.time, graph.nodes);
    // Channels write only local poses, so the world matrices must follow once all channels are
    // applied.
    compute_node_transforms(graph);
    graph.posed_time = graph.time;
    ++graph.pose_revision;
}

void rest_in_still_clip(RuntimeSceneGraph& graph, std::size_t clip) {
    if (clip >= graph.clips.size() || runs(graph.clips[clip])) return;
    for (const AnimationChannel& channel : graph.clips[clip].channels) apply_channel(channel, 0.0f, graph.nodes);
    compute_node_transforms(graph);
    // Comes after the matrices, because the rest pose stores them too.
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
