#pragma once

#include "model-import/gltf/source.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::gltf {

/// A primitive from its accessors, as points or as a triangle list: strips and fans are expanded, and missing normals
/// are computed. Its shape is that of the morph targets at `morph_weights`. Nothing for lines and for unreadable
/// positions, which is also what a Draco primitive has.
std::optional<ImportedPrimitive> read_gltf_primitive(const GltfSource& source, const Primitive& primitive,
                                                     std::span<const float> morph_weights = {});

/// With the primitives that can be read, in the shape of the mesh's own morph weights.
ImportedMesh read_gltf_mesh(const GltfSource& source, const Mesh& mesh);

/// How many triangles that many indices make.
std::uint64_t triangle_count(PrimitiveMode mode, std::uint64_t index_count);

}  // namespace kestrune::gltf
