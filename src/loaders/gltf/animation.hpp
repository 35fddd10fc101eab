#pragma once

#include <vector>

#include "model-import/gltf/source.hpp"
#include "scene/runtime_scene_graph.hpp"

namespace kestrune::gltf {

/// A file can name one accessor from any number of channels, and one channel from any number of graphs.
std::uint64_t max_animation_bytes(const GltfSource& source);

/// Counted whole in every graph that holds it.
std::uint64_t size_in_memory(const AnimationChannel& channel);

/// A clip for every animation, with the channels that move a node, whose targets are the document's nodes, each with
/// its sampler's interpolation and a cubic spline's tangents.
Result<std::vector<AnimationClip>> read_gltf_clips(const GltfSource& source);

}  // namespace kestrune::gltf
