#include "render/passes/surfaces.hpp"

#include <algorithm>
#include <functional>

namespace kestrune {
namespace {

/// From this alpha on, a texel of a blended material hides what is behind it.
constexpr float solid_alpha = 0.98f;
/// Below this alpha, a texel adds nothing that eight bits could show.
constexpr float invisible_alpha = 0.004f;

/// The modes that show the shape and not the materials.
Look shape_look(const Look& own, const ViewSettings& view) {
    constexpr Vec4 solid_color(0.52f, 0.52f, 0.54f, 1.0f);
    constexpr float solid_roughness = 0.5f;

    std::string_view fragment = view.matcap ? "matcap.frag" : "pbr.frag";
    if (view.shading_mode == ShadingMode::Normal) fragment = "normal.frag";
    return {.shader = {"mesh.vert", fragment},
            .features = {.face_normals = own.features.face_normals},
            .params = {.base_color = solid_color,
                       .roughness = solid_roughness,
                       .double_sided = own.params.double_sided,
                       .flat_normals = own.params.flat_normals},
            .state = own.state};
}

/// Many files blend a whole character for the sake of a few strands of hair. Drawing its solid texels with the opaque
/// units keeps the far side of it from showing through the near one.
void draw_solid_texels(UnitPainter& painter, std::size_t unit, Look look) {
    if (look.params.base_color.a < solid_alpha) return;
    look.features.alpha_test = true;
    look.params.alpha_cutoff = solid_alpha;
    painter.draw(unit, look);
}

void draw_blended(UnitPainter& painter, std::size_t unit, Look look) {
    look.features.alpha_test = true;
    look.params.alpha_cutoff = invisible_alpha;
    look.params.blends = true;
    look.state.blend = gpu::Blend::Straight;
    look.state.depth = gpu::Depth::Test;
    if (look.params.double_sided) {
        look.state.cull = gpu::Cull::Front;
        painter.draw(unit, look);
    }
    look.state.cull = gpu::Cull::Back;
    painter.draw(unit, look);
}

/// How far a draw unit's centre lies in front of the eye. The view looks down its -Z, so the least is the farthest.
float view_depth(const Scene& scene, const GpuModel& model, std::size_t unit) {
    const float depth = transform_vector(scene.camera.view, model.unit_centres[unit]).z;
    return std::isnan(depth) ? 0.0f : depth;
}

void draw_materials(UnitPainter& painter, const Scene& scene, const GpuModel& model,
                    std::span<const std::size_t> units) {
    std::vector<std::size_t> blended;
    for (const auto unit : units) {
        const auto look = material_look(model, unit, scene.frame);
        if (model.source->sub_meshes[unit].transparent) {
            draw_solid_texels(painter, unit, look);
            blended.push_back(unit);
        } else {
            painter.draw(unit, look);
        }
    }

    // The farthest first, each blending over what lies behind it.
    std::ranges::stable_sort(blended, {}, [&](std::size_t unit) { return view_depth(scene, model, unit); });
    for (const auto unit : blended) draw_blended(painter, unit, material_look(model, unit, scene.frame));
}

void draw_points(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Buffer& points,
                 std::size_t point_count, DrawPortions* portions) {
    // Scanned points lie on a surface, which has a few times the area of a side of its box.
    constexpr float surface_side_per_extent = 1.8f;

    const auto& source = *model.source;
    const float extent = source.bounds ? source.bounds->largest_extent() : 1.0f;
    const float points_per_side = std::sqrt(static_cast<float>(point_count));
    pass.set_state({.depth = gpu::Depth::TestAndWrite});
    pass.use(scene.shaders.get({"point.vert", "point.frag"}));
    pass.set_block("CameraUniform", scene.camera);
    pass.set("model_matrix", source.model_matrix);
    pass.set("spacing", (extent > 0.0f ? extent : 1.0f) * surface_side_per_extent / points_per_side);
    pass.set_vertices(points, point_layout());
    const IndexRange all{0, point_count};
    const auto [first, count] = portions ? portions->take(all) : all;
    if (count > 0) pass.draw(gpu::Primitive::Points, first, count);
}

void draw_triangles(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Texture& matcap,
                    DrawPortions* portions, const GpuPrimitives* triangles) {
    const auto& frame = scene.frame;
    if (frame.view.shading_mode == ShadingMode::Wireframe) return;

    const auto& environment = scene.environments.environment(scene.preset);
    const auto bind_lights = [&] {
        pass.set_block("LightUniform", light_uniform(frame.lighting));
        pass.set_block("IblUniform", ibl_uniform(frame.lighting));
        pass.bind("irradiance_cube", environment.irradiance);
        pass.bind("specular_cube", environment.specular);
        pass.bind("brdf_table", scene.environments.brdf_table());
        pass.bind("matcap", matcap);
    };
    UnitPainter painter(pass, scene, model, triangles ? *triangles : model.triangles, bind_lights, portions);
    // The nearest first: the device then finds most of what lies behind them hidden before it shades it, which took
    // some 150 ms off the first picture of a scene of 400 textured meshes on a software device.
    auto units = visible_units(model, frame.switches);
    std::ranges::stable_sort(units, std::greater(), [&](std::size_t unit) { return view_depth(scene, model, unit); });
    if (frame.view.shading_mode == ShadingMode::Textured) return draw_materials(painter, scene, model, units);
    for (const auto unit : units) painter.draw(unit, shape_look(material_look(model, unit, frame), frame.view));
}

}  // namespace

void draw_surfaces(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const gpu::Texture& matcap,
                   DrawPortions* portions, const GpuPrimitives* triangles) {
    const auto& source = *model.source;
    if (model.is_point_cloud()) return draw_points(pass, scene, model, model.vertices, source.vertex_count(), portions);
    draw_triangles(pass, scene, model, matcap, portions, triangles);
    if (!source.points.empty()) draw_points(pass, scene, model, model.points, source.points.size(), portions);
}

}  // namespace kestrune
