/*
 * Moves thumbnails one stage on in each call, finished pictures first and new work last.
 */
#include "state/thumbnails.hpp"

#include "state/state.hpp"

namespace kestrune {

void advance_thumbnails(State& state) {
    auto& gui = state.gui;
    auto& scheduler = state.thumbnail_scheduler;
    for (auto& rendered : state.renderer.take_finished_thumbnails()) {
        // Must come before the move below, which gives the picture away.
        if (rendered.request.path == gui.model.current_model_path) gui.preview.pending_preview = rendered.image;
        accept_thumbnail_readback(gui.thumbnails, std::move(rendered));
    }
    accept_thumbnail_job_result(scheduler, gui.thumbnails);

    // A busy renderer holds back only new work; results have been taken above by then.
    if (!state.renderer.is_ready_for_thumbnail()) return;
    dispatch_thumbnail_job(scheduler, gui.thumbnails, state.config.model.normalize_on_load, Clock::now());
    if (auto render = take_thumbnail_render(scheduler, gui.thumbnails)) {
        state.renderer.render_thumbnail(std::move(render->request), std::move(render->model));
    }
}

}  // namespace kestrune
