/*
 * Collects the bones of all scene graphs into one buffer and draws them with a single call. A bone
 * is two triangles whose six vertices all carry both of its ends. Being identical, they can be
 * told apart only by their index, which leaves it to the vertex shader to spread them into a
 * shape.
 */
#include "render/passes/skeleton_overlay.hpp"

#include "scene/skeleton.hpp"

namespace kestrune {
namespace {

struct BoneVertex {
    Vec3 head;
    Vec3 tail;
};

constexpr std::size_t vertices_per_bone = 6;

constexpr gpu::VertexAttribute bone_attributes[] = {
    {0, gpu::Component::Float, 3, offsetof(BoneVertex, head)},
    {1, gpu::Component::Float, 3, offsetof(BoneVertex, tail)},
};

}  // namespace

void draw_skeleton(gpu::Pass& pass, const Scene& scene, const RuntimeModel& model) {
    std::vector<BoneVertex> vertices;
    for (const auto& graph : model.scene_graphs) {
        const auto points = collect_skeleton_line_points(graph, model.model_matrix);
        // Points come in pairs, head and tail, and an odd one at the end is dropped.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            vertices.insert(vertices.end(), vertices_per_bone, {points[i], points[i + 1]});
        }
    }
    if (vertices.empty()) return;

    const gpu::Buffer buffer("Skeleton Lines Vertex Buffer", bytes_of(vertices));
    // No depth test is asked for, so bones inside the model show too.
    pass.set_state({.blend = gpu::Blend::Straight});
    pass.use(scene.shaders.get({"bone.vert", "bone.frag"}));
    pass.set_block("CameraUniform", scene.camera);
    pass.set("bone_color", highlight_color);
    pass.set_vertices(buffer, {sizeof(BoneVertex), bone_attributes});
    pass.draw(gpu::Primitive::Triangles, 0, vertices.size());
}

}  // namespace kestrune
