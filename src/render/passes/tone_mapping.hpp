#pragma once

#include "render/gpu/pass.hpp"
#include "render/shaders.hpp"

namespace kestrune {

/// A multisampled floating-point target with depth, for the scene pass.
gpu::Framebuffer create_scene_target(gpu::Size size);

/// Resolves a scene target into sRGB colours with straight alpha. `exposure` is in stops.
void draw_tone_mapped(gpu::Pass& pass, ShaderCache& shaders, const gpu::Framebuffer& scene_target, gpu::Blend blend,
                      float exposure = 0.0f);

}  // namespace kestrune
