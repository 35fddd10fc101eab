/*
 * Decodes the Draco stream of a glTF primitive into the plain arrays of an imported one. The bytes
 * go through the file's shared budget, and each attribute is then copied out of the decoded mesh
 * as floats, with joints turned back into integers and colours given an alpha. A stream that gives
 * no mesh is logged and leaves the primitive without a result. Flags shared by all of the file's
 * primitives keep the warnings that concern the whole file to one each.
 */
#include "loaders/gltf/draco.hpp"

#include <algorithm>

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
    // One value for each point of the mesh, so all attributes line up under the same indices.
    Bulk<Vector> values(draco_mesh_num_points(&mesh));
    const int copied =
        draco_mesh_copy_attribute_f32(&mesh, static_cast<std::int32_t>(*id), components,
                                      reinterpret_cast<float*>(values.data()), values.size() * components);
    // An attribute that fails to copy counts as absent, and the rest of the primitive is still
    // used.
    if (!copied) values.clear();
    return values;
}

Bulk<std::uint32_t> copy_draco_indices(const draco_mesh& mesh) {
    Bulk<std::uint32_t> indices(std::size_t{draco_mesh_num_faces(&mesh)} * 3);
    // Cut to the number that was really copied, so no unwritten indices remain at the end.
    indices.resize(draco_mesh_copy_indices(&mesh, indices.data(), indices.size()));
    return indices;
}

/// A colour of three components is opaque; one of four keeps its alpha.
Bulk<Vec4> copy_draco_colors(const draco_mesh& mesh, Link id) {
    auto colors = copy_draco_attribute<Vec4>(mesh, id);
    // The test for empty has to stand first: it also covers a missing id, which must not be
    // dereferenced.
    if (colors.empty() || draco_mesh_attribute_components(&mesh, static_cast<std::int32_t>(*id)) >= 4) return colors;
    for (auto& color : colors) color.a = 1.0f;
    return colors;
}

Bulk<UVec4> joint_indices(const Bulk<Vec4>& values) {
    Bulk<UVec4> joints(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Joint numbers arrive as floats. A plain cast of a negative or too large float is
        // undefined in C++, hence the saturating one.
        for (int k = 0; k < 4; ++k) joints[i][k] = saturating_cast<std::uint32_t>(values[i][k]);
    }
    return joints;
}

std::string_view failure_reason(draco_status status) {
    switch (status) {
        case DRACO_TIMED_OUT: return "it took longer than it may";
        case DRACO_OVER_MEMORY: return "it needed more memory than it may take";
        // `log_left_out` handles the two statuses that concern the whole file before it asks for a
        // reason, so they do not end up here.
        default: return "it is damaged or not a triangle mesh";
    }
}

/// Says why a stream gave no mesh; what holds for all of the file's streams, once.
void log_left_out(ByteSpan bytes, draco_status status, DracoStreams& streams) {
    if (status == DRACO_NOT_STARTED) {
        // `exchange` sets the flag and returns its old value in one step, so of several threads
        // that fail at once only one sees false and logs.
        if (!streams.is_missing_decoder_said.exchange(true))
            log_warn("GLTF: the file's Draco streams are left out: the decoder could not be started");
    } else if (status == DRACO_LEFT_OUT) {
        if (!streams.is_leaving_out_said.exchange(true))
            log_warn("GLTF: the file's Draco streams keep failing to decode; the rest of them are left out");
    } else {
        log_warn("GLTF: a Draco stream of {} bytes is left out: {}", bytes.size(), failure_reason(status));
    }
}

draco_mesh* decode_stream(ByteSpan bytes, DracoStreams& streams) {
    draco_status status = DRACO_DECODED;
    // The caller owns the mesh that comes back. The status is looked at only when there is none.
    auto* mesh = streams.budget.decode({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, status);
    if (!mesh) log_left_out(bytes, status, streams);
    return mesh;
}

}  // namespace

std::optional<ImportedPrimitive> decode_draco_primitive(const GltfSource& source, const Primitive& primitive,
                                                        DracoStreams& streams) {
    const auto bytes = primitive.draco ? view_bytes(source, primitive.draco->view) : std::nullopt;
    if (!bytes) return std::nullopt;
    // Frees the mesh on every way out, which is fine because the arrays below are copies.
    const Owned<draco_mesh, draco_mesh_free> mesh(decode_stream(*bytes, streams));
    if (!mesh) return std::nullopt;

    const auto& ids = primitive.draco->attribute_ids;
    ImportedPrimitive decoded{.material = primitive.material,
                              .positions = copy_draco_attribute<Vec3>(*mesh, ids.position),
                              .normals = copy_draco_attribute<Vec3>(*mesh, ids.normal),
                              .colors = copy_draco_colors(*mesh, ids.color),
                              .joints = joint_indices(copy_draco_attribute<Vec4>(*mesh, ids.joints)),
                              .weights = copy_draco_attribute<Vec4>(*mesh, ids.weights),
                              .indices = copy_draco_indices(*mesh)};
    // Positions are the one attribute that must be there; any other may stay empty.
    if (decoded.positions.empty()) return std::nullopt;
    // The vertices carry two sets.
    for (const auto id : std::span(ids.texcoords).first(std::min<std::size_t>(ids.texcoords.size(), 2))) {
        // A set that is absent or fails to copy is still added, as an empty one, so that the
        // second set stays at index 1.
        decoded.uv_sets.emplace_back(copy_draco_attribute<Vec2>(*mesh, id));
    }
    return decoded;
}

}  // namespace kestrune::gltf
