#pragma once

#include <string>

#include "base/on_demand.hpp"
#include "base/result.hpp"
#include "model-import/gltf/source.hpp"

namespace kestrune {

/// The JSON chunk of a GLB file with its members sorted, "isBone" on every joint and "isSkinnedMesh" on every mesh that
/// a skinned node draws. Absent for a text file; fails for a chunk that is not strictly JSON or nests too deeply.
/// It keeps a copy of the chunk, and none of the source's buffers or images.
OnDemand<Result<std::string>> read_glb_json_chunk(const GltfSource& source);

}  // namespace kestrune
