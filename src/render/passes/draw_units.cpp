/*
 * Turns a model's draw units into draw calls with few changes of state. A Look gathers what
 * decides how a unit is drawn, and the painter compares it with the one it applied last to find
 * what must be set again. It knows only its own changes, so nothing else may alter the pass's
 * program, state or buffers while a painter is in use. With portions, each range is first cut to
 * the part that is due in this frame.
 */
#include "render/passes/draw_units.hpp"

#include <algorithm>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, texture_slot_count> map_samplers{
    "base_color_map", "normal_map", "metallic_map", "roughness_map", "emissive_map", "occlusion_map", "specular_map"};

// A material beyond the end of the list has all its slots on, the same rule as for the other
// switches.
PerSlot<bool> slots_switched_on(const ModelSwitches& switches, std::size_t material) {
    if (material < switches.texture_slot_flags.size()) return switches.texture_slot_flags[material];
    PerSlot<bool> all;
    all.fill(true);
    return all;
}

/// Whether all of the model lies beyond the near plane: then no surface is cut open, and the eye is inside none.
bool lies_beyond_near_plane(const RuntimeModel& model, const CameraMatrices& camera) {
    if (!model.bounds) return false;
    const Mat4 to_clip = camera.projection * camera.view;
    // Clip space keeps a box convex, so if its eight corners pass, everything inside it does too.
    return std::ranges::all_of(box_corners(*model.bounds), [&](Vec3 corner) {
        const Vec4 clip = to_clip * Vec4(corner, 1.0f);
        return clip.w > 0.0f && clip.z > -clip.w;
    });
}

/// Only the triangles that face the eye need be drawn.
bool shows_front_only(const RuntimeModel& model, const SubMesh& sub_mesh, const Frame& frame) {
    // A double-sided surface may lose its back faces only where they cannot be seen: it must be
    // closed, and the near plane must not cut into the model.
    return !model.materials[sub_mesh.material].double_sided ||
           (sub_mesh.encloses_volume && lies_beyond_near_plane(model, frame.camera));
}

}  // namespace

Look material_look(const GpuModel& model, std::size_t unit, const Frame& frame) {
    const auto& sub_mesh = model.source->sub_meshes[unit];
    const auto& material = model.source->materials[sub_mesh.material];
    const auto& uploaded = model.materials[sub_mesh.material];
    const auto is_on = slots_switched_on(frame.switches, sub_mesh.material);

    Look look{.shader = {"mesh.vert", material.unlit ? "unlit.frag" : "pbr.frag"}, .material = &uploaded};
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
        // The painter dereferences a slot's texture on the strength of this flag, so it must stay
        // false where none was uploaded.
        look.features.maps[slot] = uploaded.textures[slot] && is_on[slot];
    }
    look.features.mapped_uvs = uploaded.mappings != nullptr;
    look.features.second_uv_set = uploaded.reads_second_uv_set;
    look.features.metallic_in_alpha = uploaded.metallic_in_alpha;
    look.features.roughness_in_alpha = uploaded.roughness_in_alpha;
    look.features.vertex_colors =
        sub_mesh.uses_vertex_colors && is_switched_on(frame.switches.vertex_color_flags, sub_mesh.material);
    look.features.alpha_test = material.alpha_mode == AlphaMode::Mask;
    look.features.face_normals = std::holds_alternative<Bulk<SimpleVertex>>(model.source->vertices);
    look.params = {
        .base_color = Vec4(material.base_color_factor, material.opacity),
        // Without its map, a factor of 1 would make the whole surface glow white.
        .emissive = is_on[TextureSlot::Emissive] ? material.emissive_factor : Vec3(0.0f),
        .metallic = is_on[TextureSlot::Metallic] ? uploaded.metallic : GpuMaterial::default_metallic,
        .specular = material.specular_factor,
        .roughness = is_on[TextureSlot::Roughness] ? uploaded.roughness : GpuMaterial::default_roughness,
        .alpha_cutoff = material.alpha_cutoff,
        .double_sided = material.double_sided,
        .flat_normals = frame.view.flat_normals,
    };
    look.state = {.depth = gpu::Depth::TestAndWrite,
                  .cull = shows_front_only(*model.source, sub_mesh, frame) ? gpu::Cull::Back : gpu::Cull::None,
                  .depth_bias = frame.view.wireframe_overlay};
    return look;
}

