#pragma once

#include "model-import/import_model.hpp"

namespace kestrune {

enum class GltfMode {
    /// For a caller that can draw from the source document: the scene of a skinned or animated file stays empty, and
    /// compressed primitives are counted though not read.
    Lenient,
    /// For a caller that has only the scene: it is always filled, and geometry that is all compressed is an error.
    Strict,
};

/// The result keeps its `GltfSource`.
Result<ImportedModel, ImportError> import_gltf(const std::string& path, GltfMode mode);

}  // namespace kestrune
