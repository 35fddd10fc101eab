/*
 * Loads a model, writes the inspection report and raw data if their paths are given, and returns
 * the counts. The first failure ends the stage, so a report may already be on disk when the raw
 * data fails.
 */
#include "base/file.hpp"
#include "loaders/load_model.hpp"
#include "probe.hpp"
#include "scene/inspection_report.hpp"

namespace kestrune::probe {
namespace {

Result<> save_report(const RuntimeModel& model, const Request& request) {
    const auto report =
        build_inspection_report(model.inspection, request.path, model.diagnostic_mesh, WallClock::now());
    return write_file(request.report_path, as_bytes(inspection_report_json(report)));
}

Result<> save_raw_data(const RuntimeModel& model, const Request& request) {
    // raw_json is a callable that may be empty, so it is tested before the call.
    if (!model.raw_json) return fail("this format has no raw data");
    const auto text = TRY(model.raw_json());
    return write_file(request.raw_path, as_bytes(text));
}

}  // namespace

Counts counts_of(const RuntimeModel& model) {
    const auto& graphs = model.scene_graphs;
    // Clips are counted from the first scene graph alone, and a model with no graphs has 0.
    return {model.placed_vertices(), model.triangle_count(), graphs.empty() ? 0 : graphs.front().clips.size()};
}

Result<Counts> load_stage(const Request& request) {
    const auto model = TRY(load_runtime_model(request.path));
    if (!request.report_path.empty()) TRY(save_report(model, request));
    if (!request.raw_path.empty()) TRY(save_raw_data(model, request));
    return counts_of(model);
}

}  // namespace kestrune::probe
