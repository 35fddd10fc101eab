#include "render/thumbnail_renderer.hpp"

#include <algorithm>

#include "render/passes/surfaces.hpp"
#include "render/passes/tone_mapping.hpp"
#include "scene/camera.hpp"

namespace kestrune {
namespace {

constexpr std::size_t upload_bytes_per_frame = std::size_t{16} << 20;
constexpr std::size_t vertices_per_frame = 3 * 40'000;

/// The model's bounding sphere fills the field of view, before the zoom and the offset.
CameraMatrices thumbnail_camera(const std::optional<Aabb>& bounds, const ThumbnailView& view) {
    const bool has_extent = bounds && std::isnormal(bounds->radius());
    const float radius = has_extent ? bounds->radius() : 1.0f;

    Camera camera;
    camera.field_of_view = radians(view.field_of_view_degrees);
    camera.target = bounds ? bounds->centre() : Vec3(0.0f);
    camera.orbit = {radians(view.yaw_degrees), radians(view.pitch_degrees),
                    radius / std::sin(camera.field_of_view / 2.0f)};
    camera.near_clip = 0.1f * radius;
    camera.far_clip = camera.orbit.distance + 4.0f * radius;
    const Mat4 framing =
        translation_matrix(Vec3(view.screen_offset, 0.0f)) * scale_matrix({view.zoom, view.zoom, 1.0f});
    return {camera.view_matrix(), framing * camera.projection_matrix(1.0f)};
}

gpu::Readback develop(const Scene& scene, const GpuModel& model, const gpu::Framebuffer& scene_target) {
    const gpu::Framebuffer picture({.label = "Thumbnail Picture", .size = scene_target.size()});
    gpu::Pass pass("Thumbnail Tone Mapping Pass", picture);
    draw_tone_mapped(pass, scene, model, scene_target, current_thumbnail_view.exposure);
    return gpu::Readback(picture);
}

}  // namespace

void ThumbnailRenderer::start(ThumbnailRequest request, std::shared_ptr<GpuModel> model) {
    // A model that can move would be in another pose for each portion.
    const DrawPortions portions(model->skins.empty() ? vertices_per_frame : SIZE_MAX);
    jobs_.push_back({std::move(request), std::move(model), portions});
}

void ThumbnailRenderer::advance(ShaderCache& shaders, Environments& environments) {
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (job->readback && job->readback->is_ready()) {
            finished_.push_back({std::move(job->request), job->readback->pixels()});
            job = jobs_.erase(job);
            continue;
        }
        if (job->model && continue_upload(*job->model, upload_bytes_per_frame))
            draw_portion(*job, shaders, environments);
        ++job;
    }
}

void ThumbnailRenderer::draw_portion(Job& job, ShaderCache& shaders, Environments& environments) {
    // Always textured and in the studio, whatever the user has chosen for the viewport.
    const Frame frame{.surface_size = gpu::Size(std::max(job.request.size, 1u)),
                      .camera = thumbnail_camera(job.model->source->bounds, current_thumbnail_view)};
    const Scene scene{shaders, frame, camera_uniform(frame), environments, studio_preset};

    const bool is_first = !job.scene_target;
    if (is_first) job.scene_target = create_scene_target(frame.surface_size);
    {
        gpu::Pass pass("Thumbnail Scene Pass", *job.scene_target,
                       is_first ? std::optional(transparent_black) : std::nullopt);
        draw_surfaces(pass, scene, *job.model, {}, &job.portions);
    }
    if (job.portions.advance()) return;
    job.readback = develop(scene, *job.model, *job.scene_target);
    job.model.reset();
}

}  // namespace kestrune
