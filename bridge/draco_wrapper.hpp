#pragma once

#include <cstddef>
#include <cstdint>

// A flat interface over the Draco decoder. Every handle argument may be null, and no exception crosses it.

extern "C" {

/// One decoded triangle mesh, used by one thread at a time.
struct draco_mesh;

/// Null when the bytes are not a Draco triangle mesh. The caller releases the result with `draco_mesh_free`.
/// Decoding may take 20 ms of processor time and a millisecond for each KiB of the stream, and then a second more.
draco_mesh* draco_decode_mesh(const void* data, std::size_t size);

/// `draco_decode_mesh` with `extra_ms` in place of that second. `used_extra_ms`, when given, receives how much of
/// that extra time the decoding took.
draco_mesh* draco_decode_mesh_within(const void* data, std::size_t size, std::uint32_t extra_ms,
                                     std::uint32_t* used_extra_ms);

void draco_mesh_free(draco_mesh* mesh);

std::uint32_t draco_mesh_num_points(const draco_mesh* mesh);
std::uint32_t draco_mesh_num_faces(const draco_mesh* mesh);

/// Writes `components` floats for every point and returns 1. Components that the attribute lacks, and values that
/// cannot be converted, are 0. Returns 0 and writes nothing when there is no such attribute or `out` is too short.
int draco_mesh_copy_attribute_f32(const draco_mesh* mesh, std::int32_t unique_id, std::uint32_t components, float* out,
                                  std::size_t out_length);

/// Writes three point indices for every face and returns how many it wrote: none when `out` is too short.
std::size_t draco_mesh_copy_indices(const draco_mesh* mesh, std::uint32_t* out, std::size_t out_length);
}
