/*
 * Puts the C functions on top of the budget and the decoded mesh. A decoder handle holds one
 * budget, and a mesh handle owns its lists, so a mesh stays usable after its decoder is freed.
 * Null handles are answered with null or 0. The copying functions check the room in the caller's
 * array first and write either everything or nothing.
 */
#include "bridge/draco_wrapper.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include "bridge/draco_budget.hpp"
#include "bridge/draco_mesh.hpp"

struct draco_decoder {
    kestrune::bridge::DracoBudget budget;
};

namespace {

// Where several attributes share an id, the first is taken. The pointer leads into the mesh and
// lasts no longer than it.
const kestrune::bridge::DecodedAttribute* find_attribute(const draco_mesh& mesh, std::int32_t unique_id) {
    const auto& attributes = mesh.decoded.attributes;
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const auto& attribute) { return attribute.unique_id == unique_id; });
    return found == attributes.end() ? nullptr : &*found;
}

}  // namespace

draco_mesh* draco_decode_mesh(const void* data, std::size_t size) {
    // Freed on return, which also ends the process started for this stream. If the decoder could
    // not be allocated, the call below gets null and returns null.
    const std::unique_ptr<draco_decoder, decltype(&draco_decoder_free)> decoder(draco_decoder_new(),
                                                                                draco_decoder_free);
    return draco_decoder_decode(decoder.get(), data, size, nullptr);
}

draco_decoder* draco_decoder_new() { return new (std::nothrow) draco_decoder; }

void draco_decoder_free(draco_decoder* decoder) { delete decoder; }

draco_mesh* draco_decoder_decode(draco_decoder* decoder, const void* data, std::size_t size, int* status) {
    draco_status outcome = DRACO_MALFORMED;
    draco_mesh* mesh = nullptr;
    // Null or empty input is reported as malformed without reaching the budget, so it does not
    // count as one of the file's failures.
    if (decoder != nullptr && data != nullptr && size != 0)
        mesh = decoder->budget.decode({static_cast<const char*>(data), size}, outcome);
    if (status) *status = outcome;
    return mesh;
}

void draco_mesh_free(draco_mesh* mesh) { delete mesh; }

std::uint32_t draco_mesh_num_points(const draco_mesh* mesh) { return mesh ? mesh->decoded.points : 0; }

std::uint32_t draco_mesh_num_faces(const draco_mesh* mesh) {
    return mesh ? static_cast<std::uint32_t>(mesh->decoded.indices.size() / 3) : 0;
}

std::uint32_t draco_mesh_attribute_components(const draco_mesh* mesh, std::int32_t unique_id) {
    const auto* attribute = mesh ? find_attribute(*mesh, unique_id) : nullptr;
    return attribute ? attribute->components : 0;
}

int draco_mesh_copy_attribute_f32(const draco_mesh* mesh, std::int32_t unique_id, std::uint32_t components, float* out,
                                  std::size_t out_length) {
    if (mesh == nullptr || components == 0 || out == nullptr) return 0;
    const auto* attribute = find_attribute(*mesh, unique_id);
    const std::uint32_t points = draco_mesh_num_points(mesh);
    // Dividing avoids a product that could overflow. With 3 components, 100 floats have room for
    // 33 points, so a mesh of 34 is refused.
    if (attribute == nullptr || out_length / components < points) return 0;

    const std::uint32_t kept = std::min(components, attribute->components);
    for (std::uint32_t point = 0; point < points; ++point, out += components) {
        // Steps by the attribute's own number of components, while `out` steps by the number asked
        // for.
        const float* value = attribute->values.data() + std::size_t{point} * attribute->components;
        // An attribute of 2 components asked for 3 gives both and then a 0; one of 4 asked for 3
        // loses its last.
        std::fill(std::copy_n(value, kept, out), out + components, 0.0f);
    }
    return 1;
}

std::size_t draco_mesh_copy_indices(const draco_mesh* mesh, std::uint32_t* out, std::size_t out_length) {
    // A mesh without faces also returns 0, so 0 alone does not mean that `out` was too short.
    if (mesh == nullptr || out == nullptr || out_length < mesh->decoded.indices.size()) return 0;
    std::copy(mesh->decoded.indices.begin(), mesh->decoded.indices.end(), out);
    return mesh->decoded.indices.size();
}
