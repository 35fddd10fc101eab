/*
 * Joins each joint to the nearest joint above it in one forward pass, which needs parents to come
 * before children.
 */
#include "scene/skeleton.hpp"

namespace kestrune {

std::vector<Vec3> collect_skeleton_line_points(const RuntimeSceneGraph& graph, const Mat4& model_matrix) {
    const auto& nodes = graph.nodes;
    const auto position = [&](std::size_t node) { return transform_point(model_matrix, nodes[node].world_matrix[3]); };

    std::vector<Vec3> points;
    std::vector<std::optional<std::size_t>> joint_above(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A plain node hands on the joint above it: for joint A, plain node B and joint C in a
        // chain, the line runs from A to C.
        if (const auto parent = nodes[i].parent)
            joint_above[i] = nodes[*parent].is_joint ? parent : joint_above[*parent];
        if (nodes[i].is_joint && joint_above[i]) points.insert(points.end(), {position(*joint_above[i]), position(i)});
    }
    return points;
}

}  // namespace kestrune
