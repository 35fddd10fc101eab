#pragma once

#include <optional>

#include "model-import/gltf/source.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::gltf {

/// The triangles and attributes of a KHR_draco_mesh_compression primitive. Nothing when it is not compressed or cannot
/// be decoded.
std::optional<ImportedPrimitive> decode_draco_primitive(const GltfSource& source, const Primitive& primitive);

}  // namespace kestrune::gltf
