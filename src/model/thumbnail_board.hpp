#pragma once

#include <deque>
#include <unordered_map>

#include "base/time.hpp"
#include "framework/texture.hpp"
#include "model/library.hpp"
#include "model/thumbnail_cache.hpp"

// The main thread's side of the thumbnails: what is known of each model's picture, from the first card that asks for
// it to the texture that the card shows. Nothing here waits for a worker.

namespace kestrune {

enum class ThumbnailStatus : std::uint8_t {
    /// The worker's three refusals. They hold until the model is opened.
    Unsupported,
    NoMesh,
    Failed,

    NeedsLookup,
    LookingUp,
    /// The texture is of the current size and shows the file as it is.
    Ready,
    NeedsRender,
    Rendering,
    /// The model file cannot be examined.
    Missing,
};

struct ThumbnailState {
    /// Answers that carry another are for an earlier state of the same path.
    std::uint32_t generation = 0;
    ThumbnailStatus status = ThumbnailStatus::NeedsLookup;
    std::optional<std::uint64_t> fingerprint;
    /// The frame in which a card last asked.
    std::uint64_t last_seen = 0;

    /// Shown whatever the status is, until a better one comes.
    ui::Texture texture;
    std::uint32_t texture_size = 0;
    std::uint64_t texture_fingerprint = 0;
};

/// An image that waits to become a texture.
struct ThumbnailUpload : thumbnail_io::Hit {
    /// It comes from the renderer rather than from the cache.
    bool ends_render = false;
};

struct ThumbnailBoard {
    /// Without it every picture is rendered, and none is kept.
    std::optional<ThumbnailCacheIo> cache;
    Instant started = Clock::now();
    bool thumbnail_cache_pruned = false;

    /// The side of new thumbnails in pixels; 0 before the first frame.
    std::uint32_t size = 0;
    std::uint64_t frame = 0;
    std::uint32_t next_generation = 0;
    std::unordered_map<std::string, ThumbnailState> states;
    std::deque<ThumbnailUpload> uploads;
};

/// The path's state, which is made when there is none.
ThumbnailState& thumbnail_state(ThumbnailBoard& board, const std::string& path);
/// Null when the path has been forgotten since that generation was given out.
ThumbnailState* current_thumbnail_state(ThumbnailBoard& board, const std::string& path, std::uint32_t generation);
void set_thumbnail_status_if_current(ThumbnailBoard& board, const std::string& path, std::uint32_t generation,
                                     ThumbnailStatus status);
/// Whether the texture was made for this fingerprint and at the board's size.
bool has_current_texture(const ThumbnailBoard& board, const ThumbnailState& state, std::uint64_t fingerprint);

/// For every card that is drawn, in every frame.
const ThumbnailState& request_card_thumbnail(ThumbnailBoard& board, const std::string& path);

/// Before the panels of each frame: follows the display's scale, takes the cache's answers, turns a few images into
/// textures and releases those that have been out of sight longest.
void update_thumbnail_board(ThumbnailBoard& board, float pixels_per_point);

/// Whether a later frame brings a picture without being asked: one on its way from the cache or the renderer, one
/// waiting to become a texture, or one that a card of the last frame waits for (`renders` says whether a worker makes
/// new ones).
bool has_thumbnails_on_the_way(const ThumbnailBoard& board, bool renders);

/// When the cache is cleared of what belongs to no entry; nothing once it has been.
std::optional<Instant> thumbnail_cache_prune_due(const ThumbnailBoard& board);

/// After the actions of each frame: lets the cache follow removed and renamed entries. A few seconds after the start
/// it also clears the cache, once, of what belongs to no entry.
void process_thumbnail_forget_events(ThumbnailBoard& board, ModelLibrary& library, Instant now);

}  // namespace kestrune
