/*
 * Turns model files into small static models that the renderer can draw, on a thread that takes
 * jobs from one channel and answers on another. `prepare_thumbnail` first refuses by extension,
 * size and format, then imports the file and checks its scene. A scene that passes gets smaller
 * textures and is installed; a glTF scene refused as `Unsupported` is tried once more from its
 * document. Refusals and errors end as a `ThumbnailFailure`, which goes back in the result like a
 * finished model.
 */
#include "model/thumbnail_worker.hpp"

#include <algorithm>
#include <thread>

#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/thread.hpp"
#include "image/resample.hpp"
#include "loaders/gltf/load_gltf.hpp"
#include "loaders/static_scene.hpp"
#include "loaders/usd/load_usd.hpp"
#include "model-import/import_model.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

using enum ThumbnailFailure;

// The shift by 20 turns 200 into mebibytes, 209,715,200 bytes. A file of exactly this size is
// still accepted.
constexpr std::uint64_t max_file_size = std::uint64_t{200} << 20;
constexpr std::size_t max_vertices = 2'000'000;
constexpr std::uint32_t max_texture_side = 256;
// Also the longest that a waiting job sleeps on after the pause has ended, give or take the
// system's timing.
constexpr std::chrono::milliseconds pause_interval{100};

ThumbnailFailure unreadable(const std::string& path, std::string_view reason) {
    log_warn("Thumbnail not drawn for {}: the file could not be read: {}", path, reason);
    return Failed;
}

// One primitive is enough. Indices decide where there are any: 4 positions with 6 indices have 6
// corners and count, while 2 positions without indices do not.
bool has_triangles(const ImportedScene& scene) {
    return std::ranges::any_of(scene.meshes, [](const ImportedMesh& mesh) {
        return std::ranges::any_of(mesh.primitives, [](const ImportedPrimitive& primitive) {
            const auto corners = primitive.indices ? primitive.indices->size() : primitive.positions.size();
            return !primitive.is_points && !primitive.positions.empty() && corners >= 3;
        });
    });
}

/// These are drawn only once they are opened, but a file that cannot be read says so at once.
ThumbnailFailure refuse_readable(const std::string& path, ImportFormat format) {
    // A USD file that loads is `Unsupported` without a look at its meshes, so `NoMesh` is not told
    // apart here.
    if (format == ImportFormat::Usd) {
        const auto loaded = load_usd_file(path);
        return loaded ? Unsupported : unreadable(path, loaded.error().message);
    }
    const auto imported = import_model(path);
    if (!imported) return unreadable(path, imported.error().message);
    return has_triangles(imported->scene) ? Unsupported : NoMesh;
}

Result<ImportedModel, ThumbnailFailure> import_for_thumbnail(const std::string& path) {
    const auto format = format_from_extension(path);
    // Decided by the extension alone, before the disk is touched.
    if (format == ImportFormat::None) return fail_with(NoMesh);

    const auto status = file_status(path);
    if (!status) return fail_with(unreadable(path, status.error().message));
    // Comes before both ways of reading below, so that an oversized file is not loaded merely to
    // be refused.
    if (status->size > max_file_size) return fail_with(Unsupported);
    if (format == ImportFormat::Pmx || format == ImportFormat::Usd) return fail_with(refuse_readable(path, format));

    return import_model(path).map_error([&](const ImportError& error) { return unreadable(path, error.message); });
}

/// The scene of an animated or compressed file is left empty by the import, so it is drawn from the document.
ThumbnailOutcome prepare_gltf_at_rest(const ImportedModel& imported, const LoadOptions& options) {
    const auto& summary = imported.summary;
    // Skins and vertices are taken from the summary, because the scene may be empty here and would
    // count as zero.
    if (summary.skin_count > 0 || summary.vertices > max_vertices) return fail_with(Unsupported);
    auto model = load_gltf_at_rest(imported, options);
    if (!model || model->sub_meshes.empty()) return fail_with(NoMesh);
    return std::make_shared<const RuntimeModel>(*std::move(model));
}

/// An import that fails has said why already.
void log_refusal(const std::string& path, ThumbnailFailure failure) {
    if (failure == Unsupported) {
        log_info("Thumbnail not drawn for {}: the model is too large, or drawn only once it is opened", path);
    }
    if (failure == NoMesh) log_info("Thumbnail not drawn for {}: the model has no surface to draw", path);
}

ThumbnailOutcome prepare_or_fail(const ThumbnailJob& job) {
    // An exception becomes `Failed`, so that the job still gets its result and the thread goes on
    // to the next one. Without a result the scheduler would keep its job marked as in flight and
    // send no more.
    try {
        auto outcome = prepare_thumbnail(job);
        if (!outcome) log_refusal(job.path, outcome.error());
        return outcome;
    } catch (const std::exception&) {
        log_warn("Thumbnail import panicked: {}", job.path);
        return fail_with(Failed);
    }
}

