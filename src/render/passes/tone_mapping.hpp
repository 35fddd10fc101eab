#pragma once

#include "render/passes/scene.hpp"

namespace kestrune {

/// A floating-point target with depth, for the scene pass.
gpu::Framebuffer create_scene_target(gpu::Size size, bool multisampled = true);

/// Resolves the scene target that `model` was drawn into, as sRGB colours with straight alpha and in the pass's blend
/// mode. `exposure` is in stops. A target of one sample is stretched over the pass and filtered.
void draw_tone_mapped(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Framebuffer& scene_target,
                      float exposure = 0.0f);

}  // namespace kestrune
