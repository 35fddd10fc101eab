#pragma once

#include <vector>

#include "scene/runtime_scene_graph.hpp"

namespace kestrune {

/// The bones of the current pose as a line list: for every joint below another, where that one and then the joint
/// stand, taken through `model_matrix`.
std::vector<Vec3> collect_skeleton_line_points(const RuntimeSceneGraph& graph, const Mat4& model_matrix);

}  // namespace kestrune
