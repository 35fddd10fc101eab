#pragma once

#include <cstddef>
#include <span>

#include "scene/runtime_scene_graph.hpp"

// The controls only record what is wanted; `advance_playback` poses the nodes. Speed and looping are plain fields of
// the graph.

namespace kestrune {

/// Starts the clip from time 0. A clip of no length that moves something poses the nodes and stays paused at 0.
/// Does nothing when there is no such clip or it has neither length nor channels.
void play_clip(RuntimeSceneGraph& graph, std::size_t clip);

/// Starts clip 0 of every graph whose clip 0 has a length.
void start_first_clip(std::span<RuntimeSceneGraph> graphs);

void pause_playback(RuntimeSceneGraph& graph);
/// A clip of no length stays paused.
void resume_playback(RuntimeSceneGraph& graph);

/// Returns to time 0 and to the rest pose, at once.
void stop_playback(RuntimeSceneGraph& graph);

void seek_playback(RuntimeSceneGraph& graph, float seconds);

/// Moves a playing clip on and poses the nodes at the current time. `pose_revision` grows only when there is a new
/// pose: a paused clip, or one that has run to its end, costs nothing.
void advance_playback(RuntimeSceneGraph& graph, float elapsed_seconds);

/// Makes the pose of a clip of no length the one that the graph rests in, as for an animation that holds its skeleton
/// in one pose at every time. Does nothing for a clip that has a length.
void rest_in_still_clip(RuntimeSceneGraph& graph, std::size_t clip);

/// The graph whose playback the controls show: the first that is playing or paused, else the first. Null without any.
const RuntimeSceneGraph* leading_graph(std::span<const RuntimeSceneGraph> graphs);

}  // namespace kestrune
