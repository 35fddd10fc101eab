#pragma once

#include "render/passes/draw_units.hpp"

namespace kestrune {

/// Draws the model's triangles and any points beside them, or its points alone, in the frame's shading mode, as
/// premultiplied radiance. `matcap` is needed only when the frame has chosen one. With `portions`, only their present
/// one is drawn. `triangles` may stand in for the model's own, with the same draw units.
void draw_surfaces(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Texture& matcap = {},
                   DrawPortions* portions = nullptr, const GpuPrimitives* triangles = nullptr);

}  // namespace kestrune
