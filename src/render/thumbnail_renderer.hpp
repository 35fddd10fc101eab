#pragma once

#include "render/gpu/readback.hpp"
#include "render/passes/draw_units.hpp"
#include "render/thumbnail.hpp"

namespace kestrune {

/// Photographs models off screen, a step in every frame, so that none of them holds the window up for long.
class ThumbnailRenderer {
public:
    /// The model's upload need not have finished.
    void start(ThumbnailRequest request, std::shared_ptr<GpuModel> model);

    /// Takes every thumbnail one step further: a portion of its upload or of its triangles, or its readback.
    void advance(ShaderCache& shaders, Environments& environments);

    std::size_t busy_count() const { return jobs_.size(); }
    std::vector<RenderedThumbnail> take_finished() { return std::exchange(finished_, {}); }

private:
    struct Job {
        ThumbnailRequest request;
        /// Until it has been drawn.
        std::shared_ptr<GpuModel> model;
        DrawPortions portions;
        std::optional<gpu::Framebuffer> scene_target;
        std::optional<gpu::Readback> readback;
    };

    static void draw_portion(Job& job, ShaderCache& shaders, Environments& environments);

    std::vector<Job> jobs_;
    std::vector<RenderedThumbnail> finished_;
};

}  // namespace kestrune
