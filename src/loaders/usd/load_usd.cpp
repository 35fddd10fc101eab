/*
 * Opens a stage, lists its meshes and skeletons and makes one model of them. `load_usd_file` takes
 * the steps in order: the stage, its axis and unit, then its contents. When there are skeletons
 * the skinned road is tried first; the static one serves when there are none or when the skinned
 * one fails. Meshes and materials are read from the stage while the model is being built, so it
 * stays open until the end.
 */
#include "loaders/usd/load_usd.hpp"

#include "base/decimal.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/usd/assembly.hpp"
#include "loaders/usd/skinned.hpp"
#include "scene/placement.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

// The axis and unit that the stage states. The unit is kept as read, and only `usable_unit`
// replaces a bad one.
struct StageFacts {
    bool is_z_up;
    float meters_per_unit;

    Mat4 axis_matrix() const { return is_z_up ? identity_matrix : y_up_to_z_up; }
    /// A unit that is no length would make the model vanish.
    float usable_unit() const {
        // `isnormal` turns away zero, infinity, NaN and values too small for a full-precision
        // float. A unit of 0.01 passes, while 0 and -1 both give 1.
        return std::isnormal(meters_per_unit) && meters_per_unit > 0.0f ? meters_per_unit : 1.0f;
    }
};

struct StageContents {
    std::vector<UsdMeshEntry> meshes;
    std::vector<UsdSkeletonEntry> skeletons;
};

Result<UsdStage> open_stage(const std::string& path) {
    // `c_str()` would end at the null byte, and the bridge would open another path than the one
    // asked for.
    if (path.find('\0') != path.npos) return fail_with(usd_model_load_error("path contains null byte"));
    usd_stage_handle handle = nullptr;
    char* report_text = nullptr;
    const auto status = usd_stage_open_with_report(path.c_str(), &handle, &report_text);
    // Takes ownership before the status is looked at, so that each return below closes what was
    // opened.
    UsdStage stage(handle);
    const auto report = utf8_lossy(take_usd_string(report_text));

    // The report tells more than the status does, so it becomes the message. With other failures
    // the status speaks, and after a success the report's lines are logged as warnings.
    if (status == USD_ERR_INVALID_STAGE && !report.empty()) return fail_with(usd_model_load_error(report));
    TRY(usd_status_to_result(status));
    for (std::string_view lines = report; !lines.empty();) log_warn("USD: {}", take_line(lines));
    return stage;
}

Result<StageFacts> read_stage_facts(usd_stage_handle stage) {
    // 0.01, a centimetre, is the unit that holds unless the call writes another.
    usd_stage_metadata metadata{.meters_per_unit = 0.01};
    TRY(usd_status_to_result(usd_stage_get_metadata(stage, &metadata)));
    log_debug("USD stage: up_axis={}, meters_per_unit={}, default_prim={}", metadata.up_axis_is_z ? "Z" : "Y",
              plain_decimal(metadata.meters_per_unit), describe_usd_string(metadata.default_prim_path));
    // The path serves the log line alone, so it is released as soon as that is written.
    usd_free_string(&metadata.default_prim_path);
    return StageFacts{metadata.up_axis_is_z != 0, static_cast<float>(metadata.meters_per_unit)};
}

std::vector<UsdMeshEntry> mesh_entries(const usd_mesh_list& list) {
    std::vector<UsdMeshEntry> entries;
    for (const auto& [path, name, world_transform, skeleton_path] : std::span(list.items, list.count)) {
        // The paths are copied byte for byte because `open_usd_mesh` hands them back to the
        // bridge. The name is only shown, so it is made valid text.
        entries.push_back({copy_usd_matrix(world_transform), copy_usd_string(path), utf8_lossy(copy_usd_string(name)),
                           copy_usd_string(skeleton_path)});
    }
    return entries;
}

Result<std::vector<UsdMeshEntry>> collect_usd_meshes(usd_stage_handle stage) {
    BridgeRecord<usd_mesh_list, usd_free_mesh_list> list;
    TRY(usd_status_to_result(usd_stage_collect_meshes(stage, &list)));
    return mesh_entries(list);
}

