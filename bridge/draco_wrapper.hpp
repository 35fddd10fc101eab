#pragma once

#include <cstddef>
#include <cstdint>

// A flat interface over the Draco decoder. Every handle argument may be null, and no exception crosses it.

extern "C" {

/// One decoded triangle mesh, used by one thread at a time.
struct draco_mesh;

/// Decodes the streams of one file, one after another, in one process of its own, which it starts for the first, and
/// within one allowance of processor time (see draco_budget.hpp). Used by any number of threads.
struct draco_decoder;

/// Why a stream gave no mesh.
enum draco_status {
    DRACO_DECODED = 0,
    /// Not a triangle mesh, or damaged.
    DRACO_MALFORMED = 1,
    DRACO_TIMED_OUT = 2,
    DRACO_OVER_MEMORY = 3,
    /// The decoder's program could not be started.
    DRACO_NOT_STARTED = 4,
    /// Not decoded: so many of the file's streams have failed that the rest are left out.
    DRACO_LEFT_OUT = 5,
};

/// Null when the bytes are not a Draco triangle mesh. The caller releases the result with `draco_mesh_free`.
/// The stream is decoded as a file's only one.
draco_mesh* draco_decode_mesh(const void* data, std::size_t size);

/// Null only when there is no memory for it. The caller releases it with `draco_decoder_free`, which ends its process.
draco_decoder* draco_decoder_new();
void draco_decoder_free(draco_decoder* decoder);

/// `draco_decode_mesh` for one of the decoder's file's streams. `status`, when given, receives a `draco_status`.
draco_mesh* draco_decoder_decode(draco_decoder* decoder, const void* data, std::size_t size, int* status);

void draco_mesh_free(draco_mesh* mesh);

std::uint32_t draco_mesh_num_points(const draco_mesh* mesh);
std::uint32_t draco_mesh_num_faces(const draco_mesh* mesh);

/// How many components each value of the attribute has: 0 when there is no such attribute.
std::uint32_t draco_mesh_attribute_components(const draco_mesh* mesh, std::int32_t unique_id);

/// Writes `components` floats for every point and returns 1. Components that the attribute lacks, and values that
/// cannot be converted, are 0. Returns 0 and writes nothing when there is no such attribute or `out` is too short.
int draco_mesh_copy_attribute_f32(const draco_mesh* mesh, std::int32_t unique_id, std::uint32_t components, float* out,
                                  std::size_t out_length);

/// Writes three point indices for every face and returns how many it wrote: none when `out` is too short.
std::size_t draco_mesh_copy_indices(const draco_mesh* mesh, std::uint32_t* out, std::size_t out_length);
}
