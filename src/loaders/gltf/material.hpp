#pragma once

#include "loaders/texture_cache.hpp"
#include "model-import/gltf/source.hpp"

namespace kestrune::gltf {

/// A metallic-roughness, specular-glossiness or unlit material. A texture that cannot be made leaves its slot empty.
/// The record's name and slot are the caller's to fill.
LoadedMaterial load_gltf_material(const GltfSource& source, const Material& material, TextureCache& cache);

}  // namespace kestrune::gltf
