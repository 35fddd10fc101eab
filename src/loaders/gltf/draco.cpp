#include "loaders/gltf/draco.hpp"

#include <algorithm>
#include <mutex>

#include "base/function.hpp"
#include "bridge/draco_wrapper.hpp"
#include "utils/logger.hpp"

namespace kestrune::gltf {
namespace {

/// Empty when the attribute is absent.
template <class Vector>
Bulk<Vector> copy_draco_attribute(const draco_mesh& mesh, Link id) {
    constexpr std::uint32_t components = Vector::length();

    if (!id) return {};
    Bulk<Vector> values(draco_mesh_num_points(&mesh));
    const int copied =
        draco_mesh_copy_attribute_f32(&mesh, static_cast<std::int32_t>(*id), components,
                                      reinterpret_cast<float*>(values.data()), values.size() * components);
    if (!copied) values.clear();
    return values;
}

Bulk<std::uint32_t> copy_draco_indices(const draco_mesh& mesh) {
    Bulk<std::uint32_t> indices(std::size_t{draco_mesh_num_faces(&mesh)} * 3);
    indices.resize(draco_mesh_copy_indices(&mesh, indices.data(), indices.size()));
    return indices;
}

Bulk<Vec4> opaque_colors(Bulk<Vec4> colors) {
    for (auto& color : colors) color.a = 1.0f;
    return colors;
}

Bulk<UVec4> joint_indices(const Bulk<Vec4>& values) {
    Bulk<UVec4> joints(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (int k = 0; k < 4; ++k) joints[i][k] = saturating_cast<std::uint32_t>(values[i][k]);
    }
    return joints;
}

/// Less by one unless it is 0 already, which other threads may have made it. True for the one call that makes it 0.
bool take_one(std::atomic<std::uint32_t>& count) {
    auto left = count.load();
    while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

std::string_view failure_reason(int status) {
    switch (status) {
        case DRACO_TIMED_OUT: return "it took longer than it may";
        case DRACO_OVER_MEMORY: return "it needed more memory than it may take";
        case DRACO_NOT_STARTED: return "the decoder could not be started";
        default: return "it is damaged or not a triangle mesh";
    }
}

/// Made for the file's first stream, by the thread that decodes it.
draco_decoder* decoder_of(DracoBudget& budget) {
    std::call_once(budget.decoder_made, [&] { budget.decoder.reset(draco_decoder_new()); });
    return budget.decoder.get();
}

draco_mesh* decode_within(ByteSpan bytes, DracoBudget& budget) {
    // What one stream may take of the file's time: as much as a stream has to itself.
    constexpr std::uint32_t max_extra_ms = 1000;

    if (budget.failures_left == 0) return nullptr;
    auto* decoder = decoder_of(budget);

    // Taken before the decoding, so that streams decoded at the same time cannot take more than there is together.
    auto left = budget.extra_ms.load();
    std::uint32_t extra_ms = 0;
    do {
        extra_ms = std::min(left, max_extra_ms);
    } while (!budget.extra_ms.compare_exchange_weak(left, left - extra_ms));

    std::uint32_t used_ms = 0;
    int status = DRACO_DECODED;
    auto* mesh = draco_decoder_decode(decoder, bytes.data(), bytes.size(), extra_ms, &used_ms, &status);
    budget.extra_ms += extra_ms - std::min(used_ms, extra_ms);
    if (mesh) return mesh;
    log_warn("GLTF: a Draco stream of {} bytes is left out: {}", bytes.size(), failure_reason(status));
    if (take_one(budget.failures_left))
        log_warn("GLTF: the file's Draco streams keep failing to decode; the rest of them are left out");
    return nullptr;
}

}  // namespace

void DracoDecoderRelease::operator()(draco_decoder* decoder) const { draco_decoder_free(decoder); }

std::optional<ImportedPrimitive> decode_draco_primitive(const GltfSource& source, const Primitive& primitive,
                                                        DracoBudget& budget) {
    const auto bytes = primitive.draco ? view_bytes(source, primitive.draco->view) : std::nullopt;
    if (!bytes) return std::nullopt;
    const Owned<draco_mesh, draco_mesh_free> mesh(decode_within(*bytes, budget));
    if (!mesh) return std::nullopt;

    const auto& ids = primitive.draco->attribute_ids;
    ImportedPrimitive decoded{.material = primitive.material,
                              .positions = copy_draco_attribute<Vec3>(*mesh, ids.position),
                              .normals = copy_draco_attribute<Vec3>(*mesh, ids.normal),
                              .colors = opaque_colors(copy_draco_attribute<Vec4>(*mesh, ids.color)),
                              .joints = joint_indices(copy_draco_attribute<Vec4>(*mesh, ids.joints)),
                              .weights = copy_draco_attribute<Vec4>(*mesh, ids.weights),
                              .indices = copy_draco_indices(*mesh)};
    if (decoded.positions.empty()) return std::nullopt;
    // The vertices carry two sets.
    for (const auto id : std::span(ids.texcoords).first(std::min<std::size_t>(ids.texcoords.size(), 2))) {
        decoded.uv_sets.emplace_back(copy_draco_attribute<Vec2>(*mesh, id));
    }
    return decoded;
}

}  // namespace kestrune::gltf
