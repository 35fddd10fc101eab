/*
 * Marks what the user has selected. The outline takes two steps: the selected units are first
 * drawn flat into a mask, and a full-screen pass then reads that mask to draw the line. The
 * bounding box is independent of both and builds its small buffers anew for each call.
 */
#include "render/passes/selection.hpp"

#include "render/passes/draw_units.hpp"

namespace kestrune {

void draw_selection_mask(const gpu::Framebuffer& mask, const Scene& scene, const GpuModel& model) {
    auto units = scene.frame.selection;
    // An index past the model's units would read beyond its sub-meshes and ranges, and a hidden
    // unit must not get an outline.
    std::erase_if(units, [&](std::size_t unit) {
        return unit >= model.source->sub_meshes.size() || !is_switched_on(scene.frame.switches.mesh_visibility, unit);
    });
    gpu::Pass pass("Outline Prepass", mask, transparent_black);
    draw_plain(pass, scene, model, model.triangles, units, Vec4(1.0f), {});
}

void draw_outline(gpu::Pass& pass, const Scene& scene, const gpu::Texture& mask) {
    constexpr float width_in_points = 2.0f;

    pass.set_state({.blend = gpu::Blend::Straight});
    pass.use(scene.shaders.get({"fullscreen.vert", "outline.frag"}));
    // At a scale factor of 1.5, the line is 3 pixels wide.
    pass.set_block("OutlineParams", OutlineParams{highlight_color, width_in_points * scene.frame.scale_factor});
    pass.bind("mask", mask);
    pass.draw_fullscreen();
}

void draw_bounding_box(gpu::Pass& pass, const Scene& scene, const Aabb& box) {
    constexpr Vec4 color(0.35f, 0.35f, 0.35f, 0.7f);
    // Pairs of indices in the order of box_corners: the lower loop, the upper loop, then the four
    // uprights.
    constexpr std::uint32_t edges[] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    static constexpr gpu::VertexAttribute position[] = {{0, gpu::Component::Float, 3, 0}};

    const gpu::Buffer vertices("Bbox Vertex Buffer", bytes_of(box_corners(box)));
    const gpu::Buffer indices("Bbox Index Buffer", bytes_of(edges));

    // Nearer surfaces hide the lines, but the lines leave the depth as it was.
    pass.set_state({gpu::Blend::Straight, gpu::Depth::Test});
    pass.use(scene.shaders.get({"mesh.vert", "plain.frag"}));
    pass.set_block("CameraUniform", scene.camera);
    pass.set("model_matrix", identity_matrix);
    pass.set("plain_color", color);
    pass.set_vertices(vertices, {sizeof(Vec3), position});
    pass.set_indices(indices);
    pass.draw_indexed(gpu::Primitive::Lines, 0, std::size(edges));
}

}  // namespace kestrune
