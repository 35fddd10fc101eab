/*
 * Reads a mesh's arrays, checks them and turns them into vertices and a triangle list for each
 * material. `load_usd_mesh` runs the steps in an order that they depend on: materials come before
 * the coordinate sets that they name, vertices before triangles, and triangles before normals are
 * worked out. A corner, one face's use of a point, is the unit throughout; points, normals and
 * coordinates are looked up by it, and corners that agree in all of them may become one vertex.
 * `UsdPass` carries the running totals from mesh to mesh, and these limit the whole load.
 */
#include "loaders/usd/mesh.hpp"

#include <algorithm>
#include <numeric>

#include "base/bytes.hpp"
#include "base/parallel.hpp"
#include "geometry/facing_sum.hpp"
#include "geometry/polygon_cut.hpp"
#include "geometry/weld.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

/// References can make any number of meshes share one long array.
constexpr std::uint64_t max_values_read = std::uint64_t{1} << 31;
// Given to a corner that the file's normals do not reach, and by `smooth_normals_by_index` where
// the faces add up to next to nothing.
const Vec3 fallback_normal{0.0f, 1.0f, 0.0f};

using FloatArray = BridgeRecord<usd_float_array, usd_free_float_array>;
using IndexArray = BridgeRecord<usd_uint32_array, usd_free_uint32_array>;

/// Texture coordinates that a material names.
struct NamedUvs {
    FloatArray values;
    usd_interpolation interpolation = USD_INTERPOLATION_UNSTATED;
};

/// Normals and texture coordinates stay empty when the mesh has none.
struct MeshArrays {
    FloatArray points;
    IndexArray face_sizes;
    IndexArray corner_points;
    FloatArray normals;
    FloatArray uvs;
    usd_mesh_layout layout{};
    std::vector<NamedUvs> named_uvs;

    // `len` counts floats: 12 of them make 4 points, and one or two left over at the end are
    // dropped.
    std::uint32_t point_count() const { return points.len / 3; }
    std::span<const std::uint32_t> faces() const { return {face_sizes.data, face_sizes.len}; }
    // Summed in 64 bits, so that large face sizes can't wrap round to a total that passes the
    // check in `read_arrays`.
    std::uint64_t corner_count() const { return std::accumulate(faces().begin(), faces().end(), std::uint64_t{0}); }
    std::uint64_t value_count() const {
        return std::uint64_t{points.len} + face_sizes.len + corner_points.len + normals.len + uvs.len;
    }
};

/// The error says what is wrong with the mesh.
Result<> read_arrays(usd_mesh_handle mesh, MeshArrays& arrays) {
    if (usd_mesh_get_points(mesh, &arrays.points) != USD_OK) return fail("no points");
    if (usd_mesh_get_face_vertex_counts(mesh, &arrays.face_sizes) != USD_OK) return fail("no face vertex counts");
    if (usd_mesh_get_face_vertex_indices(mesh, &arrays.corner_points) != USD_OK) return fail("no face vertex indices");

    const auto corner_count = arrays.corner_count();
    // Indices beyond the last face are tolerated and never used. Too few would make the last faces
    // read past the array.
    if (corner_count > arrays.corner_points.len) return fail("face vertex counts that do not match its indices");
    const auto is_point = [&](std::uint32_t index) { return index < arrays.point_count(); };
    // `expand_corners` relies on this when it takes each corner's position without asking whether
    // there is one.
    if (!std::all_of(arrays.corner_points.data, arrays.corner_points.data + corner_count, is_point)) {
        return fail("face vertex indices outside its points");
    }
    // These three may fail without harm to the mesh: the arrays then stay empty and the layout
    // zeroed, so their results are not looked at.
    usd_mesh_get_normals(mesh, &arrays.normals);
    usd_mesh_get_uvs(mesh, &arrays.uvs);
    usd_mesh_get_layout(mesh, &arrays.layout);
    return {};
}

// One use of a point by a face. `index` counts through the whole mesh: in two quads, the second
// corner of the second face is 5.
struct Corner {
    std::size_t face;
    std::size_t index;
    std::size_t point;
};

