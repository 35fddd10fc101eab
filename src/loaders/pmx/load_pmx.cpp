/*
 * Builds a runtime model from the PMX document that the import retained, reusing the images that
 * were already decoded. Each material becomes one draw unit with the same index, over its own
 * stretch of a rewritten index list. The vertices follow in a skinned or a static layout. The
 * order matters: material ranges are checked before they are walked, and the draw units must exist
 * before the vertices are added, since that step looks for an empty index list and gives the units
 * their skin.
 */
#include "loaders/pmx/load_pmx.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/file.hpp"
#include "base/path.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/materials.hpp"
#include "loaders/pmx/skeleton.hpp"
#include "model-import/pmx/import_pmx.hpp"
#include "model-import/texture_file.hpp"
#include "scene/placement.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

/// The import leaves a texture without pixels both where its file is missing and where the file holds no image it
/// can decode.
void log_texture_left_out(std::string_view folder, std::string_view key) {
    const auto path = side_file_path(folder, key);
    if (!path_exists(path)) return log_warn("PMX texture file is missing: {}", path);
    log_warn("PMX texture could not be read or decoded: {}", path);
}

/// The image that the import decoded for each of the model's texture paths, or null.
std::vector<SharedImage> reuse_textures(const PmxModel& pmx, const ImportedModel& imported) {
    // The keys are views into the import's own strings, so the map must not outlive the imported
    // model.
    std::unordered_map<std::string_view, SharedImage> by_key;
    for (const auto& texture : imported.scene.textures) by_key[texture.key] = texture.image;

    std::vector<SharedImage> images;
    for (const auto& path : pmx.textures) {
        const auto found = by_key.find(path);
        // Only a texture that the import lists without pixels is logged. A path that it does not
        // list at all becomes null without a word.
        if (found != by_key.end() && !found->second) log_texture_left_out(parent_path(imported.source_path), path);
        // Something is added for every path, null or not, because materials pick their image by
        // its index in the model's texture list.
        images.push_back(found != by_key.end() ? found->second : nullptr);
    }
    log_debug("PMX textures decoded by the import: {}", std::ssize(images) - std::ranges::count(images, nullptr));
    return images;
}

// A stronger highlight gives a smoother surface. Strength 0 gives 1, strength 100 gives 1 - 10 /
// 30, about 0.67, and strength 900 would give 0 but is held at 0.05. A negative strength counts as
// 0.
float roughness_of(const PmxMaterial& material) {
    constexpr float min_roughness = 0.05f;
    constexpr float root_of_smoothest_power = 30.0f;
    return std::max(min_roughness,
                    1.0f - std::sqrt(std::max(0.0f, material.specular_strength)) / root_of_smoothest_power);
}

LoadedMaterial pmx_material_to_gpu(const PmxModel& pmx, const PmxMaterial& source, std::span<const SharedImage> images,
                                   TextureCache& cache) {
    LoadedMaterial loaded{default_material(ImportFormat::Pmx),
                          {.name = source.name, .base_color_factor = source.diffuse, .kind = MaterialKind::Unknown}};
    loaded.material.opacity = std::clamp(source.diffuse.a, 0.0f, 1.0f);
    loaded.material.base_color_factor = source.diffuse;
    loaded.material.textures[TextureSlot::Roughness] = cache.constant(roughness_of(source), "PMX Roughness");
    // The index is signed, and a negative one or one past the list leaves the material without a
    // base colour map.
    if (source.texture_index >= 0 && source.texture_index < std::ssize(images)) {
        const auto index = static_cast<std::size_t>(source.texture_index);
        cache.assign(loaded, TextureSlot::BaseColor, cache.rgba(images[index], TextureKind::Color, "PMX Base Color"),
                     pmx.textures[index]);
    }
    return loaded;
}

/// Only materials with a texture get a record for the panel.
SceneMaterials load_materials(const PmxModel& pmx, std::span<const SharedImage> images) {
    SceneMaterials result;
    TextureCache cache;
    for (const auto& source : pmx.materials) {
        auto [material, info] = pmx_material_to_gpu(pmx, source, images, cache);
        // The slot counts all materials, including those that get no record, so a record still
        // points at the right one.
        info.material_slot = result.materials.size();
        result.materials.push_back(std::move(material));
        if (info.previews[TextureSlot::BaseColor]) result.infos.push_back(std::move(info));
    }
    return result;
}

/// The source axis mirrors the model, so every triangle is turned round.
void add_draw_units(RuntimeModel& model, const PmxModel& pmx) {
    // Dropped triangles can only make the list shorter, so this is room enough.
    model.indices.reserve(pmx.indices.size());
    std::span<const std::uint32_t> remaining = pmx.indices;
    for (const auto& material : pmx.materials) {
        // The counts must not be negative, nor add up to more than the index list: a negative one
        // would turn into a huge number here, and neither the reads nor the subspan below check
        // their bounds.
        const auto count = static_cast<std::size_t>(material.index_count);
        const auto first = model.indices.size();
        // One or two indices left over at the end make no triangle and are skipped, but they still
        // belong to this material. A count of 7 gives two triangles, and the next material starts
        // 7 indices further on.
        for (std::size_t i = 0; i + 3 <= count; i += 3) {
            const auto turned = {remaining[i], remaining[i + 2], remaining[i + 1]};
            // A triangle with a corner beyond the vertex list is left out whole. The unit's range
            // is therefore measured on the new list and can be shorter than the material's count.
            if (std::max(turned) < pmx.vertices.size()) model.indices.insert(model.indices.end(), turned);
        }
        remaining = remaining.subspan(count);
        // A unit is added even when its range is empty, because the number of units so far is what
        // names the material.
        model.sub_meshes.push_back({.first = saturating_u32(first),
                                    .count = saturating_u32(model.indices.size() - first),
                                    .material = model.sub_meshes.size()});
    }
}

