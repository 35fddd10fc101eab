#include "loaders/static_scene.hpp"

#include "geometry/weld.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/materials.hpp"
#include "loaders/point_cloud.hpp"
#include "loaders/static_mesh.hpp"
#include "model-import/hierarchy.hpp"
#include "model-import/normals.hpp"
#include "scene/placement.hpp"

namespace kestrune {
namespace {

/// The corners that share a position share a vertex. Its normal is left out, so that the shader takes each face's
/// own, whatever the file says: the faces are flat, and many files give them wrong or empty normals.
Result<RuntimeModel> load_simple_mesh(const ImportedPrimitive& primitive, ImportSummary summary,
                                      const LoadOptions& options) {
    const auto& positions = primitive.positions;
    if (positions.size() < 3) return fail("{}", no_triangles_message);
    TRY(check_buffer_size("Model vertex buffer", positions.size() * sizeof(SimpleVertex), options));

    const Aabb bounds = point_bounds(positions.size(), [&](std::size_t i) { return positions[i]; });
    const UnitBoxFit fit = options.normalize ? fit_unit_box(bounds) : UnitBoxFit{};
    auto weld = weld_items(
        positions.size(), [&](std::size_t i) { return WordHash().add(positions[i]).value(); },
        [&](std::size_t a, std::size_t b) { return same_bytes(positions[a], positions[b]); });
    Bulk<SimpleVertex> vertices(weld.kept.size());
    parallel_for(vertices.size(), [&](std::size_t i) {
        vertices[i] = {fit(positions[weld.kept[i]]), Vec3(0.0f), default_vertex_color};
    });

    auto material = default_material(ImportFormat::Stl);
    material.base_color_factor = default_vertex_color;

    RuntimeModel model{.vertices = std::move(vertices),
                       .indices = std::move(weld.kept_index),
                       .sub_meshes = {{.count = saturating_u32(positions.size())}},
                       .materials = {std::move(material)},
                       .bounds = usable_bounds(fit(bounds)),
                       .is_normalized = options.normalize,
                       .placed_vertex_count = positions.size(),
                       .inspection = build_model_inspection(std::move(summary), {})};
    find_closed_surfaces(model);
    return model;
}

/// Keeps of each primitive what it is, not its lists.
void empty_primitives(ImportedScene& scene) {
    for (auto& mesh : scene.meshes) {
        for (auto& primitive : mesh.primitives) {
            primitive = {.material = primitive.material,
                         .skin = primitive.skin,
                         .is_points = primitive.is_points,
                         .uses_vertex_colors = primitive.uses_vertex_colors};
        }
    }
}

void keep_positions_only(ImportedScene& scene) {
    for (auto& mesh : scene.meshes) {
        for (auto& primitive : mesh.primitives) primitive = {.positions = std::move(primitive.positions)};
    }
}

/// The parts that the instances give where each has a triangle to draw.
std::vector<MeshPart> parts_if_all_drawn(const InstanceList& list) {
    std::vector<MeshPart> parts;
    for (const auto& instance : list.instances()) {
        if (!instance.primitive->is_points) parts.push_back({PartBinding(instance)});
    }
    return parts;
}

/// Materials made before the triangles were checked: those of no part go back to the default, and the rest are listed
/// in the order in which the parts first name them.
void keep_materials_of(SceneMaterials& made, std::span<const MeshPart> parts, ImportFormat format) {
    std::vector<std::size_t> first_part(made.materials.size(), parts.size());
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i].material && *parts[i].material < first_part.size()) first_part[*parts[i].material] = i;
    }
    const auto is_drawn = [&](std::size_t slot) { return slot < first_part.size() && first_part[slot] < parts.size(); };
    for (const auto& info : made.infos) {
        if (!is_drawn(info.material_slot)) made.materials[info.material_slot] = default_material(format);
    }
    std::erase_if(made.infos, [&](const MaterialTextureInfo& info) { return !is_drawn(info.material_slot); });
    std::ranges::stable_sort(made.infos, {},
                             [&](const MaterialTextureInfo& info) { return first_part[info.material_slot]; });
}

