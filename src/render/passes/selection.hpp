#pragma once

#include "render/passes/scene.hpp"

namespace kestrune {

/// The outline prepass: makes `mask` opaque wherever a selected draw unit lies, in sight or not.
void draw_selection_mask(const gpu::Framebuffer& mask, const Scene& scene, const GpuModel& model);

/// Draws a line around the mask into a tone-mapped picture.
void draw_outline(gpu::Pass& pass, const Scene& scene, const gpu::Texture& mask);

/// Draws the edges of a box into the scene pass.
void draw_bounding_box(gpu::Pass& pass, const Scene& scene, const Aabb& box);

}  // namespace kestrune
