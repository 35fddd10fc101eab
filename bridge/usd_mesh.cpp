/*
 * Answers queries about one mesh prim through a handle that usd_mesh_open makes. Plain arrays go
 * through get_array, which lends the value to the caller, while subset indices are copied into the
 * list. Materials, both of the mesh and of its subsets, are looked up through the OpenStage that
 * the handle refers to, so that they share one table of instanced materials.
 */
#include "bridge/usd_support.hpp"
#include "usd/schema/mesh.hpp"

using namespace kestrune;
using namespace kestrune::bridge;

namespace {

// Shared path of the plain array getters: read picks the value from the prim, and null means that
// the mesh has none. A value holds either floats or ints, and is_floating decides which of the two
// is passed on. The value goes to lend_array along with its elements, so that the array can keep
// their owner alive.
template <class Array, class Read>
std::int32_t get_array(usd_mesh_handle mesh, Array* out, Read read) {
    if (!mesh || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&]() -> std::int32_t {
        const usd::ValuePtr value = read(mesh->prim);
        if (!value) return USD_ERR_NO_DATA;
        return value->is_floating() ? lend_array(value, value->floats, *out) : lend_array(value, value->ints, *out);
    });
}

// Vertex and varying both mean one value for each point of a mesh, so they share a result. An
// empty or unknown name counts as unstated.
usd_interpolation interpolation_of(const usd::Primvar& primvar) {
    const auto name = primvar.interpolation;
    if (name == "constant") return USD_INTERPOLATION_CONSTANT;
    if (name == "uniform") return USD_INTERPOLATION_PER_FACE;
    if (name == "vertex" || name == "varying") return USD_INTERPOLATION_PER_POINT;
    return name == "faceVarying" ? USD_INTERPOLATION_PER_CORNER : USD_INTERPOLATION_UNSTATED;
}

// The search starts at the parent, so an instance prim does not count as inside itself; only what
// lies below it does.
bool is_inside_instance(const usd::Prim& prim) {
    for (const usd::Prim* above = prim.parent; above; above = above->parent) {
        if (above->is_instance) return true;
    }
    return false;
}

}  // namespace

// Gives one prim for all copies of a material that instancing makes. Copies are recognised by the
// list of specs behind their opinions, and try_emplace keeps the first copy asked for. If /A/Mat
// and /B/Mat come from the same specs and /A/Mat is looked up first, both give /A/Mat from then
// on. A material outside instances is returned as it is.
const usd::Prim* kestrune::bridge::OpenStage::bound_material(const usd::Prim& prim) {
    const usd::Prim* material = bindings.bound_material(prim);
    if (!material || !is_inside_instance(*material)) return material;
    std::vector<const usd::PrimSpec*> specs;
    for (const auto& opinion : material->opinions) specs.push_back(opinion.spec);
    return instanced_materials.try_emplace(std::move(specs), material).first->second;
}

std::int32_t usd_mesh_open(usd_stage_handle stage, const char* prim_path, usd_mesh_handle* out_mesh) {
    return open_prim(stage, prim_path, usd::is_mesh, out_mesh);
}

void usd_mesh_close(usd_mesh_handle mesh) { delete mesh; }

std::int32_t usd_mesh_get_points(usd_mesh_handle mesh, usd_float_array* out) {
    return get_array(mesh, out, usd::mesh_points);
}

std::int32_t usd_mesh_get_normals(usd_mesh_handle mesh, usd_float_array* out) {
    return get_array(mesh, out, [](const usd::Prim& prim) { return usd::mesh_normals(prim).values; });
}

std::int32_t usd_mesh_get_uvs(usd_mesh_handle mesh, usd_float_array* out) {
    return get_array(mesh, out, [](const usd::Prim& prim) { return usd::mesh_uvs(prim).values; });
}

std::int32_t usd_mesh_get_named_uvs(usd_mesh_handle mesh, const char* name, usd_float_array* out,
                                    usd_interpolation* out_interpolation) {
    if (!mesh || !name || !out || !out_interpolation) return USD_ERR_INVALID_PRIM;
    return guarded([&]() -> std::int32_t {
        // Values and interpolation come from this one lookup, so when it falls back to other
        // coordinates, the interpolation reported is theirs and not that of the requested name.
        const auto uvs = usd::mesh_uvs(mesh->prim, name);
        if (!uvs.values) return USD_ERR_NO_DATA;
        *out_interpolation = interpolation_of(uvs);
        return lend_array(uvs.values, uvs.values->floats, *out);
    });
}

std::int32_t usd_mesh_get_face_vertex_counts(usd_mesh_handle mesh, usd_uint32_array* out) {
    return get_array(mesh, out, usd::mesh_face_vertex_counts);
}

std::int32_t usd_mesh_get_face_vertex_indices(usd_mesh_handle mesh, usd_uint32_array* out) {
    return get_array(mesh, out, usd::mesh_face_vertex_indices);
}

std::int32_t usd_mesh_get_layout(usd_mesh_handle mesh, usd_mesh_layout* out) {
    if (!mesh || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        out->normals = interpolation_of(usd::mesh_normals(mesh->prim));
        out->uvs = interpolation_of(usd::mesh_uvs(mesh->prim));
        out->left_handed = usd::is_left_handed(mesh->prim);
        return USD_OK;
    });
}

std::int32_t usd_mesh_get_uv_set_count(usd_mesh_handle mesh, std::int32_t* out) {
    if (!mesh || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        *out = static_cast<std::int32_t>(usd::mesh_uv_set_count(mesh->prim));
        return USD_OK;
    });
}

std::int32_t usd_mesh_get_subsets(usd_mesh_handle mesh, usd_subset_list* out) {
    if (!mesh || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        auto subsets = usd::mesh_subsets(*mesh->owner->stage, mesh->prim);
        // Filtering comes before the allocation, so the list's count matches the entries that the
        // loop fills.
        std::erase_if(subsets, [](const usd::GeomSubset& subset) { return subset.element_type != "face"; });
        if (!allocate_list(*out, subsets.size())) return USD_ERR_ALLOC_FAILED;

        for (auto* entry = out->items; const auto& subset : subsets) {
            const auto& indices = subset.indices;
            // Only a failed allocation ends the call. A subset with no indices stays in the list
            // with an empty array.
            if (indices && copy_array(indices->ints, entry->indices) == USD_ERR_ALLOC_FAILED) {
                // This walks the whole list, including entries not yet filled, so it relies on
                // allocate_list handing them out zeroed.
                usd_free_subset_list(out);
                return USD_ERR_ALLOC_FAILED;
            }
            entry++->material_path = path_string(mesh->owner->bound_material(*subset.prim));
        }
        return USD_OK;
    });
}

std::int32_t usd_mesh_get_bound_material(usd_mesh_handle mesh, char** out_path) {
    if (!mesh || !out_path) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        const usd::Prim* material = mesh->owner->bound_material(mesh->prim);
        *out_path = path_string(material);
        // The path is written either way; the result code tells an unbound mesh apart.
        return material ? USD_OK : USD_ERR_NO_DATA;
    });
}
