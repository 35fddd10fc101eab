/*
 * Turns a frame's camera, lighting and sky settings into the uniform blocks that the shaders read.
 * The camera and sky blocks share one viewport rectangle, so the model's picture and the sky stay
 * aligned. Nothing is kept between calls.
 */
#include "render/uniforms.hpp"

#include <algorithm>
#include <glm/matrix.hpp>

#include "render/ibl/bake.hpp"

namespace kestrune {
namespace {

/// Left, bottom, width and height of the viewport, cut to the surface.
Vec4 viewport_in_pixels(const Frame& frame) {
    const auto& rect = frame.viewport_rect;
    const Vec2 surface(frame.surface_size);
    const Vec2 corner(rect.x, rect.y);
    const Vec2 size = glm::min(Vec2(rect.width, rect.height), surface - corner);
    // A rectangle with no area left after the cut stands for the whole surface, which also keeps
    // the focal length from becoming zero.
    if (size.x <= 0.0f || size.y <= 0.0f) return {Vec2(0.0f), surface};
    // The rectangle counts down from the top and the result up from the bottom: on a surface 600
    // high, y 50 and height 400 give 150.
    return {corner.x, surface.y - corner.y - size.y, size};
}

SkyUniforms::Palette shader_palette(const SkyPalette& palette) {
    // Filled by position, in the block's order: each scalar takes the four bytes after a Vec3.
    return {palette.top, static_cast<std::int32_t>(palette.style), palette.bottom, palette.grid_spacing, palette.mid};
}

}  // namespace

CameraUniform camera_uniform(const Frame& frame) {
    const Vec2 surface(frame.surface_size);
    const Vec4 viewport = viewport_in_pixels(frame);
    const Vec2 size(viewport.z, viewport.w);
    const Vec2 centre = Vec2(viewport) + 0.5f * size;
    // Squeezes clip space into the viewport: with left 200 and width 800 on a surface 1000 wide, x
    // runs from -0.6 to 1.
    const Mat4 viewport_to_surface =
        translation_matrix(Vec3(2.0f * centre / surface - 1.0f, 0.0f)) * scale_matrix(Vec3(size / surface, 1.0f));

    const auto& [view, projection] = frame.camera;
    const Mat3 rotation(view);
    // The translation is left out of both matrices, so positions must have `eye` subtracted before
    // they are multiplied.
    return {.view_projection = viewport_to_surface * projection * Mat4(rotation),
            .view = Mat4(rotation),
            .eye = glm::transpose(rotation) * -Vec3(view[3]),
            .focal_length = 0.5f * size.y * projection[1][1],
            .target_size = surface,
            .centre = centre,
            .scale_factor = frame.scale_factor,
            .orthographic = projection[2][3] == 0.0f};
}

LightUniform light_uniform(const LightingSettings& lighting) {
    constexpr Vec3 base_direction(5.0f, 10.0f, -3.0f);
    constexpr float greatest_intensity = 5.0f;
    // At intensity 1 a white surface that faces the light gains a third of full white.
    constexpr float irradiance_per_intensity = pi / 3.0f;

    const float cosine = std::cos(lighting.sun_azimuth);
    const float sine = std::sin(lighting.sun_azimuth);
    // Columns come first; z is untouched, so the sun keeps its height.
    const Mat3 turn(cosine, sine, 0.0f, -sine, cosine, 0.0f, 0.0f, 0.0f, 1.0f);
    const float intensity = std::clamp(lighting.directional_intensity, 0.0f, greatest_intensity);
    return {turn * glm::normalize(base_direction),
            lighting.directional_enabled ? intensity * irradiance_per_intensity : 0.0f};
}

IblUniform ibl_uniform(const LightingSettings& lighting) {
    const float intensity = lighting.ambient_enabled ? lighting.ambient_intensity : 0.0f;
    const bool is_solid = lighting.ambient_source == AmbientSource::Color;
    const float angle = radians(lighting.environment_rotation);
    // At most one of colour and environment intensity is nonzero, so the two sources never add up.
    return {.color = is_solid ? lighting.ambient_color * intensity : Vec3(0.0f),
            .environment_intensity = is_solid ? 0.0f : intensity,
            .rotation = {std::cos(angle), std::sin(angle)},
            .last_specular_level = specular_level_count - 1};
}

SkyUniforms sky_uniforms(const Frame& frame) {
    return {shader_palette(frame.sky.start), shader_palette(frame.sky.target), viewport_in_pixels(frame),
            std::clamp(frame.sky.progress, 0.0f, 1.0f)};
}

}  // namespace kestrune
