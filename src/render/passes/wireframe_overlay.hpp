#pragma once

#include "render/passes/scene.hpp"

namespace kestrune {

/// Draws the edges of the source's polygons, if the frame asks for them: over the surfaces that the pass holds, or in
/// wireframe mode alone, with the hidden ones faint.
void draw_wireframe(gpu::Pass& pass, const Scene& scene, GpuModel& model);

}  // namespace kestrune