/// Values that vary over a mesh, found by corner.
template <class Vector>
class CornerValues {
public:
    /// Where the file does not say how they vary, their number has to tell.
    CornerValues(const usd_float_array& array, usd_interpolation interpolation, std::size_t point_count)
        : values_(std::as_bytes(std::span(array.data, array.len))), interpolation_(interpolation) {
        if (interpolation != USD_INTERPOLATION_UNSTATED) return;
        // With 8 points, 24 values are taken as one per corner and 8 as one per point. Values per
        // face are never inferred, so this needs the file to say so.
        interpolation_ = size() > point_count ? USD_INTERPOLATION_PER_CORNER : USD_INTERPOLATION_PER_POINT;
        // Comes last to overrule the line above: a single value holds for the whole mesh.
        if (size() == 1) interpolation_ = USD_INTERPOLATION_CONSTANT;
    }

    /// Where the value of a corner is found; `missing` when it has none.
    std::uint32_t index_of(const Corner& corner) const {
        // A constant matches none of the cases below and keeps 0. The range check then serves
        // every case, so an empty array yields `missing` as well.
        std::size_t index = 0;
        if (interpolation_ == USD_INTERPOLATION_PER_FACE) index = corner.face;
        if (interpolation_ == USD_INTERPOLATION_PER_POINT) index = corner.point;
        if (interpolation_ == USD_INTERPOLATION_PER_CORNER) index = corner.index;
        return index < size() ? static_cast<std::uint32_t>(index) : missing;
    }

    std::optional<Vector> at(const Corner& corner) const {
        const auto index = index_of(corner);
        if (index == missing) return std::nullopt;
        // Loaded from bytes because the array is one of plain floats, not of vectors.
        return load_le<Vector>(&values_[std::size_t{index} * sizeof(Vector)]);
    }

    static constexpr std::uint32_t missing = UINT32_MAX;

private:
    std::size_t size() const { return values_.size() / sizeof(Vector); }

    ByteSpan values_;
    usd_interpolation interpolation_;
};

/// For each face, the texture coordinates that its material reads: 0 for the usual ones, else 1 + a named set.
Bulk<std::uint32_t> read_uv_sets(usd_mesh_handle mesh, const UsdMaterials& materials,
                                 std::span<const std::size_t> face_materials, MeshArrays& arrays) {
    // The first map spares a string lookup for each face. The second lets materials that name the
    // same set share one copy of it. Its keys view the names in `materials`, which does not change
    // during this call.
    std::unordered_map<std::size_t, std::uint32_t> set_of_material;
    std::unordered_map<std::string_view, std::uint32_t> set_by_name;
    const auto set_of = [&](std::size_t material) -> std::uint32_t {
        const std::string& name = materials.uv_sets[material];
        if (name.empty()) return 0;
        if (const auto known = set_by_name.find(name); known != set_by_name.end()) return known->second;
        NamedUvs uvs;
        if (usd_mesh_get_named_uvs(mesh, name.c_str(), &uvs.values, &uvs.interpolation) != USD_OK) {
            // A set that the mesh lacks falls back to the usual one. That is remembered too, so
            // the bridge is asked once for each name.
            return set_by_name[name] = 0;
        }
        arrays.named_uvs.push_back(std::move(uvs));
        // Taken after the push, so the first named set gets 1 and 0 stays free for the usual one.
        return set_by_name[name] = saturating_u32(arrays.named_uvs.size());
    };
    Bulk<std::uint32_t> sets(face_materials.size());
    for (std::size_t face = 0; face < face_materials.size(); ++face) {
        const auto [known, is_new] = set_of_material.try_emplace(face_materials[face]);
        if (is_new) known->second = set_of(face_materials[face]);
        sets[face] = known->second;
    }
    return sets;
}

/// What makes the vertex of a corner, other than the mesh's transform.
struct CornerKey {
    // Holds places in the arrays, not values, so equal normals stored twice keep their corners
    // apart. The set is part of it because the same place in two sets can hold different
    // coordinates.
    std::uint32_t point;
    std::uint32_t normal;
    std::uint32_t uv_set;
    std::uint32_t uv;

    bool operator==(const CornerKey&) const = default;
};

