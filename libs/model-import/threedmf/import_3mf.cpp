#include "model-import/threedmf/import_3mf.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/text.hpp"
#include "model-import/flat_scene.hpp"
#include "model-import/normals.hpp"
#include "model-import/threedmf/model_part.hpp"
#include "model-import/threedmf/package.hpp"

namespace kestrune {
namespace {

using namespace threedmf;

void drop_invalid_triangles(Mesh& mesh) {
    auto& indices = mesh.indices;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= mesh.vertices.size()) continue;
        for (auto corner = i; corner < i + 3; ++corner) indices[kept++] = indices[corner];
    }
    indices.resize(kept);
}

std::optional<Vec3> color_of(const Object& object, const ModelPart& part) {
    if (!object.pid || !object.pindex) return std::nullopt;
    const auto group = part.base_colors.find(*object.pid);
    if (group == part.base_colors.end() || *object.pindex >= group->second.size()) return std::nullopt;
    return group->second[*object.pindex];
}

void add_object(Object& object, std::optional<Vec3> color, ImportedScene& scene) {
    ImportedPrimitive primitive{.normals = smooth_normals_by_index(object.mesh.vertices, object.mesh.indices, 0.0f)};
    primitive.positions = std::move(object.mesh.vertices);
    primitive.indices = std::move(object.mesh.indices);
    if (color) {
        primitive.material = scene.materials.size();
        scene.materials.push_back(
            {.name = object.name.value_or(fmt::format("3MF Material {}", scene.materials.size() + 1)),
             .base_color_factor = Vec4(*color, 1.0f)});
    }
    const bool is_named = object.name && !trim(*object.name).empty();
    add_root_mesh(scene, is_named ? *object.name : fmt::format("3MF Object {}", scene.meshes.size() + 1),
                  std::move(primitive));
}

Model3mfInfo add_part(ModelPart part, ImportedScene& scene) {
    Aabb bounds;
    for (auto& object : part.objects) {
        drop_invalid_triangles(object.mesh);
        if (object.mesh.indices.empty()) continue;
        for (const auto vertex : object.mesh.vertices) {
            if (is_finite(vertex) || bounds.is_empty()) bounds.add(vertex);
        }
        add_object(object, color_of(object, part), scene);
    }
    std::erase_if(part.metadata,
                  [](const auto& entry) { return trim(entry.name).empty() || trim(entry.value).empty(); });
    return {std::move(part.unit), std::move(part.metadata),
            is_finite(bounds.size()) ? std::optional(bounds.size()) : std::nullopt};
}

}  // namespace

Result<ImportedModel> import_3mf(const std::string& path) {
    const auto package = TRY(read_file(path));
    ImportedScene scene;
    std::vector<Model3mfInfo> parts;
    TRY(for_each_model_part(package, [&](std::string_view xml) -> Result<> {
        parts.push_back(add_part(TRY(parse_model_part(xml)), scene));
        return {};
    }));
    if (scene.meshes.empty()) return fail("3MF file does not contain a supported triangle mesh");

    auto summary = TRY(summarize_flat_scene("3MF", scene));
    summary.three_mf_models = std::move(parts);
    std::vector<PlacedPrimitive> primitives;
    for (const auto& mesh : scene.meshes) {
        const auto& primitive = mesh.primitives.front();
        summary.vertices += primitive.positions.size();
        summary.tri_faces += primitive.indices->size() / 3;
        primitives.push_back({primitive});
    }

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    model.diagnostic_mesh = merged_diagnostic_mesh("3MF mesh", std::move(primitives), true);
    return model;
}

}  // namespace kestrune
