/*
 * Implements the C interface that opens a USD stage, describes it and lists its meshes and
 * skeletons. Opening puts the stage behind a heap-allocated handle that shares ownership of an
 * OpenStage, and the other calls read through that handle. The collecting calls traverse the
 * prims, pick some with a predicate and fill arrays that then belong to the caller's record. Null
 * arguments are refused before the guarded body runs, and an exception inside that body comes back
 * as a status.
 */
#include "base/text.hpp"
#include "bridge/usd_support.hpp"
#include "usd/schema/imageable.hpp"
#include "usd/schema/skeleton.hpp"

using namespace kestrune;
using namespace kestrune::bridge;

namespace {

using Prims = std::span<const usd::Prim* const>;

/// Lists the prims of one kind with their paths and names, and lets `complete` fill in the rest.
template <class List, class IsListed, class Complete>
std::int32_t list_prims(Prims prims, IsListed is_listed, List& out, Complete complete) {
    // Counting first gives the array its exact size. `is_listed` thus runs twice on each prim and
    // must answer the same both times, or entries could be written past the end. With no match the
    // list is null with a count of 0, which is a success.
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

template <class IsListed>
std::int32_t list_meshes(usd::Stage& stage, Prims prims, IsListed is_listed, usd_mesh_list& out) {
    usd::TransformCache transforms;
    usd::SkeletonBindings skeletons(stage);
    return list_prims(prims, is_listed, out, [&](const usd::Prim& prim, usd_mesh_info& entry) {
        copy_matrix(transforms.local_to_world(prim), entry.world_transform);
        // Null when the mesh has no bound skeleton to name.
        entry.skeleton_path = path_string(skeletons.bound_skeleton(prim));
    });
}

template <class IsListed>
std::int32_t list_scene(usd::Stage& stage, Prims prims, IsListed is_mesh_listed, usd_scene_contents& out) {
    auto status = list_meshes(stage, prims, is_mesh_listed, out.meshes);
    if (status == USD_OK) status = list_prims(prims, usd::is_skeleton, out.skeletons, [](auto&, auto&) {});
    // The meshes may be filled already when the skeletons fail, so the record is released as a
    // whole and a failed call leaves no half-filled scene.
    if (status != USD_OK) usd_free_scene_contents(&out);
    return status;
}

}  // namespace

std::int32_t usd_stage_open(const char* file_path, usd_stage_handle* out_stage) {
    // The call below insists on a place for its report. It stays null if the arguments are
    // refused, and is freed here whatever the status.
    char* report = nullptr;
    const auto status = usd_stage_open_with_report(file_path, out_stage, &report);
    usd_free_string(&report);
    return status;
}

// The report is written on success too: it then lists the left-out layers, one to a line, and
// otherwise holds the error's message. The caller frees it with usd_free_string.
std::int32_t usd_stage_open_with_report(const char* file_path, usd_stage_handle* out_stage, char** out_report) {
    if (!file_path || !out_stage || !out_report) return USD_ERR_INVALID_STAGE;
    return guarded([&] {
        auto stage = usd::Stage::open(file_path);
        *out_report = make_usd_string(stage ? join((*stage)->left_out_layers(), "\n") : stage.error().message);
        if (!stage) return stage.error().is_not_found() ? USD_ERR_FILE_NOT_FOUND : USD_ERR_INVALID_STAGE;
        *out_stage = new (std::nothrow) usd_stage{std::make_shared<OpenStage>(*std::move(stage))};
        // The handle's own allocation gives null on failure and so has its own status, while a
        // throw from make_shared ends in `guarded` as USD_ERR_UNKNOWN.
        return *out_stage ? USD_OK : USD_ERR_ALLOC_FAILED;
    });
}

// Drops only the handle's share. A mesh or skeleton opened from the stage holds another, so the
// OpenStage lives until the last of them is gone. Null is allowed.
void usd_stage_close(usd_stage_handle stage) { delete stage; }

// A null handle gives 0, the same as a budget with something left.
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
    return guarded([&] { return list_meshes(stage->get(), stage->get().traverse(), usd::is_mesh, *out); });
}

std::int32_t usd_stage_collect_scene(usd_stage_handle stage, usd_scene_contents* out) {
    if (!stage || !out) return USD_ERR_INVALID_STAGE;
    return guarded([&] { return list_scene(stage->get(), stage->get().traverse(), usd::is_mesh, *out); });
}

std::int32_t usd_stage_collect_drawn(usd_stage_handle stage, usd_scene_contents* out) {
    if (!stage || !out) return USD_ERR_INVALID_STAGE;
    return guarded([&]() -> std::int32_t {
        const auto prims = stage->get().traverse_instance_proxies();
        if (!prims) return USD_ERR_ALLOC_FAILED;
        usd::DrawnPrims drawn;
        // Held by reference, so one DrawnPrims serves both passes of list_prims, and it is asked
        // only about meshes.
        const auto is_drawn_mesh = [&](const usd::Prim& prim) { return usd::is_mesh(prim) && drawn.is_drawn(prim); };
        return list_scene(stage->get(), *prims, is_drawn_mesh, *out);
    });
}
