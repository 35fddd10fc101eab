/*
 * Draws a model's polygon edges as blended lines, in one draw over shaded surfaces or in three
 * when wireframe stands alone. The latter first lays down the triangles' depth, which then tells
 * visible edges from hidden ones. The edge buffer is made on first need and stays in the model for
 * later frames.
 */
#include "render/passes/wireframe_overlay.hpp"

#include "render/passes/draw_units.hpp"

namespace kestrune {
namespace {

constexpr Vec3 dark_ink(0.012f, 0.014f, 0.02f);
constexpr Vec3 light_ink(0.72f, 0.76f, 0.82f);
/// Darker than most surfaces, yet lighter than a black one.
constexpr Vec3 overlay_ink(0.06f, 0.075f, 0.11f);

// An edge between two polygons is drawn twice, and so comes out stronger than these.
constexpr float overlay_opacity = 0.65f;
constexpr float visible_opacity = 0.6f;
constexpr float hidden_opacity = 0.07f;

}  // namespace

void draw_wireframe(gpu::Pass& pass, const Scene& scene, GpuModel& model) {
    const auto& view = scene.frame.view;
    const bool is_alone = view.shading_mode == ShadingMode::Wireframe;
    if (!is_alone && !view.wireframe_overlay) return;

    if (!model.edges) {
        model.edges =
            upload_primitives("Wireframe Index Buffer", gpu::Primitive::Lines, wireframe_edges(*model.source));
    }
    const auto units = visible_units(model, scene.frame.switches);
    const auto draw_edges = [&](Vec3 ink, float opacity, gpu::Depth depth) {
        draw_plain(pass, scene, model, *model.edges, units, Vec4(ink, opacity), {gpu::Blend::Straight, depth});
    };
    if (!is_alone) return draw_edges(overlay_ink, overlay_opacity, gpu::Depth::Test);

    const Vec3 ink = is_light_sky(scene.frame.sky.target) ? dark_ink : light_ink;
    // Leaves the colours alone and fills in depth, biased so that an edge does not lose the test
    // to its own faces.
    draw_plain(pass, scene, model, model.triangles, units, transparent_black,
               {.blend = gpu::Blend::KeepTarget, .depth = gpu::Depth::TestAndWrite, .depth_bias = true});
    // Every edge goes down faintly first, so a visible one gets both layers: 1 - 0.93 * 0.4, about
    // 0.63 opaque.
    draw_edges(ink, hidden_opacity, gpu::Depth::Ignore);
    draw_edges(ink, visible_opacity, gpu::Depth::Test);
}

}  // namespace kestrune
