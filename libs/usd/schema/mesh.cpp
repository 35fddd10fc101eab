/*
 * Reads mesh geometry, primvars and subsets from default values. `read_primvar` fetches the values
 * with their metadata and, when an index attribute has a value, expands them through
 * `resolve_indices` and `flatten`, so callers get plain arrays and never see indices. The normal
 * and UV readers build on it and add the order in which names are tried.
 */
#include "usd/schema/mesh.hpp"

#include "usd/property.hpp"

namespace kestrune::usd {
namespace {

constexpr std::string_view primvar_prefix = "primvars:";
constexpr std::string_view indices_suffix = ":indices";
constexpr std::uint64_t max_flattened_scalars = 1 << 28;

/// Looks up runs of `stride` scalars. False when an index is out of range.
template <class T>
bool flatten(const Bulk<T>& values, const Bulk<std::int32_t>& indices, std::size_t stride, Bulk<T>& flat) {
    // Rounds down, so an incomplete last run can't be addressed: 10 scalars with a stride of 4
    // make 2 runs.
    const auto run_count = values.size() / stride;
    // The unsigned parameter turns a negative index into a huge one, -1 into 4294967295, so one
    // comparison checks both ends.
    const auto is_in_range = [&](std::uint32_t index) { return index < run_count; };
    if (!std::all_of(indices.begin(), indices.end(), is_in_range)) return false;
    // Dividing the limit avoids a product that could overflow.
    if (indices.size() > max_flattened_scalars / stride) return false;

    flat.resize(indices.size() * stride);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // With a stride of 2, index 3 copies scalars 6 and 7.
        std::copy_n(&values[indices[i] * stride], stride, &flat[i * stride]);
    }
    return true;
}

ValuePtr resolve_indices(const Value& values, const ValuePtr& indices, std::size_t element_size) {
    if (!indices || values.size() == 0) return nullptr;
    auto flat = std::make_shared<Value>(Value{values.type});
    const auto stride = width_of(values.type.shape) * element_size;
    const bool is_sound = values.is_floating() ? flatten(values.floats, indices->ints, stride, flat->floats)
                                               : flatten(values.ints, indices->ints, stride, flat->ints);
    return is_sound ? flat : nullptr;
}

bool is_uv_set(const Prim& mesh, std::string_view name) {
    if (name.ends_with(indices_suffix) || !find_attribute(mesh, name)) return false;
    // The strongest spec may leave the type out, so the strongest one that states it is asked.
    const auto* typed =
        strongest_opinion(mesh, name, [](const PropertySpec& spec) { return !spec.type_name.empty(); }).spec;
    if (!typed || !typed->is_array) return false;

    // Needs a name that starts with `primvar_prefix`, as those listed by `mesh_uv_set_count` do.
    const auto bare = name.substr(primvar_prefix.size());
    const bool has_usual_name = bare.starts_with("st") || bare.starts_with("uv") || bare == "UVMap";
    const bool is_float_pair = value_type_named(typed->type_name) == types::float2;
    // "texCoord2f" says what it is under any name. A plain float pair needs a customary one:
    // "primvars:st1" counts, "primvars:wind" doesn't.
    return (typed->type_name == "texCoord2f" || (is_float_pair && has_usual_name)) && has_value(mesh, name);
}

}  // namespace

Primvar read_primvar(const Prim& prim, std::string_view name, ValueType type) {
    Primvar primvar{default_value(prim, name, type)};
    if (!primvar.values) return primvar;
    primvar.interpolation = property_field(prim, name, &PropertySpec::interpolation);
    // At least 1, because the stride is a multiple of it and `flatten` divides by the stride.
    primvar.element_size = std::max(property_field(prim, name, &PropertySpec::element_size).value_or(1), 1);

    if (const auto indices_name = std::string(name).append(indices_suffix); has_value(prim, indices_name)) {
        const auto indices = default_value(prim, indices_name, types::integer.array());
        // Indices that can't be used, being out of range or of another type, make the values null;
        // unexpanded values would be matched to the wrong elements.
        primvar.values = resolve_indices(*primvar.values, indices, primvar.element_size);
    }
    return primvar;
}

ValuePtr mesh_points(const Prim& mesh) { return default_value(mesh, "points", types::float3.array()); }

ValuePtr mesh_face_vertex_counts(const Prim& mesh) {
    return default_value(mesh, "faceVertexCounts", types::integer.array());
}

ValuePtr mesh_face_vertex_indices(const Prim& mesh) {
    return default_value(mesh, "faceVertexIndices", types::integer.array());
}

Primvar mesh_normals(const Prim& mesh) {
    auto primvar = read_primvar(mesh, "primvars:normals", types::float3.array());
    // An empty array counts as absent here, and the plain attribute is tried instead.
    if (primvar.values && primvar.values->size() > 0) return primvar;
    return {default_value(mesh, "normals", types::float3.array()),
            property_field(mesh, "normals", &PropertySpec::interpolation)};
}

Primvar mesh_uvs(const Prim& mesh) {
    for (const auto name : {"primvars:st", "primvars:uv", "primvars:UVMap"}) {
        if (auto primvar = read_primvar(mesh, name, types::float2.array()); primvar.values) return primvar;
    }
    return {};
}

Primvar mesh_uvs(const Prim& mesh, std::string_view name) {
    auto primvar = read_primvar(mesh, std::string(primvar_prefix).append(name), types::float2.array());
    // A named set that is missing, of another type or badly indexed falls back to the usual names.
    return primvar.values ? primvar : mesh_uvs(mesh);
}

std::size_t mesh_uv_set_count(const Prim& mesh) {
    return std::ranges::count_if(property_names(mesh, primvar_prefix),
                                 [&](std::string_view name) { return is_uv_set(mesh, name); });
}

bool is_left_handed(const Prim& mesh) { return default_token(mesh, "orientation") == "leftHanded"; }

std::vector<GeomSubset> mesh_subsets(Stage& stage, const Prim& mesh) {
    std::vector<GeomSubset> subsets;
    if (mesh.is_instance) return subsets;
    for (const Prim* child : stage.children(mesh)) {
        if (child->type_name != "GeomSubset" || !child->is_visited()) continue;
        // Without an element type the subset is of faces. `indices` may be null, and the subset is
        // listed all the same.
        subsets.push_back({child, default_token(*child, "elementType").value_or("face"),
                           default_value(*child, "indices", types::integer.array())});
    }
    return subsets;
}

}  // namespace kestrune::usd