template <class Vertex>
Bulk<Vertex> convert_vertices(const PmxModel& pmx) {
    const auto& source = pmx.vertices;
    Bulk<Vertex> vertices(source.size());
    // Each step writes only the vertex of its own index, so the steps can run side by side without
    // a lock.
    parallel_for(source.size(), [&](std::size_t i) {
        const auto& [weight, position, normal, uv] = source[i];
        vertices[i] = {position, normal, Vec4(default_vertex_color, 1.0f), uv, default_tangent, Vec2(0.0f)};
        if constexpr (std::is_same_v<Vertex, SkinnedVertex>) {
            const auto bound = joint_weights(weight, pmx.bones.size());
            vertices[i].joints = bound.joints;
            vertices[i].weights = bound.weights;
        }
    });
    return vertices;
}

Result<> add_skinned_vertices(RuntimeModel& model, const PmxModel& pmx, const Mat4& source_axis,
                              const LoadOptions& options) {
    // The list is also empty when every triangle was dropped for its indices.
    if (model.indices.empty()) return fail("No skinned mesh data found in PMX file");
    TRY(check_buffer_size("PMX skinned vertex buffer", pmx.vertices.size() * sizeof(SkinnedVertex), options));
    if (pmx.bones.size() > max_skin_joints) {
        log_warn("PMX model has {} bones (max {}); extra bones will be clamped", pmx.bones.size(), max_skin_joints);
    }

    // The graph gets no more bones than a palette holds; those past the limit are cut off the end.
    const auto bones = std::span(pmx.bones).first(std::min(pmx.bones.size(), max_skin_joints));
    model.scene_graphs.push_back(build_pmx_scene_graph(bones, pmx.motions));
    model.vertices = convert_vertices<SkinnedVertex>(pmx);
    // This reaches only units that exist already, which is why they are added before the vertices.
    for (auto& sub_mesh : model.sub_meshes) sub_mesh.skin = SkinRef{};
    // The vertices are still in the file's own axes here, and the source axis is handed on with
    // them. The static road applies it to the vertices itself.
    finish_skinned_model(model, source_axis, options);
    return {};
}

Result<> add_static_vertices(RuntimeModel& model, const PmxModel& pmx, const Mat4& source_axis,
                             const LoadOptions& options) {
    if (model.indices.empty()) return fail("No mesh data found in PMX file");
    TRY(check_buffer_size("PMX vertex buffer", pmx.vertices.size() * sizeof(StaticVertex), options));

    auto vertices = convert_vertices<StaticVertex>(pmx);
    // Done while the vertices are still a plain list of one type, before they are moved into the
    // model.
    transform_static_vertices(vertices, source_axis);
    model.vertices = std::move(vertices);
    finish_static_model(model, options);
    return {};
}

/// PMX characters look down their own -Z, which the source axis turns away from the home view. Half a turn about the
/// up axis brings their front round; the import keeps the file's own axes for the report.
Mat4 facing_home(const Mat4& source_axis) { return mat4_mul(scale_matrix(Vec3(-1.0f, -1.0f, 1.0f)), source_axis); }

}  // namespace

Result<RuntimeModel> load_pmx_model(ImportedModel imported, const LoadOptions& options) {
    // The document belongs to the import, so the import must stay alive while the reference to it
    // is in use.
    const auto* retained = source_document_of<PmxModel>(imported);
    if (!retained) return fail("PMX core import did not provide runtime data");
    const PmxModel& pmx = *retained;
    log_info("[PMX] v{:.1f} \"{}\" — {} vertices, {} faces, {} materials, {} bones, {} morphs", pmx.version, pmx.name,
             pmx.vertices.size(), pmx.indices.size() / 3, pmx.materials.size(), pmx.bones.size(), pmx.morph_count);
    const auto images = reuse_textures(pmx, imported);
    // This has to pass before add_draw_units walks the index list by the materials' counts.
    TRY(check_material_ranges(pmx));

    auto [materials, infos] = load_materials(pmx, images);
    RuntimeModel model{.materials = std::move(materials)};
    add_draw_units(model, pmx);
    const auto add_vertices = is_skinned(pmx) ? add_skinned_vertices : add_static_vertices;
    // The added half turn mirrors nothing, so the winding that was turned round for the source
    // axis stays right.
    TRY(add_vertices(model, pmx, facing_home(imported.scene.source_axis), options));

    model.inspection = build_model_inspection(std::move(imported.summary), std::move(infos));

    return model;
}

}  // namespace kestrune
