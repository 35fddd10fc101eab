/*
 * Imports a glTF or GLB file as a model with a summary, and with geometry unless that is left to
 * the runtime loaders. The document is read and its required compressions are checked first; then
 * read_model loads the contents, places the nodes and fills one summary in steps. The same
 * placements and node instances feed both the counts and the diagnostic mesh, so both go over the
 * same copies. In strict mode a last check turns away a file whose compressed geometry left
 * nothing to count.
 */
#include "model-import/gltf/import_gltf.hpp"

#include <algorithm>
#include <array>

#include "base/graph_walk.hpp"
#include "base/path.hpp"
#include "model-import/gltf/accessor.hpp"
#include "model-import/gltf/expansion.hpp"
#include "model-import/gltf/instancing.hpp"
#include "model-import/gltf/placement.hpp"
#include "model-import/gltf/primitive.hpp"
#include "model-import/gltf/scene.hpp"
#include "model-import/hierarchy.hpp"
#include "model-import/raw_export/glb_raw_json.hpp"

namespace kestrune {
namespace {

using namespace gltf;

// True only in lenient mode for a document with at least one skin or animation. The model then
// gets neither scene nor diagnostic mesh, and the counts rest on what the accessors claim.
bool skip_scene(const Document& document, GltfMode mode) {
    return mode == GltfMode::Lenient && !(document.skins.empty() && document.animations.empty());
}

void note_drawn_material(const Material& material, ImportSummary& summary) {
    summary.has_base_color_texture |= material.base_color_texture.has_value();
    summary.has_normal_texture |= material.normal_texture.has_value();
    summary.has_metallic_texture |= material.metallic_roughness_texture.has_value();
    // glTF packs metalness and roughness into one texture, so one flag settles the other.
    summary.has_roughness_texture = summary.has_metallic_texture;
}

/// Returns whether the primitive counts. One that is left to the runtime loaders is taken at its accessors' word.
bool count_drawn_primitive(const GltfSource& source, const Primitive& primitive, GltfMode mode,
                           ImportSummary& summary) {
    const auto& document = source.document;
    const auto& attributes = primitive.attributes;
    if (primitive.material) note_drawn_material(document.materials[*primitive.material], summary);
    if (!attributes.position) return false;
    summary.has_vertex_colors |= attributes.color.has_value();
    summary.uv_sets = std::max(summary.uv_sets, saturating_u32(attributes.texcoords.size()));

    const bool is_read_later = skip_scene(document, mode) || (primitive.draco && mode == GltfMode::Lenient);
    // Where the geometry is read here, unreadable positions make the primitive count for nothing.
    // The strict check in import_gltf relies on this: it looks for a total of 0 vertices.
    if (!is_read_later && readable_count(source, attributes.position) == 0) return false;
    // Each count is cut to 32 bits but returned as 64, so the vertex sum below cannot wrap before
    // it is saturated.
    const auto count_of = [&](std::size_t accessor) -> std::uint64_t {
        return saturating_u32(document.accessors[accessor].count);
    };
    // A primitive without indices draws its vertices in order, so the position count stands in for
    // the index count.
    const auto triangles = triangle_count(primitive.mode, count_of(primitive.indices.value_or(*attributes.position)));
    // Added once for each copy drawn: a mesh of 24 positions placed by three nodes adds 72.
    summary.vertices = saturating_u32(summary.vertices + count_of(*attributes.position));
    summary.tri_faces = saturating_u32(summary.tri_faces + triangles);
    return true;
}

/// What depends on where the scene draws its meshes: the counts, and a tree that numbers each primitive drawn.
Result<> summarize_placements(const GltfSource& source, std::span<const Placement> placements,
                              const NodeInstances& instances, GltfMode mode, ImportSummary& summary) {
    const auto& document = source.document;
    auto tree = display_nodes(document);

    // Numbers the counted primitives across the whole scene, in the order of the placements and,
    // within one, of its copies.
    std::size_t instance = 0;
    std::size_t copies = 0;
    for (const auto& placement : placements) {
        const auto mesh = document.nodes[placement.node].mesh;
        if (!mesh) {
            // A mirroring node is reported even when it has no mesh of its own.
            if (is_mirroring(placement.world)) summary.winding_order = "CCW (mirrored nodes corrected)";
            continue;
        }
        for (const auto& world : mesh_worlds(instances, placement)) {
            // Counts copies of meshes over all placements together, so that neither many nodes nor
            // one node with many instances can keep this loop going past the budget.
            if (++copies > walk_budget) return fail("the scene draws too many primitives");
            if (is_mirroring(world)) summary.winding_order = "CCW (mirrored nodes corrected)";
            for (const auto& primitive : document.meshes[*mesh].primitives) {
                // The number moves on only for a primitive that counts, so there are no gaps: if
                // the first of two has no positions, the second becomes 0. A node placed more than
                // once gathers the numbers of all its placements.
                if (count_drawn_primitive(source, primitive, mode, summary))
                    tree[placement.node].meshes.push_back(instance++);
            }
        }
    }
    summary.hierarchy = TRY(build_hierarchy(tree, document.roots));
    return {};
}

/// What holds for the document's lists, drawn or not.
void summarize_lists(const Document& document, ImportSummary& summary) {
    summary.node_count = saturating_u32(document.nodes.size());
    summary.animation_count = saturating_u32(document.animations.size());
    summary.skin_count = saturating_u32(document.skins.size());
    summary.has_hierarchy =
        std::ranges::any_of(document.nodes, [](const Node& node) { return !node.children.empty(); });

    for (const auto& material : document.materials) {
        summary.materials.push_back(summarize_gltf_material(material));
        summary.has_occlusion_texture |= material.occlusion_texture.has_value();
        summary.has_emissive_texture |= material.emissive_texture.has_value();
    }
    // At least 1, so that slot 0 exists below for primitives without a material, even when the
    // document lists none. The list of materials itself may then still be empty.
    summary.material_count = std::max<std::size_t>(document.materials.size(), 1);
    summary.material_vertex_colors.resize(summary.material_count);
    for (const auto& mesh : document.meshes) {
        for (const auto& primitive : mesh.primitives) {
            // The index is in range because parsing drops links that point outside the list of
            // materials.
            if (primitive.attributes.color) summary.material_vertex_colors[primitive.material.value_or(0)] = true;
            summary.has_tangents |= primitive.attributes.tangent.has_value();
        }
    }
}

// Goes by the document, so a mesh that no node draws counts too.
bool lacks_some_normals(const Document& document) {
    return std::ranges::any_of(document.meshes, [](const Mesh& mesh) {
        return std::ranges::any_of(mesh.primitives,
                                   [](const Primitive& primitive) { return !primitive.attributes.normal; });
    });
}

// The steps build on each other: the contents must be loaded before the expansion check, which
// needs the buffer sizes, and that check must pass before accessors are read into lists. Any
// failing step ends the import with its error.
Result<ImportedModel> read_model(const std::string& path, UnloadedSource file, GltfMode mode) {
    // Shared because the model keeps the source: import_gltf takes the document back from the
    // model after this function has returned.
    const auto source = std::make_shared<const GltfSource>(TRY(load_contents(std::move(file), path)));
    const auto& document = source->document;
    TRY(check_expansion(*source));
    const auto placements = TRY(place_nodes(document));
    const auto instances = TRY(read_node_instances(*source));

    ImportSummary summary;
    summary.format = file_extension(path) == "glb" ? "GLB" : "GLTF";
    summary.clips = summarize_gltf_animations(*source);
    summarize_lists(document, summary);
    TRY(summarize_placements(*source, placements, instances, mode, summary));
    // Must follow both summaries, since each sets some of the texture flags: occlusion and
    // emissive come from the lists, base color, normal and metallic-roughness from the primitives
    // drawn.
    summary.texture_count = count_texture_roles(summary);

    // The summary is moved away here, so later steps must go through model.summary, as the scene
    // does for its clips.
    auto model = make_imported_model(path, {}, std::move(summary));
    model.source_document = source;
    if (lower_extension(path) == "glb") model.raw_json = read_glb_json_chunk(*source);
    if (!skip_scene(document, mode)) {
        model.scene = read_gltf_scene(*source, model.summary.clips);
        const auto& meshes = model.scene.meshes;
        // The lambda uses the document's mesh index on the scene's meshes, so both lists must keep
        // the same order and length. It follows the node's mesh link untested, which holds because
        // gltf_diagnostic_mesh passes over nodes without a mesh before it calls.
        model.diagnostic_mesh = gltf_diagnostic_mesh(document, placements, instances, [&](std::size_t node) {
            return std::span(meshes[*document.nodes[node].mesh].primitives);
        });
    }
    return model;
}

/// The extensions that the import and the runtime loaders read.
constexpr std::array<std::string_view, 8> read_extensions{"EXT_mesh_gpu_instancing",
                                                          "EXT_texture_webp",
                                                          "KHR_draco_mesh_compression",
                                                          "KHR_materials_emissive_strength",
                                                          "KHR_materials_pbrSpecularGlossiness",
                                                          "KHR_materials_unlit",
                                                          "KHR_mesh_quantization",
                                                          "KHR_texture_transform"};

// Goes by the suffix, so it also catches compressions this code has no list of, such as
// EXT_meshopt_compression beside KHR_draco_mesh_compression.
bool is_compression(std::string_view extension) { return extension.ends_with("_compression"); }

ImportError unsupported_compression(std::string_view extension) {
    return {
        ImportErrorKind::UnsupportedExtension,
        fmt::format("glTF geometry requires the unsupported extension {}; re-export without compression", extension)};
}

/// Geometry that only an unread compression holds cannot be drawn at all. Whatever else a file requires, it is still
/// shown, only perhaps not as it was meant to look.
Result<void, ImportError> check_required_compression(const Document& document) {
    // Only required extensions are tested. A compression that is merely listed as used does not
    // stop the import.
    for (const auto& name : document.extensions_required) {
        if (is_compression(name) && std::ranges::find(read_extensions, name) == read_extensions.end()) {
            return fail_with(unsupported_compression(name));
        }
    }
    return {};
}

}  // namespace

// Adds one part for each primitive of each copy, with that copy's world matrix, so a mesh of 2
// primitives drawn 3 times gives 6 parts. The callback is asked once per copy and gets the index
// of a node, not of a mesh.
OnDemand<DiagnosticMesh> gltf_diagnostic_mesh(const Document& document, std::span<const Placement> placements,
                                              const NodeInstances& instances,
                                              FunctionRef<std::span<const ImportedPrimitive>(std::size_t)> drawn_at) {
    std::vector<PlacedPrimitive> parts;
    for (const auto& placement : placements) {
        if (!document.nodes[placement.node].mesh) continue;
        for (const auto& world : mesh_worlds(instances, placement)) {
            for (const auto& primitive : drawn_at(placement.node)) {
                // Only what the diagnosis reads, so that the rest of a loaded model's geometry can go.
                const ImportedPrimitive shape{.positions = primitive.positions,
                                              .normals = primitive.normals,
                                              .indices = primitive.indices,
                                              .is_points = primitive.is_points};
                parts.push_back({shape, world});
            }
        }
    }
    return merged_diagnostic_mesh("GLTF mesh", std::move(parts), lacks_some_normals(document));
}

Result<ImportedModel, ImportError> import_gltf(const std::string& path, GltfMode mode) {
    auto file = TRY(with_import_error(read_document(path)));
    // Comes before read_model so that a file which cannot be drawn is turned away without loading
    // its contents.
    TRY(check_required_compression(file.source.document));
    auto model = TRY(with_import_error(read_model(path, std::move(file), mode)));
    // The file was moved into read_model, so the document has to come from the model's own source.
    const auto& document = source_document_of<GltfSource>(model)->document;
    // Only the runtime loaders decode compressed geometry.
    if (mode == GltfMode::Strict && model.summary.vertices == 0 && !document.meshes.empty()) {
        for (const auto& name : document.extensions_required) {
            if (is_compression(name)) return fail_with(unsupported_compression(name));
        }
    }
    return model;
}

// Gives each name once, in the order first met, with the used list before the required one. A name
// in both lists, as the format asks of required extensions, is therefore reported once, and empty
// names are left out.
std::vector<std::string> unread_gltf_extensions(const Document& document) {
    std::vector<std::string> unread;
    for (const auto* names : {&document.extensions_used, &document.extensions_required}) {
        for (const auto& name : *names) {
            if (name.empty() || std::ranges::find(read_extensions, name) != read_extensions.end() ||
                std::ranges::find(unread, name) != unread.end()) {
                continue;
            }
            unread.push_back(name);
        }
    }
    return unread;
}

}  // namespace kestrune
