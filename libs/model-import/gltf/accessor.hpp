#pragma once

#include "model-import/gltf/source.hpp"

// Every read gives nothing when the accessor is absent, has a type that its use does not allow, or does not lie inside
// its view and buffer. Sparse values are applied. The lists of one primitive may differ in length.

namespace kestrune::gltf {

/// An accessor without a view is zeros that no data stands behind, so only this limits its count.
inline constexpr std::uint64_t max_elements_without_view = 1 << 22;

/// Positions, normals, translations and scales. Quantised ones go through `read_accessor_vec3`.
std::optional<Bulk<Vec3>> read_vectors(const GltfSource& source, Link accessor);
std::optional<Bulk<Vec4>> read_tangents(const GltfSource& source, Link accessor);
/// Unsigned integers are scaled to 0..1. Signed ones go through `read_accessor_vec2`.
std::optional<Bulk<Vec2>> read_texcoords(const GltfSource& source, Link accessor);
/// Alpha is 1 where the file has none.
std::optional<Bulk<Vec4>> read_colors(const GltfSource& source, Link accessor);
std::optional<Bulk<UVec4>> read_joints(const GltfSource& source, Link accessor);
std::optional<Bulk<Vec4>> read_weights(const GltfSource& source, Link accessor);
/// Not tested against the number of vertices.
std::optional<Bulk<std::uint32_t>> read_indices(const GltfSource& source, Link accessor);
std::optional<Bulk<Mat4>> read_matrices(const GltfSource& source, Link accessor);
std::optional<Bulk<float>> read_key_times(const GltfSource& source, Link accessor);
/// As x, y, z, w.
std::optional<Bulk<Vec4>> read_rotations(const GltfSource& source, Link accessor);

/// How many elements a read would give, without making it.
std::uint64_t readable_count(const GltfSource& source, Link accessor);

/// Reads of any component type that do not consult the accessor's type. What lies past the end of the view is 0, and
/// sparse values are applied. Nothing when the whole buffer is too small for that many elements.
std::optional<Bulk<Vec3>> read_accessor_vec3(const GltfSource& source, const Accessor& accessor);
std::optional<Bulk<Vec2>> read_accessor_vec2(const GltfSource& source, const Accessor& accessor);

/// 0 past the end of `data`.
float read_accessor_component(ByteSpan data, std::uint64_t position, ComponentType type, bool normalized);

}  // namespace kestrune::gltf
