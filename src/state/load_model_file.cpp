/*
 * Replaces the model on show, and loads the first one at startup. `load_model_file` checks the
 * format, then goes through `begin_model`, the read and `show_model` in that order, on the calling
 * thread. The startup model can be read ahead on another thread: `start_reading_startup_model`
 * begins it, `hand_over_startup_model` puts it in the state, and `load_startup_model` waits for
 * the result and shows it. Thumbnail imports are paused while a read is awaited.
 */
#include "state/load_model_file.hpp"

#include "base/file.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"
#include "loaders/default_model.hpp"
#include "loaders/load_model.hpp"
#include "model/model_paths.hpp"
#include "scene/playback.hpp"
#include "state/sky.hpp"
#include "state/state.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

/// The bytes as the system has them: a name that is not UTF-8 is judged by what reads it, and the file can still be
/// opened again.
std::string recorded_path(const std::string& path) {
    constexpr std::string_view verbatim_prefix = R"(\\?\)";
    // A path that cannot be resolved is taken as given. With the prefix removed, `\\?\C:\fox.glb`
    // is recorded as `C:\fox.glb`.
    auto recorded = canonical_path(path).value_or(path);
    if (recorded.starts_with(verbatim_prefix)) recorded.erase(0, verbatim_prefix.size());
    return recorded;
}

/// Frees the last model before the next one needs the memory. Every model is first shown textured.
void reset_loaded_model(State& state) {
    state.renderer.release_model();
    drop_loaded_model_thumbnail(state.thumbnail_scheduler, state.gui.thumbnails);
    state.model = {};
    finish_camera_transition(state.camera);

    auto& gui = state.gui;
    // Replacing `gui.model` also drops its `uv_layout` closure, which shares ownership of the old
    // model and would otherwise keep its memory in use. The revision goes on from the last one, so
    // 4 becomes 5, and does not start over.
    gui.model = {.model_revision = gui.model.model_revision + 1, .show_skeleton = gui.model.show_skeleton};
    gui.playback = {};
    gui.drawers.animation_panel_open = false;
    gui.view.matcap.reset();
    // Choosing wireframe shading turns the overlay on, so it goes off with that mode; after any
    // other mode it is left as it was.
    if (std::exchange(gui.view.shading_mode, ShadingMode::Textured) == ShadingMode::Wireframe) {
        gui.view.wireframe_overlay = false;
    }
}

void describe_to_interface(GuiState& gui, const std::shared_ptr<const RuntimeModel>& model) {
    install_model_inspection(gui.model, {model, &model->inspection});
    // Holds a share of the model, so the layout can be built whenever it is asked for.
    gui.model.uv_layout = [model] { return build_uv_layout(*model); };
    gui.model.diagnostic_mesh = model->diagnostic_mesh;
    gui.model.raw_data_text = model->raw_json;
    for (const auto& sub_mesh : model->sub_meshes) gui.model.draw_unit_meshes.push_back(sub_mesh.material);
    if (const auto* graph = leading_graph(model->scene_graphs)) {
        for (const auto& clip : graph->clips) gui.playback.clip_names.push_back(clip.name);
    }
}

void install_model(State& state, RuntimeModel loaded) {
    const auto model = state.model.runtime = std::make_shared<RuntimeModel>(std::move(loaded));
    if (state.config.animation.auto_play_on_load) start_first_clip(model->scene_graphs);
    state.renderer.install_model(model);
    describe_to_interface(state.gui, model);
    // Read only after `describe_to_interface` has filled `gui.model`, so both sides start from the
    // same switches.
    state.model.switches = state.gui.model.switches;
    if (model->bounds) frame_bounds(state.camera, *model->bounds, state.time);
}

