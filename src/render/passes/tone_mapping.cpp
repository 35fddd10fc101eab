#include "render/passes/tone_mapping.hpp"

#include "render/gpu/device.hpp"
#include "render/uniforms.hpp"

namespace kestrune {

gpu::Framebuffer create_scene_target(gpu::Size size) {
    return gpu::Framebuffer({.label = "Scene Target",
                             .size = size,
                             .format = gpu::Format::Rgba16Float,
                             .depth = true,
                             .multisampled = true});
}

void draw_tone_mapped(gpu::Pass& pass, ShaderCache& shaders, const gpu::Framebuffer& scene_target, gpu::Blend blend,
                      float exposure) {
    pass.set_state({.blend = blend});
    pass.use(shaders.get({"fullscreen.vert", "tonemap.frag"}));
    pass.set_block("TonemapUniform", TonemapUniform{std::exp2(exposure), gpu::device().samples});
    pass.bind("scene", scene_target.color());
    pass.draw_fullscreen();
}

}  // namespace kestrune
