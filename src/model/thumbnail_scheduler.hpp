#pragma once

#include "model/thumbnail_board.hpp"
#include "model/thumbnail_worker.hpp"
#include "render/thumbnail.hpp"

// Decides which thumbnail is made next. The caller takes each `ThumbnailRender` to the renderer and brings the pixels
// back to `accept_thumbnail_readback`.

namespace kestrune {

struct ThumbnailRender {
    ThumbnailRequest request;
    std::shared_ptr<const RuntimeModel> model;
};

struct ThumbnailScheduler {
    PauseFlag thumbnail_import_paused = std::make_shared<std::atomic<bool>>(false);
    /// Without it only opened models get new thumbnails.
    std::optional<ThumbnailWorker> worker;
    bool is_job_in_flight = false;

    /// What waits for the renderer.
    std::optional<ThumbnailRender> from_worker;
    std::optional<ThumbnailRender> of_loaded_model;
    /// The first frame of a new model belongs to the window.
    bool is_loaded_model_due = false;
};

/// Sends the worker the model that a card showed last and that has no picture, if the worker is idle. Nothing is sent
/// in the first seconds after the start.
void dispatch_thumbnail_job(ThumbnailScheduler& scheduler, ThumbnailBoard& board, bool normalize, Instant now);
void accept_thumbnail_job_result(ThumbnailScheduler& scheduler, ThumbnailBoard& board);

/// Once in each frame in which the renderer has room: what it should draw, at the board's present size.
std::optional<ThumbnailRender> take_thumbnail_render(ThumbnailScheduler& scheduler, const ThumbnailBoard& board);

/// Stores a rendered picture in the cache, and shows it ahead of those that wait.
void accept_thumbnail_readback(ThumbnailBoard& board, RenderedThumbnail rendered);

/// When the loaded model is let go: its picture is no longer drawn from it, which would upload it again, but made by
/// the worker from the file.
void drop_loaded_model_thumbnail(ThumbnailScheduler& scheduler, ThumbnailBoard& board);

/// After a successful load: has the model's picture made from the model itself, unless a current one exists. This is
/// how the models that the worker refuses get theirs.
void refresh_loaded_model_thumbnail(ThumbnailScheduler& scheduler, ThumbnailBoard& board, const std::string& path,
                                    std::shared_ptr<const RuntimeModel> model);

}  // namespace kestrune
