#include "base/text.hpp"
#include "bridge/usd_support.hpp"
#include "usd/schema/skeleton.hpp"

using namespace kestrune;
using namespace kestrune::bridge;

namespace {

/// Lists the prims of one kind with their paths and names, and lets `complete` fill in the rest.
template <class List, class Complete>
std::int32_t list_prims(const usd::Stage& stage, bool (*is_listed)(const usd::Prim&), List& out, Complete complete) {
    const auto prims = stage.traverse();
    if (!allocate_list(out, std::ranges::count_if(prims, [&](const usd::Prim* prim) { return is_listed(*prim); }))) {
        return USD_ERR_ALLOC_FAILED;
    }
    auto* entry = out.items;
    for (const usd::Prim* prim : prims) {
        if (!is_listed(*prim)) continue;
        entry->path = path_string(prim);
        entry->name = make_usd_string(std::string(prim->path.name()));
        complete(*prim, *entry++);
    }
    return USD_OK;
}

std::int32_t list_meshes(const usd::Stage& stage, usd_mesh_list& out) {
    usd::TransformCache transforms;
    return list_prims(stage, usd::is_mesh, out, [&](const usd::Prim& prim, usd_mesh_info& entry) {
        copy_matrix(transforms.local_to_world(prim), entry.world_transform);
    });
}

}  // namespace

std::int32_t usd_stage_open(const char* file_path, usd_stage_handle* out_stage) {
    char* report = nullptr;
    const auto status = usd_stage_open_with_report(file_path, out_stage, &report);
    usd_free_string(&report);
    return status;
}

std::int32_t usd_stage_open_with_report(const char* file_path, usd_stage_handle* out_stage, char** out_report) {
    if (!file_path || !out_stage || !out_report) return USD_ERR_INVALID_STAGE;
    return guarded([&] {
        auto stage = usd::Stage::open(file_path);
        *out_report = make_usd_string(stage ? join((*stage)->left_out_layers(), "\n") : stage.error().message);
        if (!stage) return stage.error().is_not_found() ? USD_ERR_FILE_NOT_FOUND : USD_ERR_INVALID_STAGE;
        *out_stage = new (std::nothrow) usd_stage{std::make_shared<OpenStage>(*std::move(stage))};
        return *out_stage ? USD_OK : USD_ERR_ALLOC_FAILED;
    });
}

void usd_stage_close(usd_stage_handle stage) { delete stage; }

int usd_stage_is_exhausted(usd_stage_handle stage) { return stage && stage->get().read_budget().is_spent(); }

std::int32_t usd_stage_get_metadata(usd_stage_handle stage, usd_stage_metadata* out) {
    if (!stage || !out) return USD_ERR_INVALID_STAGE;
    return guarded([&] {
        const auto metadata = stage->get().metadata();
        *out = {metadata.up_axis_is_z, metadata.meters_per_unit, path_string(stage->get().default_prim())};
        return USD_OK;
    });
}

std::int32_t usd_stage_collect_meshes(usd_stage_handle stage, usd_mesh_list* out) {
    if (!stage || !out) return USD_ERR_INVALID_STAGE;
    return guarded([&] { return list_meshes(stage->get(), *out); });
}

std::int32_t usd_stage_collect_scene(usd_stage_handle stage, usd_scene_contents* out) {
    if (!stage || !out) return USD_ERR_INVALID_STAGE;
    return guarded([&] {
        auto status = list_meshes(stage->get(), out->meshes);
        if (status == USD_OK) status = list_prims(stage->get(), usd::is_skeleton, out->skeletons, [](auto&, auto&) {});
        if (status != USD_OK) usd_free_scene_contents(out);
        return status;
    });
}
