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

/// The result keeps its `GltfSource`. A file is refused for an extension only where its geometry needs a compression
/// that is not read; see `unread_gltf_extensions` for the others.
Result<ImportedModel, ImportError> import_gltf(const std::string& path, GltfMode mode);

/// The mesh diagnostic of a document from the primitives that `drawn_at` each node with a mesh, where the scene and
/// its instances put them. The runtime loaders make it themselves for the files whose geometry only they read.
OnDemand<DiagnosticMesh> gltf_diagnostic_mesh(const gltf::Document& document,
                                              std::span<const gltf::Placement> placements,
                                              const gltf::NodeInstances& instances,
                                              FunctionRef<std::span<const ImportedPrimitive>(std::size_t)> drawn_at);

/// The extensions that the file uses or requires and the viewer does not read, each once, in the file's order.
std::vector<std::string> unread_gltf_extensions(const gltf::Document& document);

}  // namespace kestrune
