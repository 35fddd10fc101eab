#pragma once

#include "base/function.hpp"
#include "model-import/gltf/instancing.hpp"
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

/// The mesh diagnostic of a document from the primitives that `drawn_at` each node with a mesh, where the scene and
/// its instances put them. The runtime loaders make it themselves for the files whose geometry only they read.
OnDemand<DiagnosticMesh> gltf_diagnostic_mesh(const gltf::Document& document,
                                              std::span<const gltf::Placement> placements,
                                              const gltf::NodeInstances& instances,
                                              FunctionRef<std::span<const ImportedPrimitive>(std::size_t)> drawn_at);

}  // namespace kestrune
