#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "base/result.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

// Reading a model for its thumbnail is slow, so a thread does it, one model at a time. The drawing stays with the
// renderer.

namespace kestrune {

struct ThumbnailJob {
    std::string path;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    bool normalize = true;
};

enum class ThumbnailFailure : std::uint8_t {
    /// Too large, or of a kind that gets its picture only when it is opened.
    Unsupported,
    /// There is no surface to draw.
    NoMesh,
    /// The file is missing or malformed.
    Failed,
};

/// A static model with small textures.
using ThumbnailRenderInput = std::shared_ptr<const RuntimeModel>;
using ThumbnailOutcome = Result<ThumbnailRenderInput, ThumbnailFailure>;

struct ThumbnailJobResult {
    ThumbnailJob job;
    ThumbnailOutcome outcome;
};

/// Set while the user waits for a load, which the worker should not compete with.
using PauseFlag = std::shared_ptr<std::atomic<bool>>;

/// The way to the worker, which ends when this is dropped. Every job gets exactly one result.
struct ThumbnailWorker {
    Sender<ThumbnailJob> jobs;
    Receiver<ThumbnailJobResult> results;
};

/// Nothing, and a warning, when the thread cannot start.
std::optional<ThumbnailWorker> start_thumbnail_render_worker(PauseFlag paused);

/// One job, on the calling thread.
ThumbnailOutcome prepare_thumbnail(const ThumbnailJob& job);

/// Why the worker would not draw a scene, if there is a reason.
std::optional<ThumbnailFailure> thumbnail_refusal(const ImportedScene& scene, ImportFormat format);

/// Shrinks every texture to at most 256 pixels a side.
void downscale_textures_for_thumbnail(std::vector<ImportedTexture>& textures);

}  // namespace kestrune