/// Makes the vertices and returns, when corners share them, the vertex of each corner.
Bulk<std::uint32_t> expand_corners(const MeshArrays& arrays, std::span<const std::uint32_t> uv_set_of_face,
                                   const Mat4& transform, bool shares_vertices, UsdMeshData& data) {
    const auto faces = arrays.faces();
    // Leaves out the surplus indices that `read_arrays` tolerates.
    const std::span corner_points(arrays.corner_points.data, arrays.corner_count());
    data.corner_count = corner_points.size();
    Bulk<std::uint32_t> first_corners(faces.size());
    // Where each face's corners start: sizes 4, 3, 4 give 0, 4, 7. These sums fit in 32 bits
    // because the total is no more than the length of the index array.
    std::exclusive_scan(faces.begin(), faces.end(), first_corners.begin(), std::uint32_t{0});
    Bulk<std::uint32_t> face_of_corner(corner_points.size());
    parallel_for(faces.size(), [&](std::size_t face) {
        // The ranges of two faces never overlap, so the faces can be filled in parallel.
        std::fill_n(face_of_corner.begin() + first_corners[face], faces[face], static_cast<std::uint32_t>(face));
    });

    const CornerValues<Vec3> points(arrays.points, USD_INTERPOLATION_PER_POINT, data.point_count);
    const CornerValues<Vec3> normals(arrays.normals, arrays.layout.normals, data.point_count);
    // The usual set goes first and the named ones follow in order, which is the numbering that
    // `read_uv_sets` gave to the faces.
    std::vector<CornerValues<Vec2>> uv_sets{{arrays.uvs, arrays.layout.uvs, data.point_count}};
    for (const auto& set : arrays.named_uvs) uv_sets.emplace_back(set.values, set.interpolation, data.point_count);
    const auto corner_at = [&](std::size_t index) {
        return Corner{face_of_corner[index], index, corner_points[index]};
    };

    Weld weld;
    // Without this step `weld` stays empty, and below each corner becomes a vertex of its own.
    if (shares_vertices && corner_points.size() < std::size_t{1} << 31) {
        const auto key_of = [&](std::size_t index) {
            const auto corner = corner_at(index);
            const auto set = uv_set_of_face[corner.face];
            return CornerKey{corner_points[index], normals.index_of(corner), set, uv_sets[set].index_of(corner)};
        };
        weld = weld_items(
            corner_points.size(), [&](std::size_t i) { return WordHash().add(key_of(i)).value(); },
            [&](std::size_t a, std::size_t b) { return key_of(a) == key_of(b); });
    }
    const bool is_welded = !weld.kept_index.empty();
    const auto vertex_count = is_welded ? weld.kept.size() : corner_points.size();
    data.vertices.resize(vertex_count);
    data.point_indices.resize(vertex_count);

    const Mat3 normal_transform = normal_matrix(transform);
    parallel_for(vertex_count, [&](std::size_t vertex) {
        // `kept` names the corner that stands for each welded vertex. Any corner of the group
        // would do, since their keys are equal.
        const auto corner = corner_at(is_welded ? weld.kept[vertex] : vertex);
        const auto normal = normals.at(corner);
        const auto uv = uv_sets[uv_set_of_face[corner.face]].at(corner);
        // Remembered for `smooth_normals_by_index`, which joins the vertices of one point again.
        data.point_indices[vertex] = static_cast<std::uint32_t>(corner.point);
        // Normals need a matrix of their own, since one that stretches unevenly would tilt them
        // off their surface. The vertical texture coordinate is turned over: 0.25 becomes 0.75.
        data.vertices[vertex] = {.position = transform_point(transform, *points.at(corner)),
                                 .normal = normal ? normalize_or_zero(normal_transform * *normal) : fallback_normal,
                                 .uv = uv ? Vec2(uv->x, 1.0f - uv->y) : Vec2(0.0f)};
    });
    // Empty when nothing was welded, which `triangulate` takes to mean that corner and vertex
    // numbers are the same.
    return std::move(weld.kept_index);
}

/// The material of each face: that of the last subset that gives it one, else the mesh's own.
std::vector<std::size_t> face_materials(UsdPass& pass, usd_mesh_handle mesh, std::size_t face_count) {
    const auto material_at = [&](const std::string& path) {
        return path.empty() ? default_usd_material(pass.materials)
                            : load_usd_material(pass.stage, path, pass.materials);
    };
    BridgeRecord<usd_subset_list, usd_free_subset_list> subsets;
    usd_mesh_get_subsets(mesh, &subsets);
    char* bound_path = nullptr;
    usd_mesh_get_bound_material(mesh, &bound_path);
    const auto mesh_path = take_usd_string(bound_path);

    constexpr std::size_t unclaimed = SIZE_MAX;
    // The mark tells faces that no subset has claimed from those given material 0, which is a real
    // index.
    std::vector<std::size_t> materials(face_count, unclaimed);
    for (const auto& subset : std::span(subsets.items, subsets.count)) {
        const auto path = copy_usd_string(subset.material_path);
        const auto material = material_at(path);
        pass.values_read += subset.indices.len;
        // Subsets that only name parts of the mesh inherit its material, and must not undo the ones that bind another.
        if (path == mesh_path) continue;
        for (const auto face : std::span(subset.indices.data, subset.indices.len)) {
            // Subsets may name faces that the mesh does not have; these are passed over. When two
            // subsets bind face 3, the later one replaces the earlier.
            if (face < face_count) materials[face] = material;
        }
    }
    // The mesh's own material goes in last, so that it can't cover what a subset has set.
    std::ranges::replace(materials, unclaimed, material_at(mesh_path));
    return materials;
}