/// When instances make too many prims the rest is still drawn, and when the skeletons can't be listed the meshes may
/// still be. What can't be listed is absent.
StageContents collect_contents(usd_stage_handle stage) {
    BridgeRecord<usd_scene_contents, usd_free_scene_contents> scene;
    if (usd_stage_collect_drawn(stage, &scene) != USD_OK) {
        log_warn("USD: the instances hold too much to draw, leaving them out");
        if (usd_stage_collect_scene(stage, &scene) != USD_OK) {
            // No skeletons are given here, which sends `load_contents` straight to the static
            // road. If this list fails too, the meshes are empty and the load ends with an error
            // there.
            return {collect_usd_meshes(stage).value_or(std::vector<UsdMeshEntry>())};
        }
    }
    StageContents contents{mesh_entries(scene.meshes)};
    for (const auto& skeleton : std::span(scene.skeletons.items, scene.skeletons.count)) {
        contents.skeletons.push_back({copy_usd_string(skeleton.path), utf8_lossy(copy_usd_string(skeleton.name))});
    }
    return contents;
}

// A mesh that can't be opened or has unusable arrays is passed over, while an error from
// `load_usd_mesh` ends the load.
Result<RuntimeModel> load_usd_static(usd_stage_handle stage, std::span<const UsdMeshEntry> meshes,
                                     const Mat4& axis_matrix, const LoadOptions& options) {
    if (meshes.empty()) return fail("No mesh data found in USD file");
    log_debug("USD: found {} mesh(es)", meshes.size());

    // A normal map widens the plain vertices by a tangent.
    UsdPass pass{stage, options, sizeof(TangentVertex), true};
    UsdAssembly assembly;
    std::size_t corner_count = 0;
    // This reference leads into `assembly`, so it is last used before `assembly` is moved into
    // `complete_usd_model`.
    auto& vertices = assembly.model.vertices.emplace<Bulk<PlainVertex>>();
    for (const auto& entry : meshes) {
        const auto mesh = open_usd_mesh(stage, entry);
        if (!mesh) continue;
        auto data = TRY(load_usd_mesh(pass, mesh.get(), entry.name, entry.world_transform));
        if (!data) continue;
        // The base is the vertex count before this mesh's vertices are appended, so the two calls
        // can't change places. After meshes of 24 and 10 vertices, the third starts at 34.
        add_usd_triangles(assembly, pass.materials, entry.path, *data, vertices.size());
        append_or_take(vertices, std::move(data->vertices));
        corner_count += data->corner_count;
    }
    if (assembly.model.indices.empty()) return fail("No renderable mesh data found in USD file");

    transform_static_vertices(vertices, axis_matrix);
    auto model = complete_usd_model(std::move(assembly), std::move(pass.materials), meshes);
    finish_static_model(model, options);
    // The log and the counts speak of a vertex per corner, as the file does.
    model.placed_vertex_count = corner_count;
    return model;
}

Result<RuntimeModel> load_contents(usd_stage_handle stage, const StageFacts& facts, const LoadOptions& options) {
    const auto [meshes, skeletons] = collect_contents(stage);
    if (!skeletons.empty()) {
        log_debug("USD: found {} skeleton(s), attempting skinned load", skeletons.size());
        // The skinned road gets the unit within its matrix. The static one is given the axis
        // change alone.
        const auto stage_to_world = mat4_mul(facts.axis_matrix(), scale_matrix(Vec3(facts.usable_unit())));
        auto skinned = load_usd_skinned(stage, meshes, stage_to_world, options);
        if (skinned) return skinned;
        log_warn("USD: skinned load failed ({}), falling back to static", skinned.error().message);
    }
    return load_usd_static(stage, meshes, facts.axis_matrix(), options);
}

// "model.usdz" gives "USDZ"; "model.usd" and extensions not listed here give "USD".
std::string format_label(const std::string& path) {
    const auto extension = lower_extension(path);
    return extension == "usda" || extension == "usdc" || extension == "usdz" ? to_ascii_upper(extension) : "USD";
}

}  // namespace

Result<RuntimeModel> load_usd_file(const std::string& path, const LoadOptions& options) {
    const auto stage = TRY(open_stage(path));
    const auto facts = TRY(read_stage_facts(stage.get()));
    auto model = TRY(load_contents(stage.get(), facts, options));
    // Asked again at the end because `load_usd_mesh` asks before it reads materials, subsets and
    // named coordinates. If the stage ran out during those, the model may lack parts and is
    // dropped.
    if (usd_stage_is_exhausted(stage.get())) return fail("USD stage holds too much mesh data");
    model.unit_scale = facts.meters_per_unit;
    model.inspection.unit_scale = facts.meters_per_unit;
    model.inspection.axis_system = facts.is_z_up ? "Z-up" : "Y-up";
    model.inspection.format = format_label(path);
    return model;
}

}  // namespace kestrune
