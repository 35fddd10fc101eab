#pragma once

#include "render/passes/scene.hpp"

// What lies behind the model. It is painted in the colours that the user sees, and the tone-mapped model goes over it.

namespace kestrune {

/// Fills the target with the sky, or with the environment where that is the background.
void draw_sky(gpu::Pass& pass, const Scene& scene);

/// `model` may be null.
void draw_ground_grid(gpu::Pass& pass, const Scene& scene, const RuntimeModel* model);

}  // namespace kestrune
