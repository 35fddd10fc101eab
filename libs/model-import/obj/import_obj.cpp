/*
 * Imports an OBJ file as a flat scene with a summary, a diagnostic mesh and callbacks for costlier
 * views. Each object is built into the primitive of the same index, and the scene and the
 * diagnostic mesh read the two lists side by side. Materials join the scene before it is
 * summarised, and the scene is moved into the model only after that.
 */
#include "model-import/obj/import_obj.hpp"

#include "base/parallel.hpp"
#include "base/path.hpp"
#include "model-import/flat_scene.hpp"
#include "model-import/obj/geometry.hpp"
#include "model-import/obj/materials.hpp"
#include "model-import/raw_export/obj_raw_json.hpp"

namespace kestrune {
namespace {

using namespace obj;

ImportedScene build_scene(std::span<const Object> objects, std::span<const ImportedPrimitive> primitives) {
    ImportedScene scene;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // An object of points and lines gets no mesh but keeps its number: if the first is one, a
        // nameless second is still `OBJ Object 2`.
        if (primitives[i].positions.empty()) continue;
        add_root_mesh(scene, objects[i].name.empty() ? fmt::format("OBJ Object {}", i + 1) : objects[i].name,
                      primitives[i]);
    }
    return scene;
}

Result<ImportSummary> summarize(const Document& document, const ImportedScene& scene, const Materials& materials) {
    auto summary = TRY(summarize_flat_scene("OBJ", scene));
    summary.material_vertex_colors.resize(summary.material_count);
    for (const auto& object : document.objects) {
        // Adds the object's own positions, not a vertex to every corner: a cube of six quads adds
        // 8, not 24.
        summary.vertices += object.positions.size();
        for_each_polygon(object, [&](std::size_t, std::uint32_t arity) { count_face(summary, arity); });
        if (!object.texcoords.empty()) summary.uv_sets = 1;
        if (!object.vertex_color.empty()) {
            summary.has_vertex_colors = true;
            // An object without a material is booked under material 0.
            summary.material_vertex_colors[object.material_id.value_or(0)] = true;
        }
    }
    summary.has_base_color_texture = materials.has_base_color;
    summary.has_normal_texture = materials.has_normal;
    summary.has_metallic_texture = materials.has_metallic;
    summary.has_roughness_texture = materials.has_roughness;
    // The count is taken from the summary, so the flags above must be set first.
    summary.texture_count = count_texture_roles(summary);
    return summary;
}

/// The diagnostic is about the file, so it does not get the normals that were made for drawing.
OnDemand<DiagnosticMesh> diagnostic_mesh_of(std::span<const Object> objects,
                                            std::span<const ImportedPrimitive> primitives) {
    std::vector<PlacedPrimitive> parts;
    bool normals_generated = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto& part = parts.emplace_back(
            PlacedPrimitive{{.positions = primitives[i].positions, .indices = primitives[i].indices}});
        if (!objects[i].normals.empty()) part.primitive.normals = primitives[i].normals;
        // One object with vertices but no normals sets this. An object of points and lines has
        // none of either and does not.
        normals_generated |= part.primitive.normals.size() < part.primitive.positions.size();
    }
    return merged_diagnostic_mesh("OBJ mesh", std::move(parts), normals_generated);
}

}  // namespace

Result<ImportedModel> import_obj(const std::string& path) {
    const auto document = std::make_shared<const Document>(TRY(read_document(path)));
    const auto& objects = document->objects;
    std::vector<ImportedPrimitive> primitives(objects.size());
    // The list already has its full size, so each task writes a slot of its own.
    parallel_tasks(objects.size(), [&](std::size_t i) { primitives[i] = build_primitive(objects[i]); });

    auto scene = build_scene(objects, primitives);
    if (scene.meshes.empty()) return fail("OBJ file does not contain a supported triangle mesh");
    // A failed library does not fail the import; the model just goes without materials from the
    // file.
    auto materials = document->materials ? convert_materials(*document->materials, parent_path(path)) : Materials();
    // Only these two lists are moved out. `summarize` still reads the flags in `materials`.
    scene.materials = std::move(materials.materials);
    scene.textures = std::move(materials.textures);
    auto summary = TRY(summarize(*document, scene, materials));

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    model.diagnostic_mesh = diagnostic_mesh_of(objects, primitives);
    // The callbacks hold the shared pointer and not `objects`, so the document lives as long as
    // they do.
    model.raw_json = [document] { return export_obj_raw_json(*document); };
    model.polygon_meshes = [document] { return std::vector{polygon_mesh_of(*document)}; };
    return model;
}

}  // namespace kestrune
