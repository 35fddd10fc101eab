#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "model-import/gltf/source.hpp"
#include "model-import/imported_scene.hpp"

struct draco_decoder;

namespace kestrune::gltf {

struct DracoDecoderRelease {
    void operator()(draco_decoder* decoder) const;
};

/// The processor time that the Draco streams of one file share, and the process that decodes them. A stream may
/// always take a millisecond for each KiB of it; what one takes beyond that comes from here, a second at most, so that
/// a file of many crafted streams cannot hold a load for long. A stream that the process does not survive costs
/// another, so once a few of a file's streams have failed, the others are not decoded: the streams of one file come
/// from one writer. Primitives may be decoded on several threads at once; their streams take turns.
struct DracoBudget {
    std::atomic<std::uint32_t> extra_ms = 4000;
    std::atomic<std::uint32_t> failures_left = 4;
    std::once_flag decoder_made;
    std::unique_ptr<draco_decoder, DracoDecoderRelease> decoder;
};

/// The triangles and attributes of a KHR_draco_mesh_compression primitive. Nothing when it is not compressed or cannot
/// be decoded, also when it cannot be decoded within the budget.
std::optional<ImportedPrimitive> decode_draco_primitive(const GltfSource& source, const Primitive& primitive,
                                                        DracoBudget& budget);

}  // namespace kestrune::gltf
