/*
 * Creates the floating-point target for the scene and later resolves it into another pass with one
 * fullscreen draw. The target's own sample count selects the fragment shader, so the caller passes
 * no flag for it. Exposure and whether the model counts as lit reach that shader in one uniform
 * block.
 */
#include "render/passes/tone_mapping.hpp"

#include <algorithm>

#include "render/gpu/device.hpp"

namespace kestrune {
namespace {

/// Normals, matcaps, lines, points and unlit materials are colours already, which the curve would only falsify.
bool is_lit(const GpuModel& model, const ViewSettings& view) {
    if (model.is_point_cloud()) return false;
    if (view.shading_mode == ShadingMode::Solid) return !view.matcap;
    const auto& source = *model.source;
    // One lit sub-mesh is enough: the flag covers the whole draw, so unlit parts beside it are
    // treated as lit too.
    const auto takes_light = [&](const SubMesh& unit) { return !source.materials[unit.material].unlit; };
    return view.shading_mode == ShadingMode::Textured && std::ranges::any_of(source.sub_meshes, takes_light);
}

}  // namespace

gpu::Framebuffer create_scene_target(gpu::Size size, bool multisampled) {
    return gpu::Framebuffer({.label = "Scene Target",
                             .size = size,
                             .format = gpu::Format::Rgba16Float,
                             .depth = true,
                             .multisampled = multisampled});
}

void draw_tone_mapped(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Framebuffer& scene_target,
                      float exposure) {
    const bool multisampled = scene_target.is_multisampled();
    pass.use(scene.shaders.get({"fullscreen.vert", multisampled ? "tonemap.frag" : "tonemap_stretched.frag"}));
    // Stops become a factor here: 0 gives 1, 1 gives 2 and -1 gives 0.5.
    pass.set_block("TonemapUniform", TonemapUniform{std::exp2(exposure), multisampled ? gpu::device().samples : 1,
                                                    is_lit(model, scene.frame.view)});
    pass.bind("scene", scene_target.color());
    pass.draw_fullscreen();
}

}  // namespace kestrune