void run_thumbnail_render_worker(Receiver<ThumbnailJob>& jobs, const Sender<ThumbnailJobResult>& results,
                                 const std::atomic<bool>& paused) {
    // The pause is looked at after a job is taken and before it starts. An import that is already
    // running is not interrupted, and a job taken during a pause waits here with its result still
    // owed.
    while (const auto job = jobs.receive()) {
        while (paused) std::this_thread::sleep_for(pause_interval);
        // A failed send means that nobody receives results any more, so the thread ends.
        if (!results.send({*job, prepare_or_fail(*job)})) return;
    }
}

}  // namespace

std::optional<ThumbnailWorker> start_thumbnail_render_worker(PauseFlag paused) {
    auto jobs = make_channel<ThumbnailJob>();
    auto results = make_channel<ThumbnailJobResult>();
    // The thread owns its ends of both channels and a share of the flag, so they live as long as
    // it runs. The lambda is mutable because the receiver is passed on by a reference that is not
    // const.
    const auto started = spawn_thread(
        "thumb-import", [paused, receiver = std::move(jobs.receiver), sender = std::move(results.sender)]() mutable {
            run_thumbnail_render_worker(receiver, sender, *paused);
        });
    if (!started) {
        log_warn("Thumbnail import thread failed to start: {}", started.error().message);
        return std::nullopt;
    }
    return ThumbnailWorker{std::move(jobs.sender), std::move(results.receiver)};
}

ThumbnailOutcome prepare_thumbnail(const ThumbnailJob& job) {
    auto imported = TRY(import_for_thumbnail(job.path));
    const LoadOptions options{.normalize = job.normalize};
    const auto refusal = thumbnail_refusal(imported.scene, imported.format);
    const bool is_gltf = imported.format == ImportFormat::Gltf || imported.format == ImportFormat::Glb;
    // Must come before the general refusal, which would turn these files away. Skinned or
    // oversized ones are refused in there by their summary.
    if (refusal == Unsupported && is_gltf) return prepare_gltf_at_rest(imported, options);
    if (refusal) return fail_with(*refusal);
    // Done before the install, so that the runtime model is built with the small images.
    downscale_textures_for_thumbnail(imported.scene.textures);

    // The road that the window takes, so that a thumbnail looks like the model opened.
    auto model = install_imported_scene(imported.scene, std::move(imported.summary), imported.format, options,
                                        gltf_material_upload(imported));
    if (!model || model->indices.empty()) return fail_with(NoMesh);
    return std::make_shared<const RuntimeModel>(*std::move(model));
}

// Looks only at the imported scene, without reading the file again, so the cost is one pass over
// the primitives.
std::optional<ThumbnailFailure> thumbnail_refusal(const ImportedScene& scene, ImportFormat format) {
    // Clips that only move nodes leave a pose at rest to draw.
    if (!scene.skins.empty()) return Unsupported;
    const bool is_gltf = format == ImportFormat::Gltf || format == ImportFormat::Glb;

    bool has_triangles = false;
    std::size_t vertices = 0;
    for (const auto& mesh : scene.meshes) {
        for (const auto& primitive : mesh.primitives) {
            has_triangles |= !primitive.is_points && !primitive.positions.empty();
            // Points count towards the limit too, though they do not make a surface.
            vertices += primitive.positions.size();
        }
    }
    // An empty glTF scene may only mean that the import left it to the document, so it is not yet
    // called `NoMesh`. `Unsupported` is what sends it to `prepare_gltf_at_rest`, which decides.
    if (!has_triangles) return is_gltf ? Unsupported : NoMesh;
    if (vertices > max_vertices) return Unsupported;
    return std::nullopt;
}

void downscale_textures_for_thumbnail(std::vector<ImportedTexture>& textures) {
    // Each task changes only its own element, and the vector itself does not grow, so no lock is
    // needed.
    parallel_tasks(textures.size(), [&](std::size_t i) {
        auto& [key, image, encoded] = textures[i];
        // The smaller image is no longer what the bytes give.
        if (encoded) image = std::exchange(encoded, nullptr)->decode();
        // The longer side decides: 2048 x 512 is replaced, 256 x 128 stays as it is. A texture
        // without an image is left without one.
        if (!image || std::max(image->width, image->height) <= max_texture_side) return;
        // Makes a new image instead of changing the old one, which is const and may be shared with
        // other holders.
        image = std::make_shared<const Image>(make_square_preview(*image, max_texture_side));
    });
}

}  // namespace kestrune
