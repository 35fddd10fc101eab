#pragma once

#include <atomic>
#include <optional>

#include "bridge/draco_budget.hpp"
#include "model-import/gltf/source.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::gltf {

/// The Draco streams of one file: the budget that decodes them, and what the log has said of them once.
struct DracoStreams {
    bridge::DracoBudget budget;
    std::atomic<bool> is_missing_decoder_said = false;
    std::atomic<bool> is_leaving_out_said = false;
};

/// The triangles and attributes of a KHR_draco_mesh_compression primitive. Nothing when it is not compressed or cannot
/// be decoded, also when it cannot be decoded within the file's budget. Primitives may be decoded on several threads
/// at once.
std::optional<ImportedPrimitive> decode_draco_primitive(const GltfSource& source, const Primitive& primitive,
                                                        DracoStreams& streams);

}  // namespace kestrune::gltf