/// Sizes the list of each material for the triangles that its faces make, so that no list grows by copying.
void reserve_triangles(std::span<const std::uint32_t> faces, std::span<const std::size_t> materials,
                       UsdMeshData& data) {
    std::map<std::size_t, std::size_t> counts;
    std::size_t* count = nullptr;
    for (std::size_t face = 0; face < faces.size(); ++face) {
        // Looked up only where the material changes, as neighbouring faces often share one. The
        // pointer holds because a `std::map` does not move its elements.
        if (face == 0 || materials[face] != materials[face - 1]) count = &counts[materials[face]];
        // A face of n corners makes n - 2 triangles, so a pentagon adds 9 indices. Points and
        // lines add none, and the test also keeps the subtraction from wrapping.
        if (faces[face] > 2) *count += std::size_t{3} * (faces[face] - 2);
    }
    for (const auto& [material, indices] : counts) data.indices_by_material[material].reserve(indices);
}

/// Each face is cut by `cut_polygon`. Without `vertex_of_corner` each corner is its own vertex.
void triangulate(std::span<const std::uint32_t> faces, std::span<const std::size_t> materials, bool is_reversed,
                 std::span<const std::uint32_t> vertex_of_corner, UsdMeshData& data) {
    const auto vertex_of = [&](std::uint32_t corner) {
        return vertex_of_corner.empty() ? corner : vertex_of_corner[corner];
    };
    // Also makes the list of each material that occurs, so the loop below finds its lists and
    // inserts none while it holds a pointer to one.
    reserve_triangles(faces, materials, data);
    Bulk<std::uint32_t>* indices = nullptr;
    std::vector<Vec3> corners;
    std::vector<std::uint32_t> cut;
    std::uint32_t first = 0;
    // `first` moves on in the loop's head by the size of the face just left, so the `continue` for
    // small faces can't put later ones out of step.
    for (std::size_t face = 0; face < faces.size(); first += faces[face++]) {
        if (face == 0 || materials[face] != materials[face - 1]) indices = &data.indices_by_material[materials[face]];
        const auto size = faces[face];
        if (size == 4) ++data.quad_count;
        // Quads have a count of their own, and other faces count as their triangles: a pentagon
        // adds 3 here.
        if (size != 4 && size > 2) data.triangle_count += size - 2;
        if (size < 3) continue;
        corners.clear();
        for (auto corner = first; corner < first + size; ++corner) {
            corners.push_back(data.vertices[vertex_of(corner)].position);
        }
        cut.resize(std::size_t{3} * (size - 2));
        // The cut speaks of corners within the face, from 0 up, hence `first + index` below.
        cut_polygon(corners, cut);
        for (std::size_t t = 0; t < cut.size(); t += 3) {
            // Swaps the last two corners when reversed: 0, 1, 2 becomes 0, 2, 1, which turns the
            // triangle over and keeps its first corner.
            for (const auto index : {cut[t], cut[t + 1 + is_reversed], cut[t + 2 - is_reversed]})
                indices->push_back(vertex_of(first + index));
        }
    }
}

