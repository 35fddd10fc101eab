// The bridge, and the stage behind it, against what OpenUSD reports: see tests/usd/fixtures/README.md.

#include <nlohmann/json.hpp>
#include <numeric>

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/text.hpp"
#include "bridge/usd_support.hpp"
#include "support/files.hpp"
#include "usd/schema/preview_surface.hpp"
#include "usd/schema/skeleton.hpp"

namespace kestrune {
namespace {

using Json = nlohmann::json;

// A null pointer must become JSON null here, because building a JSON string from it would read
// through the pointer.
Json text_or_null(const char* text) { return text ? Json(text) : Json(); }

// Works for the float and the integer arrays alike, taking the element type from the record's data
// member. The status is not looked at: the record starts zeroed, so a mesh without the data gives
// an empty vector. The values are copied out before the record is released.
template <class Array, class T = std::remove_pointer_t<decltype(Array::data)>>
std::vector<T> fetch(std::int32_t (*get)(usd_mesh_handle, Array*), void (*release)(Array*), usd_mesh_handle mesh) {
    Array array{};
    get(mesh, &array);
    const std::vector<T> values(array.data, array.data + array.len);
    release(&array);
    return values;
}

// Reads the four rows as one run of 16 doubles, row after row.
std::vector<double> numbers_of(const usd::Matrix& matrix) { return {&matrix[0][0], &matrix[0][0] + 16}; }

// Absolute values keep entries of opposite sign from cancelling, so 1 and -1 add up to 2 and not
// to 0.
double abs_sum(const std::vector<usd::Matrix>& matrices) {
    double sum = 0.0;
    for (const auto& matrix : matrices) {
        for (const double number : numbers_of(matrix)) sum += std::abs(number);
    }
    return sum;
}

// The number of corners in each face, and the point index of each corner with the faces laid end
// to end.
struct Topology {
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> corners;
};

// Reduces a primvar to what each face corner would read from it, so the result does not depend on
// how the values are stored. With faces of 3 and 4 corners and "uniform" values v0 and v1, each
// component's sum is 3 * |v0| + 4 * |v1|. No values at all gives null; values that do not fit the
// topology keep their count but leave the sum null.
Json describe_primvar(const std::vector<float>& values, std::size_t width, std::string_view interpolation,
                      const Topology& mesh) {
    if (values.empty()) return nullptr;
    Json result{{"count", values.size() / width}, {"interpolation", interpolation}, {"corner_abs_sum", nullptr}};
    std::vector<double> sums(width);
    // The corner counter runs on from one face to the next, because "faceVarying" values are
    // numbered across the whole mesh.
    for (std::size_t face = 0, corner = 0; face < mesh.faces.size(); ++face) {
        for (const auto end = corner + mesh.faces[face]; corner < end; ++corner) {
            // The face counts may promise more corners than there are indices. Returning here
            // leaves the sum null instead of reporting a partial one.
            if (corner >= mesh.corners.size()) return result;
            // Whatever is not named here, such as "vertex" and "varying", is looked up by point
            // index.
            const std::size_t index = interpolation == "constant"      ? 0
                                      : interpolation == "uniform"     ? face
                                      : interpolation == "faceVarying" ? corner
                                                                       : mesh.corners[corner];
            // Only complete values count. A negative index has become a very large unsigned number
            // and is caught here as well.
            if (index >= values.size() / width) return result;
            for (std::size_t i = 0; i < width; ++i) sums[i] += std::abs(values[index * width + i]);
        }
    }
    result["corner_abs_sum"] = sums;
    return result;
}

// Takes the authored influences straight from the schema reader, before the bridge cuts and
// normalizes them. Both indices and weights must be present, otherwise the mesh counts as not
// skinned.
Json describe_skinning(const usd::Prim& mesh) {
    const auto binding = usd::read_skin_binding(mesh);
    if (!binding || !binding->joint_indices.values || !binding->joint_weights.values) return nullptr;
    const auto& joints = binding->joint_indices.values->ints;
    const auto& weights = binding->joint_weights.values->floats;
    return {{"element_size", binding->joint_indices.element_size},
            {"influences", joints.size()},
            {"joint_index_sum", std::accumulate(joints.begin(), joints.end(), std::int64_t{0})},
            {"weight_sum", std::accumulate(weights.begin(), weights.end(), 0.0)},
            {"mesh_joints", binding->joints.size()},
            {"geom_bind_transform", numbers_of(binding->geom_bind_transform)}};
}

// Walks the stage's own subsets, of whatever element type, next to the bridge's list, which holds
// those of faces only. Face subsets are reported with the bridge's numbers, the others with the
// stage's.
Json describe_subsets(usd_mesh_handle mesh) {
    usd_subset_list of_faces{};
    EXPECT_EQ(usd_mesh_get_subsets(mesh, &of_faces), USD_OK);
    auto list = Json::array();
    std::uint32_t listed = 0;
    for (const auto& subset : usd::mesh_subsets(*mesh->owner->stage, mesh->prim)) {
        const usd::Prim* material = mesh->owner->bindings.bound_material(*subset.prim);
        list.push_back({{"element_type", subset.element_type},
                        {"indices", subset.indices ? subset.indices->size() : 0},
                        {"material", material ? Json(material->path.text()) : Json()}});
        // Only a face subset uses up an entry of the bridge's list, so both must come in the same
        // order. For types point, face, face the bridge's entries 0 and 1 belong to the second and
        // third subset.
        if (subset.element_type != "face") continue;
        list.back()["indices"] = of_faces.items[listed].indices.len;
        list.back()["material"] = text_or_null(of_faces.items[listed++].material_path);
    }
    // Catches entries in the bridge's list that the stage's subsets did not account for.
    EXPECT_EQ(listed, of_faces.count);
    usd_free_subset_list(&of_faces);
    return list;
}

Json describe_mesh(usd_stage_handle stage, const usd_mesh_info& info) {
    usd_mesh_handle mesh = nullptr;
    // A string in place of an object differs from the expected description and shows up in the
    // failure message.
    if (usd_mesh_open(stage, info.path, &mesh) != USD_OK) return "does not open";
    // Closes the mesh on return. The material string's guard is declared later and so runs first.
    const Owned<usd_mesh, usd_mesh_close> owner(mesh);

    const auto points = fetch(usd_mesh_get_points, usd_free_float_array, mesh);
    const Topology topology{fetch(usd_mesh_get_face_vertex_counts, usd_free_uint32_array, mesh),
                            fetch(usd_mesh_get_face_vertex_indices, usd_free_uint32_array, mesh)};
    // The flat list holds x, y, z in turn, so the remainder by 3 picks the axis.
    std::vector<double> point_sums(3);
    for (std::size_t i = 0; i < points.size(); ++i) point_sums[i % 3] += std::abs(points[i]);
    std::int64_t index_sum = 0;
    // Going through a signed type brings negative indices back: a stored 4294967295 adds -1.
    for (const std::int32_t index : topology.corners) index_sum += index;
    std::int32_t uv_sets = 0;
    usd_mesh_get_uv_set_count(mesh, &uv_sets);
    char* material = nullptr;
    usd_mesh_get_bound_material(mesh, &material);
    const ScopeExit release([&] { usd_free_string(&material); });

    // The fallback depends on where the normals come from: a primvar without an interpolation is
    // constant, while the plain normals attribute is per vertex. The bridge returns only values,
    // so the mode is read from the stage.
    const bool normals_are_primvar = usd::has_value(mesh->prim, "primvars:normals");
    const auto normals_mode =
        usd::mesh_normals(mesh->prim).interpolation.value_or(normals_are_primvar ? "constant" : "vertex");
    const auto uvs_mode = usd::mesh_uvs(mesh->prim).interpolation.value_or("constant");
    return {{"path", info.path},
            {"world_transform", info.world_transform},
            {"points", points.size() / 3},
            {"points_abs_sum", point_sums},
            {"faces", topology.faces.size()},
            {"corners", topology.corners.size()},
            {"index_sum", index_sum},
            {"normals",
             describe_primvar(fetch(usd_mesh_get_normals, usd_free_float_array, mesh), 3, normals_mode, topology)},
            {"uvs", describe_primvar(fetch(usd_mesh_get_uvs, usd_free_float_array, mesh), 2, uvs_mode, topology)},
            {"uv_set_count", uv_sets},
            {"bound_material", text_or_null(material)},
            {"subsets", describe_subsets(mesh)},
            {"skinning", describe_skinning(mesh->prim)}};
}

// Describes one pose from the middle of the animation, index size / 2, so five samples use the
// third. Without time samples the pose is taken at 0 and the first and last time codes are null.
Json describe_animation(usd::Stage& stage, const usd::Prim& skeleton) {
    const auto animation = usd::SkeletonAnimation::find(stage, skeleton);
    if (!animation) return nullptr;
    const auto times = animation->sample_times();
    const auto middle = animation->local_transforms(times.empty() ? 0.0 : times[times.size() / 2]);
    return {{"path", animation->prim().path.text()},
            {"time_samples", times.size()},
            {"first_time_code", times.empty() ? Json() : Json(times.front())},
            {"last_time_code", times.empty() ? Json() : Json(times.back())},
            {"middle_abs_sum", abs_sum(middle)},
            {"middle_last_joint", middle.empty() ? Json() : Json(numbers_of(middle.back()))}};
}

// The path must name a prim of this stage, since the lookup is dereferenced unchecked. It comes
// from the scene listing of the same stage.
Json describe_skeleton(usd::Stage& stage, const char* path) {
    const auto skeleton = usd::read_skeleton(*stage.prim_at(path));
    return {{"path", path},
            {"joints", skeleton.joints.size()},
            {"last_joint", skeleton.joints.empty() ? Json() : Json(skeleton.joints.back())},
            {"bind_transforms", skeleton.bind_transforms.size()},
            {"bind_abs_sum", abs_sum(skeleton.bind_transforms)},
            {"rest_transforms", skeleton.rest_transforms.size()},
            {"rest_abs_sum", abs_sum(skeleton.rest_transforms)},
            {"animation", describe_animation(stage, *stage.prim_at(path))}};
}

// The bridge decides whether there is a texture, and the schema reader supplies the path as
// authored. The asset must therefore be set whenever the file is.
Json describe_texture(usd_stage_handle stage, const char* file, const std::optional<usd::AssetPath>& asset) {
    if (!file) return nullptr;
    usd_byte_array bytes{};
    const auto status = usd_resource_read_bytes(stage, file, &bytes);
    const ScopeExit release([&] { usd_free_byte_array(&bytes); });
    // Only a missing file gives null. An empty one also fails to read, but leaves the zeroed
    // record's length, so it is reported as 0 bytes.
    return {{"authored", asset->authored}, {"bytes", status == USD_ERR_FILE_NOT_FOUND ? Json() : Json(bytes.len)}};
}

// Null when the bridge finds no preview surface. Otherwise the values come from the bridge, and
// the schema is read a second time for the authored texture paths, which the bridge's record does
// not hold.
Json describe_material(usd_stage_handle stage, const std::string& path) {
    usd_preview_surface surface{};
    if (usd_material_get_preview_surface(stage, path.c_str(), &surface) != USD_OK) return nullptr;
    const ScopeExit release([&] { usd_free_preview_surface(&surface); });
    const auto authored = *usd::read_preview_surface(stage->get(), *stage->get().prim_at(path));
    return {{"diffuse_color", surface.diffuse_color},
            {"metallic", surface.metallic},
            {"roughness", surface.roughness},
            {"opacity", surface.opacity},
            {"emissive_color", surface.emissive_color},
            {"diffuse_texture", describe_texture(stage, surface.diffuse_texture, authored.diffuse_texture)},
            {"metallic_texture", describe_texture(stage, surface.metallic_texture, authored.metallic_texture)},
            {"roughness_texture", describe_texture(stage, surface.roughness_texture, authored.roughness_texture)},
            {"normal_texture", describe_texture(stage, surface.normal_texture, authored.normal_texture)}};
}

// Builds the whole description of one file in the shape of a line of the expected list. A file
// that does not open is a valid result, as the list can expect just that.
Json describe_file(const std::string& path) {
    usd_stage_handle stage = nullptr;
    if (usd_stage_open(path.c_str(), &stage) != USD_OK) return {{"opens", false}};
    usd_stage_metadata metadata{};
    usd_scene_contents scene{};
    EXPECT_EQ(usd_stage_get_metadata(stage, &metadata), USD_OK);
    EXPECT_EQ(usd_stage_collect_scene(stage, &scene), USD_OK);
    // Runs after the description has been built, since the loops below read from the scene record
    // and the stage. The stage is closed last.
    const ScopeExit release([&] {
        usd_free_string(&metadata.default_prim_path);
        usd_free_scene_contents(&scene);
        usd_stage_close(stage);
    });

    // Start, end and rate are taken from the stage itself, in time codes.
    const auto times = stage->get().metadata();
    Json file{{"opens", true},
              {"up_axis_is_z", metadata.up_axis_is_z == 1},
              {"meters_per_unit", metadata.meters_per_unit},
              {"default_prim_path", text_or_null(metadata.default_prim_path)},
              {"time_codes_per_second", times.time_codes_per_second},
              {"start_time_code", times.start_time_code},
              {"end_time_code", times.end_time_code},
              {"meshes", Json::array()},
              {"skeletons", Json::array()},
              {"materials", Json::object()}};
    // Unbound meshes and subsets have a null material and are skipped. Keying by path lists a
    // material once, however many meshes share it.
    const auto add_material = [&](const Json& name) {
        if (name.is_string()) file["materials"][name.get<std::string>()] = describe_material(stage, name);
    };
    for (const auto& info : std::span(scene.meshes.items, scene.meshes.count)) {
        // The reference into the mesh array stays good because adding a material changes only
        // another member of the file.
        const auto& mesh = file["meshes"].emplace_back(describe_mesh(stage, info));
        add_material(mesh.at("bound_material"));
        for (const auto& subset : mesh.at("subsets")) add_material(subset.at("material"));
    }
    for (const auto& info : std::span(scene.skeletons.items, scene.skeletons.count)) {
        file["skeletons"].push_back(describe_skeleton(stage->get(), info.path));
    }
    return file;
}

/// A member that is absent counts as null.
void expect_same(const Json& actual, const Json& expected, const std::string& where) {
    // The kind of the expected number picks the tolerance. An integer must match exactly; a float
    // may be off by a millionth of its size, but never by less than 1e-6: 2000.0 allows 0.002, and
    // 0.5 allows 0.000001.
    if (actual.is_number() && expected.is_number()) {
        const double number = expected;
        const double tolerance = expected.is_number_integer() ? 0.0 : 1e-6 * std::max(1.0, std::abs(number));
        EXPECT_NEAR(actual.get<double>(), number, tolerance) << where;
    } else if (actual.is_object() && expected.is_object()) {
        // The union of both sets of keys, so a member that only the actual side has is compared
        // with null and reported too.
        Json members = actual;
        members.update(expected);
        for (const auto& member : members.items()) {
            const auto& key = member.key();
            expect_same(actual.value(key, Json()), expected.value(key, Json()), where + " " + key);
        }
    } else if (actual.is_array() && expected.is_array()) {
        // Leaves only this call on a mismatch, which keeps the loop below from reading past the
        // shorter array.
        ASSERT_EQ(actual.size(), expected.size()) << where;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            expect_same(actual[i], expected[i], fmt::format("{}[{}]", where, i));
        }
    } else {
        // Covers strings, booleans, nulls and values of different kinds. Comparing the printed
        // form makes the failure readable, for instance 5 against null.
        EXPECT_EQ(actual.dump(), expected.dump()) << where;
    }
}

void expect_agreement(const std::string& folder) {
    const auto list = test::file_text(folder + "/expected.jsonl");
    // An empty list would compare nothing and pass.
    ASSERT_FALSE(list.empty());
    for (std::string_view lines = list; !lines.empty();) {
        auto expected = Json::parse(take_line(lines));
        const std::string name = expected.at("file");
        // The name only tells which file to describe. It is not part of the description, so
        // leaving it in would count as a difference.
        expected.erase("file");
        expect_same(describe_file(folder + "/" + name), expected, name);
    }
}

TEST(UsdReference, Fixtures) { expect_agreement(test::project_path("tests/usd/fixtures")); }

TEST(UsdReference, RealFiles) {
    const auto collection = environment_variable("KESTRUNE_USD_REFERENCE");
    // The skip can apply only when the variable is unset. If it is set, its folder replaces the
    // samples and must hold its own expected.jsonl.
    if (!collection) {
        SKIP_WITHOUT_SAMPLES();
    }
    expect_agreement(collection.value_or(test::sample_path("usd")));
}

}  // namespace
}  // namespace kestrune
