#pragma once

#include "render/passes/scene.hpp"

namespace kestrune {

/// What a kind of light makes of the model's shadow.
struct ShadowStyle {
    /// Of the shadow map's side, in texels. The blur is fixed in texels, so a smaller map is a softer shadow.
    std::uint32_t resolution;
    /// The room for the penumbra around the model's outline, as a share of the model's size.
    float margin;
    /// Where a caster's shadow is softest, as a share of the model's size.
    float softest_height;
    /// From the sharpest part to the softest.
    Vec4 darkness;
};

/// The directional light's: crisp where the model touches the ground, fading as it lengthens.
inline constexpr ShadowStyle cast_shadow_style{256, 0.3f, 0.8f, {1.0f, 0.85f, 0.5f, 0.16f}};
/// The ambient light's: a pool below the model.
inline constexpr ShadowStyle contact_shadow_style{128, 0.55f, 0.45f, {1.0f, 0.8f, 0.55f, 0.25f}};

/// The shadow that one light throws on the ground. It follows the model and the light, not the camera.
class GroundShadow {
public:
    explicit GroundShadow(const ShadowStyle& style) : style_(style) {}

    /// Call when the model, its pose or its switches have changed.
    void invalidate() { light_direction_.reset(); }

    /// The shadow pass, skipped when the map is up to date. The light must shine downwards and the model have bounds.
    void update(const Scene& scene, GpuModel& model, Vec3 light_direction);

    /// Darkens the ground in a tone-mapped picture; `strength` is the share of the light that the shadow takes.
    void draw(gpu::Pass& pass, const Scene& scene, float strength) const;

private:
    void draw_casters(const Scene& scene, GpuModel& model, const Mat4& light_view_projection) const;
    void blur(const Scene& scene) const;

    ShadowStyle style_;
    std::optional<Vec3> light_direction_;
    Vec3 ground_centre_{0.0f};
    Mat4 ground_to_map_{1.0f};
    gpu::Framebuffer casters_;
    gpu::Framebuffer half_blurred_;
    gpu::Framebuffer map_;
};

}  // namespace kestrune