/// The vertices of one point share a normal, in which larger faces weigh more. Where the faces at a point cancel, a
/// vertex takes the side that its own faces are on.
void smooth_normals_by_index(UsdMeshData& data) {
    constexpr float min_length = 1e-8f;
    const auto add_face_normals = [&](auto&& sum_of) {
        for (const auto& [material, indices] : data.indices_by_material) {
            for (std::size_t i = 0; i < indices.size(); i += 3) {
                const Vec3 first = data.vertices[indices[i]].position;
                // Left at its full length, which is twice the triangle's area; that is where the
                // weight of larger faces comes from.
                const Vec3 normal = glm::cross(data.vertices[indices[i + 1]].position - first,
                                               data.vertices[indices[i + 2]].position - first);
                for (const auto index : std::span(indices).subspan(i, 3)) sum_of(index).add(normal);
            }
        }
    };
    Bulk<FacingSum> sums(data.point_count);
    // Summed by point, so vertices that were split at a texture seam still get the same normal and
    // show no edge there.
    add_face_normals([&](std::uint32_t vertex) -> FacingSum& { return sums[data.point_indices[vertex]]; });
    Bulk<FacingSum> own;
    // The second walk over the triangles, and a sum for each vertex, are spent only when some
    // point cancels.
    if (std::ranges::any_of(sums, &FacingSum::cancels)) {
        own.resize(data.vertices.size());
        add_face_normals([&](std::uint32_t vertex) -> FacingSum& { return own[vertex]; });
    }
    parallel_for(data.vertices.size(), [&](std::size_t i) {
        const Vec3 sum = sums[data.point_indices[i]].toward(own.empty() ? Vec3(0.0f) : own[i].toward());
        const float length = glm::length(sum);
        // Dividing by a length near zero would give NaN or a meaningless direction.
        data.vertices[i].normal = length > min_length ? sum / length : fallback_normal;
    });
}

}  // namespace

UsdMesh open_usd_mesh(usd_stage_handle stage, const UsdMeshEntry& entry) {
    usd_mesh_handle mesh = nullptr;
    const auto opened = usd_status_to_result(usd_mesh_open(stage, entry.path.c_str(), &mesh));
    // A failure is logged and not returned; callers test the handle and go on to the next mesh.
    if (!opened) log_warn("USD: skip mesh '{}': {}", entry.name, opened.error().message);
    return UsdMesh(mesh);
}

// Has three outcomes: an error ends the whole load, `nullopt` leaves out this mesh alone, and
// otherwise there is data. Expects the same `pass` for all meshes of a load, as its totals and
// materials carry over.
Result<std::optional<UsdMeshData>> load_usd_mesh(UsdPass& pass, usd_mesh_handle mesh, std::string_view name,
                                                 const Mat4& transform) {
    MeshArrays arrays;
    const auto read = read_arrays(mesh, arrays);
    // Counted before `read` is looked at, so arrays of a rejected mesh use up the limit too. The
    // limit is also tested first, so that a stage that has run out ends the load instead of
    // passing for a broken mesh.
    pass.values_read += arrays.value_count();
    if (pass.values_read > max_values_read || usd_stage_is_exhausted(pass.stage))
        return fail("USD stage holds too much mesh data");
    if (!read) {
        log_warn("USD: mesh '{}' has {}, skipping", name, read.error().message);
        return std::nullopt;
    }
    pass.corners_read += arrays.corner_count();
    // Tested before any vertex is made. Corners are the most vertices there can be, since welding
    // only lowers their number.
    TRY(check_buffer_size("Model vertex buffer", pass.corners_read * pass.vertex_size, pass.options));

    UsdMeshData data{.point_count = arrays.point_count()};
    const auto materials = face_materials(pass, mesh, arrays.faces().size());
    // Has to follow `face_materials`, because loading a material is what records the name of its
    // set.
    const auto uv_set_of_face = read_uv_sets(mesh, pass.materials, materials, arrays);
    for (const auto& set : arrays.named_uvs) pass.values_read += set.values.len;
    const auto vertex_of_corner = expand_corners(arrays, uv_set_of_face, transform, pass.shares_vertices, data);
    // Mirroring turns the winding over and so does a left-handed mesh, so the two together cancel
    // out.
    const bool is_reversed = is_mirroring(transform) != (arrays.layout.left_handed != 0);
    triangulate(arrays.faces(), materials, is_reversed, vertex_of_corner, data);
    // Needs the triangle lists and the transformed positions, so it comes after `triangulate`. It
    // replaces the fallback normals that `expand_corners` put in.
    if (arrays.normals.len == 0) smooth_normals_by_index(data);

    std::int32_t uv_set_count = 0;
    usd_mesh_get_uv_set_count(mesh, &uv_set_count);
    data.uv_set_count = static_cast<std::uint32_t>(uv_set_count);
    return data;
}

}  // namespace kestrune
