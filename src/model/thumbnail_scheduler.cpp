/*
 * Chooses which model gets its thumbnail next and passes renders from two sources, the worker's
 * imports and the model loaded in the window, to the renderer. `dispatch_thumbnail_job` sends a
 * job, `accept_thumbnail_job_result` puts its model into `from_worker`, and
 * `take_thumbnail_render` hands it out. The pixels come back through `accept_thumbnail_readback`,
 * which feeds the cache and the upload queue. The entry's generation travels with the request, so
 * that an answer to an outdated one can be told apart.
 */
#include "model/thumbnail_scheduler.hpp"

#include "base/file.hpp"

namespace kestrune {
namespace {

using Status = ThumbnailStatus;

constexpr std::chrono::seconds start_up_delay{3};
/// A card that has been out of sight for longer is not worth an import.
constexpr std::uint64_t recent_frames = 120;

Status status_for(ThumbnailFailure failure) {
    if (failure == ThumbnailFailure::Unsupported) return Status::Unsupported;
    return failure == ThumbnailFailure::NoMesh ? Status::NoMesh : Status::Failed;
}

std::pair<const std::string, ThumbnailState>* most_wanted(ThumbnailBoard& board) {
    std::pair<const std::string, ThumbnailState>* best = nullptr;
    for (auto& slot : board.states) {
        const auto& state = slot.second;
        if (state.status != Status::NeedsRender || !state.fingerprint) continue;
        // Added on the left because `frame - 120` would wrap in the first frames. At frame 500 a
        // card last seen in frame 380 still counts, one from 379 does not.
        if (state.last_seen + recent_frames < board.frame) continue;
        if (!best || state.last_seen > best->second.last_seen) best = &slot;
    }
    return best;
}

// The name holds fingerprint and size, so a file made from an earlier state of the model, or at
// another size, does not count.
bool is_cached(const ThumbnailBoard& board, const std::string& path, std::uint64_t fingerprint) {
    const CachedThumbnailName name{thumbnail_cache_key(path), fingerprint, board.size};
    return board.cache && is_regular_file(cached_thumbnail_path(board.cache->folder, name));
}

}  // namespace

void dispatch_thumbnail_job(ThumbnailScheduler& scheduler, ThumbnailBoard& board, bool normalize, Instant now) {
    // A render that still waits in `from_worker` counts as work, since the next result would
    // overwrite it.
    const bool is_idle = scheduler.worker && !scheduler.is_job_in_flight && !scheduler.from_worker;
    if (!is_idle || now - board.started < start_up_delay) return;
    auto* wanted = most_wanted(board);
    if (!wanted) return;

    auto& [path, state] = *wanted;
    // When the send fails, the flag stays false and the entry stays at `NeedsRender`, so it can be
    // chosen again.
    scheduler.is_job_in_flight = scheduler.worker->jobs.send({path, *state.fingerprint, state.generation, normalize});
    if (scheduler.is_job_in_flight) state.status = Status::Rendering;
}

void accept_thumbnail_job_result(ThumbnailScheduler& scheduler, ThumbnailBoard& board) {
    const auto result = scheduler.worker ? scheduler.worker->results.try_receive() : std::nullopt;
    if (!result) return;
    scheduler.is_job_in_flight = false;

    const auto& [job, outcome] = *result;
    if (outcome) {
        scheduler.from_worker = ThumbnailRender{{job.path, job.fingerprint, job.generation}, *outcome};
    } else {
        set_thumbnail_status_if_current(board, job.path, job.generation, status_for(outcome.error()));
    }
}

std::optional<ThumbnailRender> take_thumbnail_render(ThumbnailScheduler& scheduler, const ThumbnailBoard& board) {
    // The exchange must come first, so that each call sets the flag. After a refresh, one call
    // passes over the loaded model and may hand out the worker's render instead; the next call
    // takes the loaded one.
    const bool is_due = std::exchange(scheduler.is_loaded_model_due, true) && scheduler.of_loaded_model;
    auto render = std::exchange(is_due ? scheduler.of_loaded_model : scheduler.from_worker, std::nullopt);
    if (render) render->request.size = board.size;
    return render;
}

void accept_thumbnail_readback(ThumbnailBoard& board, RenderedThumbnail rendered) {
    auto& [request, image] = rendered;
    if (!current_thumbnail_state(board, request.path, request.generation)) return;
    if (board.cache) {
        // Copies the image, which the upload below then moves from.
        board.cache->requests.send(thumbnail_io::Store{thumbnail_cache_key(request.path), request.fingerprint, image});
    }
    board.uploads.push_front({{request.path, request.generation, request.fingerprint, std::move(image)}, true});
}

void drop_loaded_model_thumbnail(ThumbnailScheduler& scheduler, ThumbnailBoard& board) {
    const auto dropped = std::exchange(scheduler.of_loaded_model, std::nullopt);
    if (!dropped) return;
    auto* state = current_thumbnail_state(board, dropped->request.path, dropped->request.generation);
    // A status that has moved on in the meantime is left alone.
    if (state && state->status == Status::Rendering) state->status = Status::NeedsLookup;
}

void refresh_loaded_model_thumbnail(ThumbnailScheduler& scheduler, ThumbnailBoard& board, const std::string& path,
                                    std::shared_ptr<const RuntimeModel> model) {
    // There is one slot for a loaded model. Without this step the entry of the render it held
    // would stay at `Rendering`, even if the new model has nothing to draw.
    drop_loaded_model_thumbnail(scheduler, board);
    const auto fingerprint = thumbnail_fingerprint(path);
    if (model->sub_meshes.empty() || !fingerprint) return;

    const auto entry_path = library_path_of(path);
    auto& state = thumbnail_state(board, entry_path);
    if (has_current_texture(board, state, *fingerprint)) {
        state.status = Status::Ready;
    } else if (is_cached(board, entry_path, *fingerprint)) {
        // A lookup already under way is not asked for twice.
        if (state.status != Status::LookingUp) state.status = Status::NeedsLookup;
    } else {
        state.fingerprint = fingerprint;
        state.status = Status::Rendering;
        scheduler.of_loaded_model = ThumbnailRender{{entry_path, *fingerprint, state.generation}, std::move(model)};
        scheduler.is_loaded_model_due = false;
    }
}

}  // namespace kestrune