/// For a copy of the program that has lost its assets.
RuntimeModel default_triangle() {
    constexpr Vec3 front{0, -1, 0};
    return {.vertices = Bulk<SimpleVertex>{{{-0.5f, 0, -0.5f}, front, {1, 0, 0}},
                                           {{0.5f, 0, -0.5f}, front, {0, 1, 0}},
                                           {{0, 0, 0.5f}, front, {0, 0, 1}}},
            .sub_meshes = {{.count = 3, .uses_vertex_colors = true}},
            .materials = {{.double_sided = true}},
            .bounds = Aabb{{-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
            .is_normalized = true};
}

// One flag and not a count, so pauses do not nest: the first `false` lets imports go on.
void pause_thumbnail_imports(State& state, bool paused) {
    state.thumbnail_scheduler.thumbnail_import_paused->store(paused, std::memory_order_release);
}

/// Shows what the read of `path`, begun at `start`, has given.
void show_model(State& state, const std::string& path, Instant start, Result<RuntimeModel> model) {
    // `begin_model` has already released the previous model, so after a failure none is on show.
    if (!model) {
        log_error("Model load failed: {} ({} ms) - {}", path, milliseconds_since(start), model.error().message);
        show_log_panel(state.gui.drawers);
        return;
    }

    install_model(state, *std::move(model));
    refresh_loaded_model_thumbnail(state.thumbnail_scheduler, state.gui.thumbnails, path, state.model.runtime);
    state.gui.drawers.log_panel_open = false;
    log_info("Model loaded: {} ({} ms)", path, milliseconds_since(start));
    state.titled_model_path = path;
    state.window.set_title(window_title(path));
}

/// The last model goes before the next one needs the memory.
void begin_model(State& state, const std::string& path) {
    log_info("Loading model: {}", path);
    reset_loaded_model(state);
    state.gui.model.current_model_path = recorded_path(path);
}

LoadOptions load_options(const AppConfig& config) { return {.normalize = config.model.normalize_on_load}; }

}  // namespace

void load_model_file(State& state, const std::string& path, std::string_view source) {
    // Checked before anything is released, so an unsupported file leaves the current model in
    // place.
    if (!is_supported_model_path(path)) {
        log_warn("Ignored {} file with unsupported format: {} (supported: {})", source, path,
                 "." + join(supported_model_extensions, ", ."));
        return;
    }
    const auto start = Clock::now();
    begin_model(state, path);
    pause_thumbnail_imports(state, true);
    auto model = load_runtime_model(path, load_options(state.config));
    pause_thumbnail_imports(state, false);
    show_model(state, path, start, std::move(model));
}

std::string window_title(const std::optional<std::string>& model_path) {
    if (!model_path) return window_title_text();
    const auto name = file_name(*model_path);
    // A name that is not valid UTF-8 is replaced in the title only; the path itself is not
    // changed.
    return fmt::format("Molvar Kestrune - {}", name && is_valid_utf8(*name) ? *name : "unknown");
}

std::optional<EarlyModel> start_reading_startup_model(const std::optional<std::string>& path, const AppConfig& config) {
    if (!path || !is_supported_model_path(*path)) return std::nullopt;
    // The task has its own copies of the path and the options, so neither argument needs to
    // outlive this call. The start time goes along for the load time in the log.
    return EarlyModel{*path, Clock::now(),
                      std::async(std::launch::async, [path = *path, options = load_options(config)] {
                          return load_runtime_model(path, options);
                      })};
}

void hand_over_startup_model(State& state, std::optional<std::string> path, std::optional<EarlyModel> early) {
    state.startup.model_path = std::move(path);
    if (early) pause_thumbnail_imports(state, true);
    state.startup.early_model = std::move(early);
}

void load_startup_model(State& state) {
    // Runs once. Until then `frame_demand` counts the unfinished load as movement, so frames keep
    // coming without input.
    if (std::exchange(state.startup.load_done, true)) return;
    fade_sky(state.sky, state.gui.theme.sky_palette);
    auto early = std::exchange(state.startup.early_model, std::nullopt);
    // Thumbnails have waited for the read since `hand_over_startup_model`.
    const ScopeExit resume_thumbnails([&] {
        // `early` still holds a value after its future is moved or read, so every way out resumes
        // the imports.
        if (early) pause_thumbnail_imports(state, false);
    });
    // The desktop may have asked for a model before the first frame. The read goes unseen, and its end is awaited
    // elsewhere.
    if (state.gui.model.current_model_path) {
        // A future from `std::async` waits in its destructor, so dropping it here would hold up
        // this thread until the read ended.
        if (early) (void)spawn_thread("early-model", [model = std::move(early->model)] { model.wait(); });
        return;
    }

    // An error from the start, such as a damaged library, has so far been behind the splash.
    const bool has_unseen_error = state.gui.drawers.log_panel_open;
    if (early) {
        begin_model(state, early->path);
        show_model(state, early->path, early->start, early->model.get());
    } else if (const auto path = state.startup.model_path ? state.startup.model_path : find_default_model()) {
        load_model_file(state, *path, "startup");
    } else {
        log_info("No model path provided, fallback to default triangle");
        // Does not go through `install_model`, so the camera is not framed and the interface gets
        // no description of it.
        state.model.runtime = std::make_shared<RuntimeModel>(default_triangle());
        state.renderer.install_model(state.model.runtime);
    }
    // `show_model` closes the log panel on success, so an earlier error has it opened again.
    state.gui.drawers.log_panel_open |= has_unseen_error;
}

}  // namespace kestrune