std::vector<std::size_t> visible_units(const GpuModel& model, const ModelSwitches& switches) {
    std::vector<std::size_t> units;
    for (std::size_t unit = 0; unit < model.source->sub_meshes.size(); ++unit) {
        if (is_switched_on(switches.mesh_visibility, unit)) units.push_back(unit);
    }
    return units;
}

// Lays the draws end to end on a line of costs and cuts out what lies between start_ and start_ +
// size_. With portions of 600 and draws of 900 and 30 vertices, the first run yields 600 and 0,
// the second the remaining 300 and then 30.
IndexRange DrawPortions::take(IndexRange range) {
    // However small, a draw costs about as much as this many vertices.
    constexpr std::size_t least_cost = 300;

    // A short draw takes up 300 places but has vertices only in the first of them. As 300 is a
    // multiple of three, cuts still fall between triangles.
    const auto begin = std::exchange(position_, position_ + std::max(range.count, least_cost));
    const auto offset_of = [&](std::size_t position) {
        return std::clamp(position, begin, begin + range.count) - begin;
    };
    return {range.first + offset_of(start_), offset_of(start_ + size_) - offset_of(start_)};
}

// After a run, position_ holds the cost of the whole sequence, 1200 in the example above, and goes
// back to 0 for the next run. Each run must pass the same draws in the same order, or triangles
// would be lost or drawn twice.
bool DrawPortions::advance() {
    start_ += size_;
    return start_ < std::exchange(position_, 0);
}

UnitPainter::UnitPainter(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const GpuPrimitives& primitives,
                         FunctionRef<void()> prepare, DrawPortions* portions)
    : pass_(pass), scene_(scene), model_(model), primitives_(primitives), prepare_(prepare), portions_(portions) {
    // Bound once for all units, as a change of program does not set them again.
    pass.set_vertices(model.vertices, model.layout);
    pass.set_indices(primitives.indices);
}

void UnitPainter::draw(std::size_t unit, Look look) {
    // The range is taken even if nothing of it is drawn, because that moves the position on for
    // the units that follow.
    const auto [first, count] = portions_ ? portions_->take(primitives_.ranges[unit]) : primitives_.ranges[unit];
    if (count == 0) return;
    const auto& skin = model_.source->sub_meshes[unit].skin;
    // Settled before the comparison, since it selects another variant of the shader. A unit with a
    // skin is drawn unskinned while the model has no skins uploaded.
    look.features.skinned = skin && !model_.skins.empty();
    if (look != applied_) apply(look);
    // Two units with equal looks can still have different skins, so the joints are bound for each
    // draw.
    if (look.features.skinned) pass_.bind("JointMatrices", model_.skins[skin->graph].palettes[skin->skin]);

    // Without indices, the ranges count vertices directly.
    if (primitives_.indices.size() > 0) {
        pass_.draw_indexed(primitives_.kind, first, count);
    } else {
        pass_.draw(primitives_.kind, first, count);
    }
}

void UnitPainter::apply(const Look& look) {
    // The uniforms below belong to a program, so a new one needs them again, and the pass's own
    // can follow only once it is in use.
    if (!applied_ || look.shader != applied_->shader || look.features != applied_->features) {
        pass_.use(scene_.shaders.get(look.shader, look.features));
        pass_.set_block("CameraUniform", scene_.camera);
        pass_.set("model_matrix", model_.source->model_matrix);
        prepare_();
    }
    pass_.set_state(look.state);
    pass_.set_block("MaterialParams", look.params);
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
        // The material may be null when no map is named, so it must not be touched before this
        // test.
        if (!look.features.maps[slot]) continue;
        pass_.bind(map_samplers[slot], *look.material->textures[slot], *look.material->samplers[slot]);
    }
    if (look.features.mapped_uvs) pass_.bind("TextureMappings", *look.material->mappings);
    applied_ = look;
}

void draw_plain(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const GpuPrimitives& primitives,
                std::span<const std::size_t> units, Vec4 color, gpu::DrawState state) {
    // Handed over as a named local because the painter only refers to it. It runs again when
    // skinned and unskinned units alternate, since each variant needs the colour.
    const auto set_color = [&] { pass.set("plain_color", color); };
    UnitPainter painter(pass, scene, model, primitives, set_color);
    for (const auto unit : units) painter.draw(unit, {.shader = {"mesh.vert", "plain.frag"}, .state = state});
}

}  // namespace kestrune
