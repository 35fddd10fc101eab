/*
 * Paints the layers behind the model, each as one full-screen draw whose fragment shader works out
 * the pixels. The sky fills the target, and the grid is blended over what is already there, so the
 * grid has to come second. Both read the scene and the frame afresh, and nothing is kept between
 * calls.
 */
#include "render/passes/backdrop.hpp"

#include "render/passes/ground.hpp"

namespace kestrune {
namespace {

bool shows_environment(const Frame& frame) {
    return frame.view.hdri_background && frame.lighting.ambient_source == AmbientSource::Hdri;
}

/// A power of ten, of which the model spans between four and forty.
float grid_spacing(float model_extent) { return std::pow(10.0f, std::floor(std::log10(model_extent / 4.0f))); }

}  // namespace

void draw_sky(gpu::Pass& pass, const Scene& scene) {
    pass.set_state({});
    if (shows_environment(scene.frame)) {
        // Switching the ambient light off darkens the model, not the picture behind it.
        auto lighting = scene.frame.lighting;
        lighting.ambient_enabled = true;
        pass.use(scene.shaders.get({"fullscreen.vert", "panorama.frag"}));
        pass.set_block("CameraUniform", scene.camera);
        pass.set_block("IblUniform", ibl_uniform(lighting));
        pass.bind("panorama", scene.environments.environment(scene.preset).panorama);
    } else {
        pass.use(scene.shaders.get({"fullscreen.vert", "sky.frag"}));
        pass.set_block("SkyUniforms", sky_uniforms(scene.frame));
    }
    pass.draw_fullscreen();
}

void draw_ground_grid(gpu::Pass& pass, const Scene& scene, const RuntimeModel* model) {
    constexpr Vec4 dark_lines(0.1f, 0.12f, 0.17f, 0.26f);
    constexpr Vec4 light_lines(1.0f, 1.0f, 1.0f, 0.2f);
    constexpr float radius_per_extent = 2.6f;
    // A multiple of the cells from one major line to the next.
    constexpr float cells_per_period = 10.0f;

    // Without a model or its bounds, the empty box puts the ground at the origin with an extent of
    // 1, which gives a spacing of 0.1.
    const auto ground = ground_below(model && model->bounds ? *model->bounds : Aabb());
    const float spacing = grid_spacing(ground.extent);
    const auto& sky = scene.frame.sky;
    const auto line_color = [&](const SkyPalette& palette) { return is_light_sky(palette) ? dark_lines : light_lines; };

    pass.set_state({.blend = gpu::Blend::Straight});
    pass.use(scene.shaders.get({"fullscreen.vert", "ground_grid.frag"}));
    pass.set_block("CameraUniform", scene.camera);
    // Relative to the eye, as the positions that the camera's view-projection takes.
    pass.set("ground_centre", ground.centre - scene.camera.eye);
    pass.set("spacing", spacing);
    // Where the centre lies within a period of ten cells, so that major lines stay put in the
    // world when the centre moves. At a spacing of 1, an x of 123 gives 3, and -3 gives 7.
    pass.set("phase", glm::mod(Vec2(ground.centre) / spacing, cells_per_period));
    pass.set("radius", ground.extent * radius_per_extent);
    // Each palette is judged by itself, so the lines fade from dark to light along with the sky.
    pass.set("line_color", glm::mix(line_color(sky.start), line_color(sky.target), sky.progress));
    pass.draw_fullscreen();
}

}  // namespace kestrune
