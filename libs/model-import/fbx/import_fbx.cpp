/*
 * Imports a binary FBX file in one pass: the header is checked, the records are decoded, meshes
 * are read from them, and the scene, summary and axis settings are built on top. The diagnostic
 * mesh, raw JSON and whole polygons are left as callbacks that hold the path and read the file
 * again when called. Each decoding of the document starts an `ExpansionBudget` from the file's
 * size, and the steps after it that take a budget draw on the same one.
 */
#include "model-import/fbx/import_fbx.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "model-import/fbx/animation.hpp"
#include "model-import/fbx/binary.hpp"
#include "model-import/fbx/bind_pose.hpp"
#include "model-import/fbx/global_settings.hpp"
#include "model-import/fbx/materials.hpp"
#include "model-import/fbx/object_graph.hpp"
#include "model-import/fbx/skin.hpp"
#include "model-import/fbx/summary.hpp"
#include "model-import/fbx/textures.hpp"
#include "model-import/raw_export/fbx_raw_json.hpp"

namespace kestrune {
namespace {

using namespace fbx;

constexpr std::uint32_t oldest_version = 7100;
constexpr std::size_t probe_size = 64;

// Space passes through the second test. Bytes from 0x80 up fail whether `char` is signed or not,
// being either negative or above '~'.
bool is_printable(char c) { return (c > ' ' && c <= '~') || (is_ascii_space(c) && c != '\v'); }

Result<std::uint32_t, ImportError> check_header(ByteSpan file) {
    using enum ImportErrorKind;
    const auto refuse = [](ImportErrorKind kind, std::string why) {
        return fail_with(ImportError{kind, std::move(why)});
    };

    const auto probe = as_text(file).substr(0, probe_size);
    // The two unsupported forms are tested before the magic, or they could end as a parse failure
    // that gives the user no hint to re-export.
    if (probe.starts_with(big_endian_fbx_magic)) {
        return refuse(UnsupportedFormat, "Big-endian FBX files are not supported; re-export as little-endian FBX");
    }
    if (std::ranges::all_of(probe, is_printable)) {
        return refuse(UnsupportedFormat, "ASCII FBX files are not supported; re-export as binary FBX");
    }
    if (!probe.starts_with(fbx_magic)) return refuse(ParseFailed, "Invalid FBX header");
    const auto version = read_fbx_version(file);
    if (!version) return refuse(ParseFailed, "FBX file is truncated");
    // The bound is inclusive: 7100 passes and 7099 is refused.
    if (*version < oldest_version) {
        return refuse(UnsupportedFormat,
                      fmt::format("FBX version {} is not supported; expected {} or newer", *version, oldest_version));
    }
    return *version;
}

/// A cluster is looked through once for each skin that it is connected to, and a video for each texture.
Result<> spend_on_shared_objects(const FbxDocumentIndex& index, ExpansionBudget& budget) {
    // The work grows with users times size, while the file grows only with their sum, so it is
    // paid for before any of it is done. A cluster with three users, a search cost of 1000 and 200
    // bytes of connections spends 3 * (1000 + 200) = 3600.
    for (const auto& [id, users] : index.connections_by_child) {
        const auto& object = *users.front().child;
        if (object.kind != "Deformer" && object.kind != "Video") continue;
        TRY(budget.spend(users.size() * (search_cost(*object.record) + index.connections_to(id).size_bytes())));
    }
    return {};
}

// The order matters: materials need the texture indices, nodes need the material indices, and the
// bind pose is read into nodes that must already exist.
Result<ImportedScene> read_scene(const std::string& path, const FbxDocumentIndex& index, FbxMeshes& meshes,
                                 ExpansionBudget& budget) {
    TRY(spend_on_shared_objects(index, budget));
    auto [textures, texture_index_map] = build_fbx_textures(index, parent_path(path));
    auto [materials, material_index_map] = build_fbx_materials(index, texture_index_map);
    ImportedScene scene{.materials = std::move(materials), .textures = std::move(textures)};
    build_model_nodes(scene, index, meshes, material_index_map);
    TRY(read_fbx_bind_pose(index, scene.nodes, budget));
    scene.skins = TRY(read_fbx_skin(index, meshes, budget));
    scene.animations = TRY(read_fbx_animation(index, budget));
    // Geometries come first and placed copies after them, so with 3 geometries and 2 copies the
    // copies are meshes 3 and 4. The meshes are copied, not moved, because `summarize_fbx` still
    // reads `meshes` afterwards.
    for (const auto& geometry : meshes.geometries) scene.meshes.push_back(geometry.mesh);
    for (const auto& copy : meshes.placed_copies) scene.meshes.push_back(copy.geometry.mesh);
    return scene;
}

// Only records the settings beside the scene; no vertex or node is transformed here.
// `coordinate_transform` already includes the unit scale, so a user of that matrix must not scale
// again.
void apply_global_settings(ImportedModel& model, const GlobalSettings& settings) {
    model.summary.axis_system = axis_system_text(settings);
    model.summary.unit_scale = model.scene.unit_scale = settings.unit_scale;
    model.parsed_coordinate_transform = coordinate_transform(settings);
    model.up_axis = up_vector(settings);
}

/// The file as it was imported, read again: it is much smaller than its decoded arrays, and the import does not keep
/// it. Fails once the file has changed.
Result<SharedArray<std::byte>> read_again(const std::string& path, const std::optional<FileStatus>& imported) {
    // The check and the read use the same open file, so replacing the path between them cannot
    // slip in other bytes. Without an imported status there is nothing to compare, and the file is
    // read as it is.
    const auto file = TRY(File::open(path));
    if (imported) TRY(check_unchanged(file, path, *imported));
    return SharedArray<std::byte>(TRY(read_file(file)));
}

// The bytes must be those that the sources were made from, as each `position` is an index into the
// children of "Objects". The result has one mesh for each source, in the same order, or is empty
// if decoding fails.
std::vector<PolygonMesh> read_polygon_meshes(ByteSpan file, std::uint32_t version,
                                             const std::vector<MeshSource>& sources) {
    ExpansionBudget budget(file.size());
    const auto document = read_fbx_document(file, version, budget);
    if (!document) return {};
    const auto& objects = find_child(document->root, "Objects")->children;
    std::vector<PolygonMesh> meshes;
    meshes.reserve(sources.size());
    for (const auto& [position, matrix] : sources) meshes.push_back(read_fbx_polygon_mesh(objects[position], matrix));
    return meshes;
}

/// The document's index, and the meshes of its geometries.
Result<std::pair<FbxDocumentIndex, FbxMeshes>> read_meshes(FbxDocument& document, ExpansionBudget& budget,
                                                           bool corners_apart) {
    auto* objects = find_child(document.root, "Objects");
    if (!objects) return fail("FBX missing Objects section");
    const auto* connections = find_child(document.root, "Connections");
    if (!connections) return fail("FBX missing Connections section");
    auto index = TRY(build_fbx_document_index(*objects, *connections));
    auto meshes = TRY(read_fbx_meshes(*objects, index, budget, corners_apart));
    return std::pair(std::move(index), std::move(meshes));
}

/// Each corner with the normal that the file gives it, whether or not it shares a vertex with others in the import.
std::vector<PlacedPrimitive> primitives_by_corner(ByteSpan file, std::uint32_t version) {
    ExpansionBudget budget(file.size());
    auto document = read_fbx_document(file, version, budget);
    if (!document) return {};
    const auto read = read_meshes(*document, budget, true);
    if (!read) return {};
    std::vector<PlacedPrimitive> parts;
    const auto add = [&](const FbxGeometry& geometry) {
        for (const auto& primitive : geometry.mesh.primitives) {
            // Indices can be left out because with corners apart each triangle has three vertices
            // of its own, already in order.
            parts.push_back({{.positions = primitive.positions, .normals = primitive.normals}});
        }
    };
    const auto& meshes = read->second;
    for (const auto& geometry : meshes.geometries) add(geometry);
    for (const auto& copy : meshes.placed_copies) add(copy.geometry);
    return parts;
}

/// The report reads each corner as the file gives it, so the file is read again for it: an empty mesh once it has
/// changed.
OnDemand<DiagnosticMesh> diagnostic_mesh_of(const std::string& path, const std::optional<FileStatus>& status,
                                            std::uint32_t version, const ImportedScene& scene, bool normals_generated) {
    std::uint64_t corner_count = 0;
    for (const auto& mesh : scene.meshes) {
        for (const auto& primitive : mesh.primitives) {
            // Counts corners, not vertices: a quad cut into two triangles with 4 shared positions
            // and 6 indices counts 6. The 64-bit sum keeps many primitives from wrapping before
            // the limit below is tested.
            corner_count += primitive.indices ? primitive.indices->size() : primitive.positions.size();
        }
    }
    // Decided now from the imported scene, without reading the file again. The null result means
    // that there is no mesh to ask for.
    if (corner_count == 0 || corner_count >= UINT32_MAX) return nullptr;
    // Captures copies only, so it can be called long after the import's scene and document are
    // gone.
    return [path, status, version, normals_generated] {
        const auto again = read_again(path, status);
        auto parts = again ? primitives_by_corner(*again, version) : std::vector<PlacedPrimitive>();
        const auto merged = merged_diagnostic_mesh("FBX static mesh", std::move(parts), normals_generated);
        return merged ? merged() : DiagnosticMesh{.name = "FBX static mesh"};
    };
}

Result<ImportedModel> read_model(const std::string& path, SharedArray<std::byte> file, std::uint32_t version,
                                 const std::optional<FileStatus>& status) {
    ExpansionBudget budget(file.size());
    // The file is read again for anything else that needs it.
    auto document = TRY(read_fbx_document(file, version, budget, DocumentForm::ForImport));
    // Its arrays are decoded, so the file is not needed beside the lists that are made of them.
    keep_own_bytes(document);
    // Must follow `keep_own_bytes`, since until then the document may still refer to these bytes.
    // `import_fbx` moves its handle in, so that none there keeps the memory alive.
    file = {};
    auto [index, meshes] = TRY(read_meshes(document, budget, false));
    ImportedModel model{.source_path = path, .format = ImportFormat::Fbx};
    model.scene = TRY(read_scene(path, index, meshes, budget));
    model.summary = TRY(summarize_fbx(model.scene, index, meshes));
    // `summarize_fbx` replaces the whole summary, so the version and the axis settings have to be
    // set after it.
    model.summary.fbx_version = version;
    apply_global_settings(model, read_global_settings(document.root));

    model.diagnostic_mesh = diagnostic_mesh_of(path, status, version, model.scene, !meshes.all_have_normals);
    // Passes a failed read on to the caller, unlike the other two callbacks, which give an empty
    // result.
    model.raw_json = [path, status]() -> Result<std::string> {
        return export_fbx_raw_json(TRY(read_again(path, status)));
    };
    // Moves `sources` out of `meshes`, so nothing after this may rely on them.
    model.polygon_meshes = [path, status, version, sources = std::move(meshes.sources)] {
        const auto again = read_again(path, status);
        return again ? read_polygon_meshes(*again, version, sources) : std::vector<PolygonMesh>();
    };
    return model;
}

}  // namespace

Result<ImportedModel, ImportError> import_fbx(const std::string& path) {
    // Taken before the read, so that a change between the two shows up as a difference in
    // `read_again`. If the status cannot be had, the import still goes on, but later reads are not
    // compared.
    const auto status = file_status(path);
    SharedArray<std::byte> file = TRY(with_import_error(read_file(path)));
    const auto version = TRY(check_header(file));
    return with_import_error(
        read_model(path, std::move(file), version, status ? std::optional(*status) : std::nullopt));
}

}  // namespace kestrune
