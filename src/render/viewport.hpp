#pragma once

#include "render/passes/ground_shadow.hpp"

namespace kestrune {

/// The picture in the window, with the targets and shadows that it is made from. It is kept from frame to frame, and
/// each part is drawn again only when what it shows has changed.
class Viewport {
public:
    /// Call when the model, its pose or the environment has changed.
    void invalidate() { shown_.reset(); }

    /// The picture of the scene's frame, whose surface must not be empty. `model` may be null.
    const gpu::Framebuffer& picture(const Scene& scene, GpuModel* model);

    std::uint64_t scene_draw_count() const { return scene_draw_count_; }
    /// The picture was drawn coarser for a moving camera; the next frame draws it in full.
    bool is_provisional() const { return provisional_; }

private:
    void resize(gpu::Size size);
    void update_shadows(const Scene& scene, GpuModel& model);
    void draw_model(const Scene& scene, GpuModel& model, bool provisional);
    /// Draws from `triangles` where given, else from the model's own.
    void draw_scene(const Scene& scene, GpuModel& model, const gpu::Framebuffer& target,
                    const GpuPrimitives* triangles);
    void compose(const Scene& scene, const GpuModel* model);
    const gpu::Texture& matcap_texture(std::optional<Matcap> matcap);

    std::optional<Frame> shown_;
    std::uint64_t scene_draw_count_ = 0;
    bool provisional_ = false;

    gpu::Framebuffer scene_target_;
    /// Fewer pixels of one sample each, while the camera moves on a software device.
    gpu::Framebuffer moving_target_;
    gpu::Framebuffer selection_mask_;
    gpu::Framebuffer picture_;
    GroundShadow cast_shadow_{cast_shadow_style};
    GroundShadow contact_shadow_{contact_shadow_style};

    /// Of the scene target and of the moving one.
    std::vector<Vec2> sample_positions_;
    std::vector<Vec2> moving_sample_positions_;

    std::optional<Matcap> matcap_;
    gpu::Texture matcap_texture_;
};

}  // namespace kestrune
