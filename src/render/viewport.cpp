#include "render/viewport.hpp"

#include <future>

#include "render/gpu/device.hpp"

#include "render/passes/backdrop.hpp"
#include "render/passes/selection.hpp"
#include "render/passes/skeleton_overlay.hpp"
#include "render/passes/surfaces.hpp"
#include "render/passes/tone_mapping.hpp"
#include "render/passes/wireframe_overlay.hpp"

namespace kestrune {
namespace {

/// How much of the ground's brightness each of the two shadows takes at its darkest.
struct ShadowStrengths {
    float cast = 0.0f;
    float contact = 0.0f;
};

ShadowStrengths shadow_strengths(const Frame& frame, const GpuModel& model) {
    constexpr float darkest_cast = 0.6f;
    constexpr float darkest_contact = 0.75f;
    // Light from nowhere in particular, so that a shadow fades with its light even when that is the only one.
    constexpr float stray_light = 0.15f;

    const auto& bounds = model.source->bounds;
    const bool has_surfaces = !model.is_point_cloud() && frame.view.shading_mode != ShadingMode::Wireframe;
    if (!frame.view.cast_shadows || !has_surfaces || !bounds || !is_finite(bounds->size())) return {};

    const float direct = light_uniform(frame.lighting).irradiance;
    const float ambient = frame.lighting.ambient_enabled ? frame.lighting.ambient_intensity : 0.0f;
    const float total = direct + ambient + stray_light;
    return {darkest_cast * direct / total, darkest_contact * ambient / (total - 0.5f * direct)};
}

/// A rectangle that holds the model with its points and its outline. Resolving the samples is the dearest work done for
/// a pixel, and most of the window is empty.
gpu::Rect screen_bounds(const CameraUniform& camera, const GpuModel& model) {
    constexpr float margin_in_points = 6.0f;

    const gpu::Size surface(camera.target_size);
    const gpu::Rect everything{0, 0, surface.x, surface.y};
    const bool may_leave_bounds = !model.skins.empty();
    if (may_leave_bounds || !model.source->bounds) return everything;

    Aabb pixels;
    for (const Vec3 corner : box_corners(*model.source->bounds)) {
        const Vec4 clip = camera.view_projection * Vec4(corner - camera.eye, 1.0f);
        const Vec3 pixel((Vec2(clip.x, -clip.y) / clip.w * 0.5f + 0.5f) * camera.target_size, 0.0f);
        if (clip.w <= 0.0f || !is_finite(pixel)) return everything;
        pixels.add(pixel);
    }
    const float margin = margin_in_points * camera.scale_factor;
    const gpu::Size low(glm::clamp(Vec2(pixels.min) - margin, Vec2(0.0f), camera.target_size));
    const gpu::Size high(glm::clamp(Vec2(pixels.max) + margin, Vec2(0.0f), camera.target_size));
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

/// Whether the frames differ in no more than how far the sky has faded, which the model does not show.
bool show_same_model(Frame before, const Frame& now) {
    before.sky.progress = now.sky.progress;
    return before == now;
}

bool have_same_casters(const Frame& before, const Frame& now) {
    return before.switches == now.switches && before.view.shading_mode == now.view.shading_mode;
}

/// While only the camera moves, a software device draws the scene with one sample to a pixel and half the pixels on
/// each side, a sixteenth of the samples: at rest it takes 200 to 500 ms for a dense or a textured model, which would
/// make a turn jerk. The scene is drawn again in full in the frame after the camera stops. A GPU draws every frame in
/// full.
constexpr float moving_pixel_scale = 0.5f;

bool moves_only_the_camera(Frame before, const Frame& now) {
    if (before.camera == now.camera) return false;
    before.camera = now.camera;
    before.sky.progress = now.sky.progress;
    return before == now;
}

/// The same view for a target of `moving_pixel_scale` times the size.
CameraUniform moving_camera(CameraUniform camera) {
    camera.focal_length *= moving_pixel_scale;
    camera.target_size *= moving_pixel_scale;
    camera.centre *= moving_pixel_scale;
    camera.scale_factor *= moving_pixel_scale;
    return camera;
}

/// A software device sets up every triangle it is given in one thread, which is most of the time that a dense model
/// takes to draw. Those that fall between its samples can be left out: the picture is the same. A GPU sets them up in
/// parallel and needs no help. They are found on the pool, from a thread of their own, while the main thread casts the
/// shadows: 15 to 20 ms of the first picture of a scene of 400 textured meshes.
std::future<std::optional<DerivedIndices>> find_triangles_worth_drawing(const Scene& scene, const GpuModel& model,
                                                                        std::span<const Vec2> samples) {
    // The device spends some 150 ns on a triangle, the pass some 30 on the pool (a 2-million-triangle torus turning:
    // 320 ms a frame without the pass, 180 with it, 60 of them the pass's). Below this count the device's whole setup
    // is under 30 ms, and the pass, which runs and uploads a new list whenever the view changes, would save a part of
    // it.
    constexpr std::size_t dense_triangle_count = 200'000;

    const auto& source = *model.source;
    if (!gpu::device().is_software || model.is_point_cloud() || source.triangle_count() < dense_triangle_count ||
        scene.frame.view.shading_mode == ShadingMode::Wireframe) {
        return {};
    }
    bool culls_back = true;
    for (std::size_t unit = 0; unit < source.sub_meshes.size() && culls_back; ++unit) {
        culls_back = !source.sub_meshes[unit].transparent &&
                     material_look(model, unit, scene.frame).state.cull == gpu::Cull::Back;
    }
    const SampleGrid grid{scene.camera.view_projection, scene.camera.eye, scene.camera.target_size, samples,
                          culls_back};
    return std::async(std::launch::async, [&source, grid] { return sample_covering_triangles(source, grid); });
}

}  // namespace

const gpu::Framebuffer& Viewport::picture(const Scene& scene, GpuModel* model) {
    const Frame& frame = scene.frame;
    if (shown_ == frame && !provisional_) return picture_;

    if (picture_.size() != frame.surface_size) resize(frame.surface_size);
    if (!shown_ || !have_same_casters(*shown_, frame)) {
        cast_shadow_.invalidate();
        contact_shadow_.invalidate();
    }
    const bool provisional = model && gpu::device().is_software && shown_ && moves_only_the_camera(*shown_, frame);
    if (model && (provisional_ || !(shown_ && show_same_model(*shown_, frame)))) draw_model(scene, *model, provisional);
    provisional_ = provisional;
    compose(scene, model);
    shown_ = frame;
    return picture_;
}

void Viewport::resize(gpu::Size size) {
    scene_target_ = create_scene_target(size);
    sample_positions_ = gpu::sample_positions(scene_target_);
    // Made when the camera first moves: a picture that is only ever still needs none.
    moving_target_ = {};
    picture_ = gpu::Framebuffer({.label = "Viewport Picture", .size = size});
}

void Viewport::update_shadows(const Scene& scene, GpuModel& model) {
    constexpr Vec3 straight_down(0.0f, 0.0f, -1.0f);

    const auto strengths = shadow_strengths(scene.frame, model);
    if (strengths.cast > 0.0f) cast_shadow_.update(scene, model, light_uniform(scene.frame.lighting).direction);
    if (strengths.contact > 0.0f) contact_shadow_.update(scene, model, straight_down);
}

void Viewport::draw_model(const Scene& scene, GpuModel& model, bool provisional) {
    const Frame& frame = scene.frame;
    const bool has_selection = !frame.selection.empty();
    if (has_selection) {
        if (selection_mask_.size() != frame.surface_size) {
            selection_mask_ = gpu::Framebuffer({.label = "Outline Mask", .size = frame.surface_size});
        }
        draw_selection_mask(selection_mask_, scene, model);
    }

    if (provisional && moving_target_.id() == 0) {
        const auto fewer = glm::max(gpu::Size(glm::ceil(Vec2(frame.surface_size) * moving_pixel_scale)), gpu::Size(1));
        moving_target_ = create_scene_target(fewer, false);
        moving_sample_positions_ = gpu::sample_positions(moving_target_);
    }
    const Scene drawn{scene.shaders, frame, provisional ? moving_camera(scene.camera) : scene.camera,
                      scene.environments, scene.preset};
    auto finding =
        find_triangles_worth_drawing(drawn, model, provisional ? moving_sample_positions_ : sample_positions_);
    update_shadows(scene, model);
    std::optional<GpuPrimitives> covering;
    if (auto found = finding.valid() ? finding.get() : std::nullopt) {
        covering = upload_primitives("Covering Triangles", gpu::Primitive::Triangles, std::move(*found));
    }
    draw_scene(drawn, model, provisional ? moving_target_ : scene_target_, covering ? &*covering : nullptr);
    // On a software device the list is the process's own memory, which the draws that read it must not outlive. It
    // goes once they are done, before the rest of the frame adds its own, and long before the next list is made.
    if (covering) gpu::wait_until_idle();
    ++scene_draw_count_;
}

void Viewport::draw_scene(const Scene& scene, GpuModel& model, const gpu::Framebuffer& target,
                          const GpuPrimitives* triangles) {
    const Frame& frame = scene.frame;
    gpu::Pass pass("Scene Pass", target, transparent_black);
    draw_surfaces(pass, scene, model, matcap_texture(frame.view.matcap), nullptr, triangles);
    draw_wireframe(pass, scene, model);
    if (!frame.selection.empty() && model.source->bounds) draw_bounding_box(pass, scene, *model.source->bounds);
}

void Viewport::compose(const Scene& scene, const GpuModel* model) {
    const Frame& frame = scene.frame;
    gpu::Pass pass("Tone Mapping Pass", picture_);
    draw_sky(pass, scene);
    if (frame.view.ground_grid) draw_ground_grid(pass, scene, model ? model->source.get() : nullptr);
    if (!model) return;

    const auto strengths = shadow_strengths(frame, *model);
    if (strengths.cast > 0.0f) cast_shadow_.draw(pass, scene, strengths.cast);
    if (strengths.contact > 0.0f) contact_shadow_.draw(pass, scene, strengths.contact);
    pass.set_scissor(screen_bounds(scene.camera, *model));
    pass.set_state({.blend = gpu::Blend::Straight});
    draw_tone_mapped(pass, scene, *model, provisional_ ? moving_target_ : scene_target_);
    if (!frame.selection.empty()) draw_outline(pass, scene, selection_mask_.color());
    if (frame.show_skeleton) draw_skeleton(pass, scene, *model->source);
}

const gpu::Texture& Viewport::matcap_texture(std::optional<Matcap> matcap) {
    if (matcap && std::exchange(matcap_, matcap) != matcap) matcap_texture_ = create_matcap_texture(*matcap);
    return matcap_texture_;
}

}  // namespace kestrune
