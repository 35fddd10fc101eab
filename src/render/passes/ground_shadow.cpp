#include "render/passes/ground_shadow.hpp"

#include <glm/matrix.hpp>

#include "render/passes/draw_units.hpp"
#include "render/passes/ground.hpp"

namespace kestrune {
namespace {

/// Slides points along the light onto the ground, x running with the light and y across it, and keeps the height as z.
/// The ground's centre is the origin, and the model's size the unit.
Mat4 project_along(Vec3 light_direction, const Ground& ground) {
    const Vec3 along = normalize_or(Vec3(Vec2(light_direction), 0.0f), Vec3(1.0f, 0.0f, 0.0f));
    const float length_per_height = glm::length(Vec2(light_direction)) / -light_direction.z;
    const Mat3 rows({along.x, along.y, length_per_height}, {-along.y, along.x, 0.0f}, {0.0f, 0.0f, 1.0f});
    return Mat4(glm::transpose(rows) / ground.extent) * translation_matrix(-ground.centre);
}

/// The light's projection, with the shadow of the bounds and its penumbra filling x and y from -1 to 1.
Mat4 fit_light_to_bounds(Vec3 light_direction, const Aabb& bounds, float margin) {
    const Mat4 projection = project_along(light_direction, ground_below(bounds));
    Aabb shadow;
    for (const Vec3 corner : box_corners(bounds)) shadow.add(transform_point(projection, corner));
    // The blur is so many texels wide, so a long shadow needs a margin in proportion.
    const Vec2 half_size = 0.5f * Vec2(shadow.size()) + margin * glm::max(Vec2(shadow.size()) * 0.5f, 1.0f);
    return scale_matrix(Vec3(1.0f / half_size, 1.0f)) * translation_matrix(-Vec3(Vec2(shadow.centre()), 0.0f)) *
           projection;
}

/// A blurred shadow cannot show small triangles, so a dense model that stands still casts it from a coarse copy.
std::optional<Lattice> coarsening_lattice(const GpuModel& model) {
    // As for the covering triangles of the picture: below it, casting from the whole list costs a software device under
    // 30 ms, and a shadow is cast again only when the model or the light changes.
    constexpr std::size_t dense_triangle_count = 200'000;
    constexpr float cells_per_extent = 96.0f;

    const auto& source = *model.source;
    if (!model.skins.empty() || source.triangle_count() < dense_triangle_count) return std::nullopt;
    return Lattice{source.bounds->min, ground_below(*source.bounds).extent / cells_per_extent};
}

/// Of a material, only the holes and the opacity count.
Look caster_look(const GpuModel& model, std::size_t unit, const Frame& frame) {
    constexpr float faintest_caster = 0.1f;

    Look look{.shader = {"caster.vert", "caster.frag"}, .state = {.depth = gpu::Depth::TestAndWrite}};
    const auto own = material_look(model, unit, frame);
    const bool blends = model.source->sub_meshes[unit].transparent;
    if (frame.view.shading_mode != ShadingMode::Textured || !(blends || own.features.alpha_test)) return look;

    look.material = own.material;
    look.features.maps[TextureSlot::BaseColor] = own.features.maps[TextureSlot::BaseColor];
    look.features.mapped_uvs = own.features.mapped_uvs;
    look.features.second_uv_set = own.features.second_uv_set;
    look.features.alpha_test = true;
    look.params = {.base_color = own.params.base_color,
                   .alpha_cutoff = blends ? faintest_caster : own.params.alpha_cutoff,
                   .blends = blends};
    return look;
}

/// Where the map's square of ground lies on the screen: beyond it the shadow fades to nothing, and the pass that would
/// find so is a ray for every pixel of the window. The whole target where a corner lies behind the eye.
gpu::Rect footprint_on_screen(const Mat4& ground_to_map, Vec3 ground_centre, const CameraUniform& camera) {
    constexpr float margin_in_pixels = 1.0f;

    const gpu::Size size(camera.target_size);
    const gpu::Rect everything{0, 0, size.x, size.y};
    // The shader takes the map's x and y from a point of the ground without a division, so this undoes it exactly.
    const glm::mat2 onto_map{Vec2(ground_to_map[0]), Vec2(ground_to_map[1])};
    if (!(std::abs(glm::determinant(onto_map)) > 1e-12f)) return everything;
    const glm::mat2 from_map = glm::inverse(onto_map);

    Aabb pixels;
    for (const Vec2 corner : {Vec2(-1.0f, -1.0f), Vec2(1.0f, -1.0f), Vec2(1.0f, 1.0f), Vec2(-1.0f, 1.0f)}) {
        const Vec3 on_ground = ground_centre + Vec3(from_map * (corner - Vec2(ground_to_map[3])), 0.0f);
        const Vec4 clip = camera.view_projection * Vec4(on_ground - camera.eye, 1.0f);
        const Vec3 pixel((Vec2(clip.x, -clip.y) / clip.w * 0.5f + 0.5f) * camera.target_size, 0.0f);
        if (clip.w <= 0.0f || !is_finite(pixel)) return everything;
        pixels.add(pixel);
    }
    const gpu::Size low(glm::clamp(Vec2(pixels.min) - margin_in_pixels, Vec2(0.0f), camera.target_size));
    const gpu::Size high(glm::clamp(Vec2(pixels.max) + margin_in_pixels, Vec2(0.0f), camera.target_size));
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

}  // namespace

void GroundShadow::update(const Scene& scene, GpuModel& model, Vec3 light_direction) {
    if (std::exchange(light_direction_, light_direction) == light_direction) return;
    if (map_.id() == 0) {
        const gpu::Size size(style_.resolution);
        // At twice the size, so that thin limbs do not flicker as they move.
        casters_ = gpu::Framebuffer({.label = "Shadow Casters", .size = 2u * size, .depth = true});
        half_blurred_ = gpu::Framebuffer({.label = "Shadow Blur", .size = size});
        map_ = gpu::Framebuffer({.label = "Shadow Map", .size = size});
    }

    const Aabb& bounds = *model.source->bounds;
    const Mat4 light_view_projection = fit_light_to_bounds(light_direction, bounds, style_.margin);
    ground_centre_ = ground_below(bounds).centre;
    ground_to_map_ = light_view_projection * translation_matrix(ground_centre_);
    draw_casters(scene, model, light_view_projection);
    blur(scene);
}

void GroundShadow::draw_casters(const Scene& scene, GpuModel& model, const Mat4& light_view_projection) const {
    const auto lattice = coarsening_lattice(model);
    if (lattice && !model.coarse_triangles) {
        model.coarse_triangles = upload_primitives("Shadow Index Buffer", gpu::Primitive::Triangles,
                                                   lattice_triangles(*model.source, *lattice));
    }

    gpu::Pass pass("Shadow Pass", casters_, transparent_black);
    const auto set_light = [&] {
        pass.set("light_view_projection", light_view_projection);
        pass.set("lattice", lattice ? Vec4(lattice->corner, lattice->step) : Vec4(0.0f));
        pass.set("softest_height", style_.softest_height);
    };
    UnitPainter painter(pass, scene, model, lattice ? *model.coarse_triangles : model.triangles, set_light);
    for (const auto unit : visible_units(model, scene.frame.switches)) {
        painter.draw(unit, caster_look(model, unit, scene.frame));
    }
}

void GroundShadow::blur(const Scene& scene) const {
    const auto blur_along = [&](Vec2 axis, const gpu::Framebuffer& from, const gpu::Framebuffer& to) {
        gpu::Pass pass("Shadow Blur Pass", to);
        pass.use(scene.shaders.get({"fullscreen.vert", "shadow_blur.frag"}));
        pass.bind("source", from.color());
        pass.set("texel_step", axis / static_cast<float>(style_.resolution));
        pass.draw_fullscreen();
    };
    blur_along({1.0f, 0.0f}, casters_, half_blurred_);
    blur_along({0.0f, 1.0f}, half_blurred_, map_);
}

void GroundShadow::draw(gpu::Pass& pass, const Scene& scene, float strength) const {
    pass.set_state({.blend = gpu::Blend::Straight});
    pass.use(scene.shaders.get({"fullscreen.vert", "ground_shadow.frag"}));
    pass.set_block("CameraUniform", scene.camera);
    pass.bind("shadow_map", map_.color());
    pass.set("ground_centre", ground_centre_ - scene.camera.eye);
    pass.set("ground_to_map", ground_to_map_);
    pass.set("darkness", style_.darkness * strength);
    pass.set_scissor(footprint_on_screen(ground_to_map_, ground_centre_, scene.camera));
    pass.draw_fullscreen();
    pass.set_scissor({0, 0, static_cast<std::uint32_t>(scene.camera.target_size.x),
                      static_cast<std::uint32_t>(scene.camera.target_size.y)});
}

}  // namespace kestrune
