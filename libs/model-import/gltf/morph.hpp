#pragma once

#include <span>

#include "model-import/gltf/source.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::gltf {

/// Gives a primitive the shape that its morph targets make at `weights`: the base plus each target's position, normal
/// and tangent offsets times the target's weight. A target without a weight, or whose weight is 0, adds nothing, and so
/// does a target list that cannot be read or the part of one beyond the primitive's vertices. Normals are added to only
/// where the primitive has them, and are not normalised here.
void apply_morph_weights(const GltfSource& source, const Primitive& primitive, std::span<const float> weights,
                         ImportedPrimitive& shape);

}  // namespace kestrune::gltf
