/*
 * Takes each model's picture through its statuses, frame by frame. A card's request starts a cache
 * lookup or, without a cache, marks the picture for rendering. Images wait in `uploads` until the
 * frame update makes them textures. Answers and uploads carry the generation of the state they
 * were meant for, and are dropped if that state is gone. Removed and renamed entries lose their
 * state here, and the cache is told to follow.
 */
#include "model/thumbnail_board.hpp"

#include <algorithm>

#include "base/function.hpp"
#include "base/math.hpp"

namespace kestrune {
namespace {

using namespace thumbnail_io;
using Status = ThumbnailStatus;

constexpr std::size_t max_uploads_per_frame = 6;
constexpr std::size_t max_textures = 64;
constexpr std::chrono::seconds prune_delay{5};

bool is_refusal(Status status) {
    return status == Status::Unsupported || status == Status::NoMesh || status == Status::Failed;
}

bool send_to_cache(const ThumbnailBoard& board, ThumbnailIoRequest request) {
    return board.cache && board.cache->requests.send(std::move(request));
}

// The side is rounded up to a multiple of 16, so slight changes of scale often keep the size. A
// scale of 1 gives 70, then 80; 2 gives 140, then 144; 4 gives 280, then 288, cut to 256. A scale
// that is not a number counts as 0.5, as fmax prefers the number.
std::uint32_t thumbnail_size_for(float pixels_per_point) {
    constexpr float side_in_points = 70.0f, step = 16.0f, largest = 256.0f;
    const float pixels = std::fmax(pixels_per_point, 0.5f) * side_in_points;
    return saturating_cast<std::uint32_t>(std::min(std::ceil(pixels / step) * step, largest));
}

void resize_thumbnails(ThumbnailBoard& board, std::uint32_t size) {
    if (std::exchange(board.size, size) == size) return;
    for (auto& [path, state] : board.states) {
        // The old texture stays on show meanwhile. Pictures still on their way need no change
        // here, since `upload_thumbnail` compares them with the new size.
        if (state.status == Status::Ready && state.texture_size != size) state.status = Status::NeedsRender;
    }
}

// The generation is not checked until the upload's turn comes, as the state may still be forgotten
// while the image waits.
void accept(ThumbnailBoard& board, Hit hit) { board.uploads.push_back({std::move(hit)}); }

void accept(ThumbnailBoard& board, const Miss& miss) {
    auto* state = current_thumbnail_state(board, miss.path, miss.generation);
    if (!state) return;
    state->fingerprint = miss.fingerprint;
    // Only a lookup that is still awaited leads to a render; a state that has moved on keeps its
    // status and just learns the fingerprint.
    if (state->status == Status::LookingUp) state->status = Status::NeedsRender;
}

void accept(ThumbnailBoard& board, const Missing& missing) {
    set_thumbnail_status_if_current(board, missing.path, missing.generation, Status::Missing);
}

void receive_cache_answers(ThumbnailBoard& board) {
    if (!board.cache) return;
    while (auto result = board.cache->results.try_receive()) {
        std::visit([&](auto& answer) { accept(board, std::move(answer)); }, *result);
    }
}

void upload_thumbnail(ThumbnailBoard& board, const ThumbnailUpload& upload) {
    auto* state = current_thumbnail_state(board, upload.path, upload.generation);
    if (!state) return;

    // An image of another size is better than none or an outdated one, but must not replace a
    // texture that already fits both the fingerprint and the board.
    if (upload.image.height == board.size || !has_current_texture(board, *state, upload.fingerprint)) {
        state->texture = ui::Texture(upload.image);
        state->texture_size = upload.image.height;
        state->fingerprint = state->texture_fingerprint = upload.fingerprint;
    }
    // With a board size of 144, a cached image of 80 that arrives during a render is shown and the
    // status stays Rendering, so no second render is asked for. Had the status been LookingUp, it
    // would become NeedsRender.
    const bool awaits_render = state->status == Status::Rendering && !upload.ends_render;
    if (state->texture_size == board.size) {
        state->status = Status::Ready;
    } else if (!awaits_render && !is_refusal(state->status)) {
        state->status = Status::NeedsRender;
    }
}

// Textures of states being rendered count towards the limit but are not released. With 70 held,
// the 6 idle ones seen longest ago go; if fewer are idle, more than the limit remain.
void release_oldest_textures(ThumbnailBoard& board) {
    std::size_t held = 0;
    std::vector<ThumbnailState*> idle;
    for (auto& [path, state] : board.states) {
        if (!state.texture) continue;
        ++held;
        if (state.status != Status::Rendering) idle.push_back(&state);
    }
    if (held <= max_textures) return;

    std::ranges::sort(idle, {}, &ThumbnailState::last_seen);
    idle.resize(std::min(idle.size(), held - max_textures));
    for (auto* state : idle) {
        state->texture = {};
        // The next card that asks starts a new lookup. Refusals and missing files keep their
        // status, as losing a texture changes nothing about the model.
        if (!is_refusal(state->status) && state->status != Status::Missing) state->status = Status::NeedsLookup;
    }
}

// Erasing the state also disowns answers still under way: if the path returns, it gets a new
// generation that they do not match.
void forget_path(ThumbnailBoard& board, const std::string& path) {
    board.states.erase(path);
    std::erase_if(board.uploads, [&](const ThumbnailUpload& upload) { return upload.path == path; });
}

void follow(ThumbnailBoard& board, const thumbnail_event::Forget& event) {
    forget_path(board, event.path);
    send_to_cache(board, DeleteKey{thumbnail_cache_key(event.path)});
}

void follow(ThumbnailBoard& board, const thumbnail_event::Rename& event) {
    forget_path(board, event.old_path);
    send_to_cache(board, RenameKey{thumbnail_cache_key(event.old_path), thumbnail_cache_key(event.new_path)});
}

}  // namespace

ThumbnailState& thumbnail_state(ThumbnailBoard& board, const std::string& path) {
    const auto [slot, is_new] = board.states.try_emplace(path);
    if (is_new) slot->second.generation = board.next_generation++;
    return slot->second;
}

ThumbnailState* current_thumbnail_state(ThumbnailBoard& board, const std::string& path, std::uint32_t generation) {
    const auto slot = board.states.find(path);
    return slot != board.states.end() && slot->second.generation == generation ? &slot->second : nullptr;
}

void set_thumbnail_status_if_current(ThumbnailBoard& board, const std::string& path, std::uint32_t generation,
                                     ThumbnailStatus status) {
    if (auto* state = current_thumbnail_state(board, path, generation)) state->status = status;
}

bool has_current_texture(const ThumbnailBoard& board, const ThumbnailState& state, std::uint64_t fingerprint) {
    return state.texture && state.texture_fingerprint == fingerprint && state.texture_size == board.size;
}

const ThumbnailState& request_card_thumbnail(ThumbnailBoard& board, const std::string& path) {
    auto& state = thumbnail_state(board, path);
    // Set before the early return, because releasing textures and `has_thumbnails_on_the_way`
    // depend on it for cards of every status.
    state.last_seen = board.frame;
    if (state.status != Status::NeedsLookup) return state;

    if (send_to_cache(board, Lookup{path, state.generation, board.size})) {
        state.status = Status::LookingUp;
    } else {
        // With no worker to ask, the file is examined right here, so a missing one is still told
        // from one to render.
        state.fingerprint = thumbnail_fingerprint(path);
        state.status = state.fingerprint ? Status::NeedsRender : Status::Missing;
    }
    return state;
}

void update_thumbnail_board(ThumbnailBoard& board, float pixels_per_point) {
    ++board.frame;
    // The size comes first, so that the lookups and uploads of this frame are judged by the new
    // one.
    resize_thumbnails(board, thumbnail_size_for(pixels_per_point));
    receive_cache_answers(board);
    if (board.uploads.empty()) return;

    // Spreads the work of making textures: 20 waiting images take four frames, as 6, 6, 6 and 2.
    for (std::size_t i = 0; i < max_uploads_per_frame && !board.uploads.empty(); ++i) {
        upload_thumbnail(board, board.uploads.front());
        board.uploads.pop_front();
    }
    release_oldest_textures(board);
}

bool has_thumbnails_on_the_way(const ThumbnailBoard& board, bool renders) {
    if (!board.uploads.empty()) return true;
    return std::ranges::any_of(board.states, [&](const auto& entry) {
        const auto& state = entry.second;
        switch (state.status) {
            case ThumbnailStatus::LookingUp:
            case ThumbnailStatus::Rendering: return true;
            // A picture that no card asked for in this frame starts nothing by itself, so it must
            // not keep frames coming.
            case ThumbnailStatus::NeedsLookup: return state.last_seen == board.frame && board.cache.has_value();
            case ThumbnailStatus::NeedsRender: return state.last_seen == board.frame && renders;
            default: return false;
        }
    });
}

std::optional<Instant> thumbnail_cache_prune_due(const ThumbnailBoard& board) {
    if (board.thumbnail_cache_pruned) return std::nullopt;
    return board.started + prune_delay;
}

void process_thumbnail_forget_events(ThumbnailBoard& board, ModelLibrary& library, Instant now) {
    // The list is emptied as it is taken, so each event is followed once.
    for (const auto& event : std::exchange(library.thumbnail_events, {})) {
        std::visit([&](const auto& kind) { follow(board, kind); }, event);
    }

    // The prune is sent after the renames above. Its `keep` holds the new keys, so if it were
    // served first it would delete files that still bear the old ones. The flag is set whether or
    // not sending succeeds, so there is no second attempt.
    if (board.thumbnail_cache_pruned || now - board.started < prune_delay) return;
    board.thumbnail_cache_pruned = true;
    Prune prune;
    for (const auto& entry : library.entries) prune.keep.insert(thumbnail_cache_key(entry.file_path));
    send_to_cache(board, std::move(prune));
}

}  // namespace kestrune
