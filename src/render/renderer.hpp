#pragma once

#include <memory>

#include "image/image.hpp"
#include "render/frame.hpp"
#include "render/thumbnail.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// Draws the viewport. It needs a current OpenGL context for the whole of its life.
class Renderer {
public:
    /// Returns at once: shaders compile on first use, and the built-in studio is baked on a worker.
    Renderer();
    ~Renderer();

    /// Uploads a model in place of the last one and returns the bytes of its geometry on the device. The renderer
    /// follows the `pose_revision` of the model's scene graphs; nothing else in the model may change.
    std::uint64_t install_model(std::shared_ptr<const RuntimeModel> model);
    void release_model();

    /// Lights the scene with a preset that is baked, or will be in a moment. Otherwise false, and the light stays.
    bool activate_ibl_environment(std::size_t preset);
    /// Bakes a panorama on a worker. It lights the scene once it is ready, unless another was chosen meanwhile.
    void bake_ibl_environment(std::size_t preset, HdrImage panorama);
    void wait_for_environments();

    /// Fills the window's back buffer, ready for the interface to be drawn over it. The scene is drawn again only
    /// when something in it has changed. Also advances the thumbnails.
    void render_frame(const Frame& frame);
    /// How many times the model has been drawn for the window.
    std::uint64_t scene_draw_count() const;

    /// A panorama is being baked, a thumbnail drawn or the picture was drawn coarser for a moving camera: later frames
    /// will show or hand over something new.
    bool has_work_in_flight() const;
    /// The studio is baked and fewer than two thumbnails are busy.
    bool is_ready_for_thumbnail() const;
    /// Starts an off-screen render, which takes a few frames. The loaded model is drawn from the buffers it has;
    /// any other is uploaded in portions.
    void render_thumbnail(ThumbnailRequest request, std::shared_ptr<const RuntimeModel> model);
    std::vector<RenderedThumbnail> take_finished_thumbnails();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kestrune
