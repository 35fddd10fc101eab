#pragma once

#include <span>

#include "model-import/pmx/parser.hpp"
#include "scene/runtime_scene_graph.hpp"

namespace kestrune {

/// A node for each bone, one skin whose joint i is bone i, and a clip for each motion that moves one of them. A parent
/// that is out of range or closes a cycle is none.
RuntimeSceneGraph build_pmx_scene_graph(std::span<const PmxBone> bones, std::span<const VmdMotion> motions);

}  // namespace kestrune
