#include "render/thumbnail_renderer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "render/passes/surfaces.hpp"
#include "render/passes/tone_mapping.hpp"
#include "scene/camera.hpp"

namespace kestrune {
namespace {

constexpr std::size_t upload_bytes_per_frame = std::size_t{16} << 20;
constexpr std::size_t vertices_per_frame = std::size_t{3} * 40'000;

/// The part of the picture, in clip space before the zoom and the offset, that a card shows even while hovered.
struct ShownPart {
    Vec2 min, max;
};

ShownPart shown_part(const ThumbnailView& view) {
    // A little room, so that no edge of the model touches the card's.
    constexpr float room = 0.95f;
    const Vec2 half = room * Vec2(1.0f, 1.0f / (view.picture_scale * view.hover_zoom));
    return {(-half - view.screen_offset) / view.zoom, (half - view.screen_offset) / view.zoom};
}

/// Where the camera stands, and how far the picture is moved up in clip space, for a box to lie in what is shown.
struct Framing {
    float distance;
    float lift = 0.0f;
};

/// The box as large as `shown` allows, and in the middle of its height, but never nearer than `nearest`.
Framing frame_box(const Aabb& bounds, const Camera& camera, const ShownPart& shown, float nearest) {
    // Seen from the centre itself; standing back adds to every corner's depth and changes nothing else.
    Camera at_centre = camera;
    at_centre.orbit.distance = 0.0f;
    const Mat4 view = at_centre.view_matrix();
    std::array<Vec3, 8> corners;
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        const Vec3 point{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                         corner & 4 ? bounds.max.z : bounds.min.z};
        corners[corner] = Vec3(view * Vec4(point, 1.0f));
    }
    const float slope = std::tan(camera.field_of_view / 2.0f);
    const auto extent = [&](float distance) {
        ShownPart seen{Vec2(std::numeric_limits<float>::max()), Vec2(-std::numeric_limits<float>::max())};
        for (const Vec3 corner : corners) {
            const Vec2 point = Vec2(corner) / (slope * (distance - corner.z));
            seen = {glm::min(seen.min, point), glm::max(seen.max, point)};
        }
        return seen;
    };
    const auto fits = [&](float distance) {
        const auto seen = extent(distance);
        return seen.min.x >= shown.min.x && seen.max.x <= shown.max.x &&
               seen.max.y - seen.min.y <= shown.max.y - shown.min.y;
    };

    // The box looks smaller the further away it is.
    float near = nearest, far = nearest;
    for (int doubling = 0; doubling < 64 && !fits(far); ++doubling) far *= 2.0f;
    for (int halving = 0; halving < 24; ++halving) {
        const float middle = (near + far) / 2.0f;
        (fits(middle) ? far : near) = middle;
    }
    const auto seen = extent(far);
    return {far, (shown.min.y + shown.max.y - seen.min.y - seen.max.y) / 2.0f};
}

/// The model's box lies in what a card shows of the picture, as large as that allows.
CameraMatrices thumbnail_camera(const std::optional<Aabb>& bounds, const ThumbnailView& view) {
    const bool has_extent = bounds && std::isnormal(bounds->radius());
    const float radius = has_extent ? bounds->radius() : 1.0f;

    Camera camera;
    camera.field_of_view = radians(view.field_of_view_degrees);
    camera.target = bounds ? bounds->centre() : Vec3(0.0f);
    camera.orbit = {radians(view.yaw_degrees), radians(view.pitch_degrees),
                    radius / std::sin(camera.field_of_view / 2.0f)};
    // Never so near that the near plane, at a tenth of the radius, cuts into the box.
    const Framing framing =
        has_extent ? frame_box(*bounds, camera, shown_part(view), 1.1f * radius) : Framing{camera.orbit.distance};
    camera.orbit.distance = framing.distance;
    camera.near_clip = 0.1f * radius;
    camera.far_clip = camera.orbit.distance + 4.0f * radius;
    const Mat4 placing = translation_matrix(Vec3(view.screen_offset, 0.0f)) *
                         scale_matrix({view.zoom, view.zoom, 1.0f}) *
                         translation_matrix(Vec3(0.0f, framing.lift, 0.0f));
    return {camera.view_matrix(), placing * camera.projection_matrix(1.0f)};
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
