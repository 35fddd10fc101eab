#pragma once

#include "render/passes/scene.hpp"

namespace kestrune {

/// Draws the bones of the model's current pose over a tone-mapped picture.
void draw_skeleton(gpu::Pass& pass, const Scene& scene, const RuntimeModel& model);

}  // namespace kestrune
