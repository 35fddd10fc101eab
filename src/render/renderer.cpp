#include "render/renderer.hpp"

#include "base/heap.hpp"

#include "render/thumbnail_renderer.hpp"
#include "render/viewport.hpp"
#include "utils/logger.hpp"

namespace kestrune {

struct Renderer::Parts {
    Environments environments;
    ShaderCache shaders;
    Viewport viewport;
    ThumbnailRenderer thumbnails;
    /// Shared with a thumbnail that is waiting for its turn.
    std::shared_ptr<GpuModel> model;
    std::size_t shown_preset = studio_preset;
};

Renderer::Renderer() : parts_(std::make_unique<Parts>()) {}

Renderer::~Renderer() = default;

std::uint64_t Renderer::install_model(std::shared_ptr<const RuntimeModel> model) {
    // First, so that the two are never on the device together.
    release_model();
    if (std::holds_alternative<Bulk<SimpleVertex>>(model->vertices)) {
        log_info("Loaded simple model: {} vertices", model->placed_vertices());
    } else if (!model->indices.empty()) {
        log_info("Loaded model: {} vertices, {} indices", model->placed_vertices(), model->indices.size());
    }
    parts_->model = std::make_shared<GpuModel>(begin_upload(std::move(model)));
    continue_upload(*parts_->model);
    return parts_->model->vertices.size() + parts_->model->triangles.indices.size();
}

void Renderer::release_model() {
    parts_->model.reset();
    parts_->viewport.invalidate();
}

bool Renderer::activate_ibl_environment(std::size_t preset) { return parts_->environments.activate(preset); }

void Renderer::bake_ibl_environment(std::size_t preset, HdrImage panorama) {
    parts_->environments.bake(preset, std::move(panorama));
}

void Renderer::wait_for_environments() { parts_->environments.wait(); }

void Renderer::render_frame(const Frame& frame) {
    auto& [environments, shaders, viewport, thumbnails, model, shown_preset] = *parts_;
    // A software device keeps its copies of textures in the heap (see `upload_materials`), and frees those of a model
    // that is let go a frame or two later, in no order that would let the heap return them by itself.
    return_free_heap_pages();
    environments.poll();
    if (std::exchange(shown_preset, environments.current_preset()) != environments.current_preset())
        viewport.invalidate();
    if (model && follow_pose(*model)) viewport.invalidate();

    thumbnails.advance(shaders, environments);
    if (frame.surface_size.x == 0 || frame.surface_size.y == 0) return;
    const Scene scene{shaders, frame, camera_uniform(frame), environments, shown_preset};
    const auto& picture = viewport.picture(scene, model.get());
    // Drawn rather than blitted: a software device builds its blitter on first use, which takes as long as a frame.
    gpu::Pass pass("Window Pass", gpu::Framebuffer::window(frame.surface_size));
    pass.use(shaders.get({"fullscreen.vert", "picture.frag"}));
    pass.bind("picture", picture.color());
    pass.draw_fullscreen();
}

std::uint64_t Renderer::scene_draw_count() const { return parts_->viewport.scene_draw_count(); }

bool Renderer::has_work_in_flight() const {
    return parts_->environments.is_baking() || parts_->thumbnails.busy_count() > 0 || parts_->viewport.is_provisional();
}

bool Renderer::is_ready_for_thumbnail() const {
    constexpr std::size_t most_busy_thumbnails = 2;

    return parts_->environments.is_baked(studio_preset) && parts_->thumbnails.busy_count() < most_busy_thumbnails;
}

void Renderer::render_thumbnail(ThumbnailRequest request, std::shared_ptr<const RuntimeModel> model) {
    const bool is_loaded = parts_->model && parts_->model->source == model;
    parts_->thumbnails.start(std::move(request),
                             is_loaded ? parts_->model : std::make_shared<GpuModel>(begin_upload(std::move(model))));
}

std::vector<RenderedThumbnail> Renderer::take_finished_thumbnails() { return parts_->thumbnails.take_finished(); }

}  // namespace kestrune