/// The textures keep what they need of the decoded images.
void let_images_go(ImportedScene& scene) {
    for (auto& texture : scene.textures) texture.image = nullptr;
}

template <class Vertex>
Result<RuntimeModel> load_triangle_mesh(const ImportedScene& scene, const InstanceList& list, Bulk<PointVertex> points,
                                        ImportSummary summary, ImportFormat format, const LoadOptions& options,
                                        const MaterialUpload& upload, ImportedScene* to_empty) {
    // The materials come first, so that the decoded images, of which the textures keep only some, never stand
    // together with the mesh.
    auto made = upload ? upload(parts_if_all_drawn(list)) : upload_scene_materials(scene, format);
    if (to_empty) let_images_go(*to_empty);

    std::function<void()> primitives_read;
    if (to_empty) primitives_read = [to_empty] { empty_primitives(*to_empty); };
    auto mesh = TRY(build_static_triangle_mesh<Vertex>(scene, list, options, primitives_read));
    std::optional<std::vector<HierarchyNode>> hierarchy;
    if (!scene.nodes.empty()) hierarchy = TRY(build_runtime_hierarchy(scene, draw_units_by_node(mesh.parts)));

    if (upload) keep_materials_of(made, mesh.parts, format);
    auto& [materials, infos] = made;
    auto model = assemble_model(std::move(mesh), std::move(materials));
    if (std::is_same_v<Vertex, PlainVertex> && makes_tangents(model)) {
        // The vertices grow by the room for tangents.
        TRY(check_buffer_size("Model vertex buffer", model.vertex_count() * sizeof(TangentVertex), options));
    }
    model.points = std::move(points);
    finish_static_model(model, options);
    model.inspection = build_model_inspection(std::move(summary), std::move(infos), std::move(hierarchy));
    return model;
}

Result<RuntimeModel> install_scene(const ImportedScene& scene, ImportSummary summary, ImportFormat format,
                                   const LoadOptions& options, const MaterialUpload& upload, ImportedScene* to_empty) {
    const auto list = TRY(collect_primitives(scene, format));
    if (list.has_only_points()) return load_point_cloud(list, std::move(summary), options);
    if (format == ImportFormat::Stl && !list.instances().empty()) {
        // The simple road reads the positions alone.
        if (to_empty) keep_positions_only(*to_empty);
        return load_simple_mesh(*list.instances().front().primitive, std::move(summary), options);
    }
    // The points are placed before the triangles, whose road may free the primitives' lists.
    auto points = TRY(place_points(list, options));
    const auto load = fits_plain_vertices(list) ? load_triangle_mesh<PlainVertex> : load_triangle_mesh<StaticVertex>;
    return load(scene, list, std::move(points), std::move(summary), format, options, upload, to_empty);
}

}  // namespace

Result<RuntimeModel> install_imported_scene(const ImportedScene& scene, ImportSummary summary, ImportFormat format,
                                            const LoadOptions& options, const MaterialUpload& upload) {
    return install_scene(scene, std::move(summary), format, options, upload, nullptr);
}

Result<RuntimeModel> install_imported_scene(ImportedScene&& scene, ImportSummary summary, ImportFormat format,
                                            const LoadOptions& options, const MaterialUpload& upload) {
    return install_scene(scene, std::move(summary), format, options, upload, &scene);
}

NodeDrawUnits draw_units_by_node(std::span<const MeshPart> parts) {
    NodeDrawUnits draw_units;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].node) draw_units[*parts[i].node].push_back(i);
    }
    return draw_units;
}

Result<std::vector<HierarchyNode>> build_runtime_hierarchy(const ImportedScene& scene,
                                                           const NodeDrawUnits& draw_units) {
    auto nodes = scene.nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto found = draw_units.find(i);
        nodes[i].meshes = found != draw_units.end() ? found->second : std::vector<std::size_t>();
    }
    return build_hierarchy(nodes, root_nodes_of(scene));
}

}  // namespace kestrune
