/*
 * Loads an imported glTF file by one of several roads. A plain file goes from its imported scene
 * straight to the installer, with materials made from a lighter copy of its document. For any
 * other, the document's geometry is read again and placed in the world; points alone become a
 * point cloud, still triangles a static model, and skins or moving nodes a rigged one, whose
 * vertices are bound to joints instead. load_gltf_at_rest takes the static road for animated
 * documents too. The roads depend on the source document that the import keeps, and fail without
 * it.
 */
#include "loaders/gltf/load_gltf.hpp"

#include <algorithm>
#include <glm/matrix.hpp>

#include "loaders/finish_model.hpp"
#include "loaders/gltf/drawn_scene.hpp"
#include "loaders/gltf/material.hpp"
#include "loaders/gltf/rig.hpp"
#include "loaders/materials.hpp"
#include "loaders/point_cloud.hpp"
#include "loaders/static_scene.hpp"
#include "model-import/gltf/import_gltf.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace gltf;

// Serves the imported scene and the document alike, as the meshes of both have `primitives`. No
// meshes, or only empty ones, give false.
template <class Meshes, class Predicate>
bool any_primitive(const Meshes& meshes, Predicate predicate) {
    return std::ranges::any_of(meshes,
                               [&](const auto& mesh) { return std::ranges::any_of(mesh.primitives, predicate); });
}

/// The scene has each mesh once, in the shape of its own morph weights, where it is drawn once.
bool is_drawn_from_scene(const ImportedScene& scene, const Document& document) {
    const auto has_triangles = [](const ImportedPrimitive& it) { return !it.is_points && !it.positions.empty(); };
    const auto is_compressed = [](const Primitive& it) { return it.draco.has_value(); };
    const auto has_copies_or_shape = [&](const Node& node) {
        return node.instancing.has_value() || reshapes_mesh(document, node);
    };
    // One failed condition sends the whole file to the document road. A single clip is enough,
    // even one that changes only morph weights, and so is a file with nothing but points, which
    // has no triangles here.
    return document.skins.empty() && document.animations.empty() && any_primitive(scene.meshes, has_triangles) &&
           !any_primitive(document.meshes, is_compressed) && !std::ranges::any_of(document.nodes, has_copies_or_shape);
}

// Does for the imported scene what read_geometry does for a drawn one, so that points carry their
// final colours on both roads.
void give_points_their_materials(const GltfSource& source, ImportedScene& scene) {
    for (auto& mesh : scene.meshes) {
        for (auto& primitive : mesh.primitives) {
            if (primitive.is_points) give_points_their_material(source, primitive);
        }
    }
}

/// Clips that change only morph weights have nothing to move here.
bool moves_nodes(const Document& document) {
    return std::ranges::any_of(document.animations, [](const Animation& animation) {
        return std::ranges::any_of(animation.channels, [](const Channel& channel) {
            return channel.node && channel.path != TargetPath::Other;
        });
    });
}

void warn_of_unread_extensions(const Document& document) {
    for (const auto& name : unread_gltf_extensions(document)) {
        log_warn("{}", tr("log.gltf_extension_not_read", {{"name", name}}));
    }
}

// Only reports. The winding itself is settled for each copy in add_node_primitives.
void warn_of_mirrored_nodes(const DrawnScene& scene) {
    for (const auto& placement : scene.placements) {
        if (!is_mirroring(placement.world)) continue;
        log_warn("GLTF node '{}' has mirrored transform (det={:.3f}), winding order will be adjusted",
                 scene.source.document.nodes[placement.node].name.value_or("<unnamed>"),
                 glm::determinant(Mat3(placement.world)));
    }
}

// The axis conversion is the outermost factor: vertices go from the node's space to the file's
// world and only then to the converted axes.
Result<InstanceList> place_in_world(const DrawnScene& scene, const Mat4& source_axis) {
    InstanceList list;
    for (const auto& placement : scene.placements) {
        TRY(add_node_primitives(list, scene, placement, {.vertex_matrix = mat4_mul(source_axis, placement.world)}));
    }
    return list;
}

/// How the meshes at a node are moved when they have no skin: rigidly, with the nearest anchor at or above the node.
PrimitiveInstance rigid_binding(const std::optional<Anchor>& anchor, const Mat4& local, PrimitiveInstance parent) {
    // Without an anchor of its own the node keeps its parent's skin and joint and adds its local
    // matrix. If A is anchored and its descendants B and C are not, C's matrix is A's
    // `to_bind_space` times B's local times C's local.
    if (!anchor) {
        parent.vertex_matrix = mat4_mul(parent.vertex_matrix, local);
        return parent;
    }
    // An anchor starts afresh, and nothing of the parent's binding is kept. The null primitive and
    // the `false` for mirroring are placeholders that add_node_primitives fills in.
    return {{.skin = SkinRef{anchor->graph, anchor->skin}}, nullptr, anchor->to_bind_space, false, anchor->joint};
}

Result<InstanceList> bind_to_rig(const DrawnScene& scene, const Rig& rig) {
    const auto& nodes = scene.source.document.nodes;
    // What a root without an anchor starts from: its vertices hang rigidly on joint 0.
    const PrimitiveInstance unbound{.rigid_joint = 0};

    InstanceList list;
    // The placements run depth first, so a parent's entry is that of the visit which led to the child.
    std::vector<PrimitiveInstance> rigid(nodes.size());
    // `rigid` has its full size from the start, so the reference to the parent's entry stays valid
    // while the child's is written.
    for (const auto& placement : scene.placements) {
        const auto& node = nodes[placement.node];
        const auto& parent = placement.parent ? rigid[*placement.parent] : unbound;
        // The local matrix is used, not the placement's world matrix, because the chain has to be
        // relative to the nearest anchor; the joint supplies the movement above it.
        rigid[placement.node] = rigid_binding(rig.anchors[placement.node], local_matrix(node), parent);
        // A skinned mesh stands where its joints put it, whatever its node's transform is.
        const auto binding = node.skin ? PrimitiveInstance{{.skin = SkinRef{*node.skin}}} : rigid[placement.node];
        TRY(add_node_primitives(list, scene, placement, binding));
    }
    return list;
}

Result<RuntimeModel> load_gltf_static(const DrawnScene& scene, const InstanceList& placed, ImportSummary summary,
                                      const LoadOptions& options) {
    warn_of_mirrored_nodes(scene);
    auto model = TRY(assemble_gltf_model<StaticVertex>(scene, placed, std::move(summary), options));
    // The same list serves twice: the merged mesh gives the triangles, and the points are placed
    // from it separately, before the finishing step sees the model.
    model.points = TRY(place_points(placed, options));
    finish_static_model(model, options);
    return model;
}

/// Skins and animated nodes alike move their vertices through a palette.
Result<RuntimeModel> load_gltf_rigged(const DrawnScene& scene, const Mat4& source_axis, ImportSummary summary,
                                      const LoadOptions& options) {
    auto rig = TRY(import_gltf_animations(scene.source));
    // The vertices stay in bind space here, so the source axis is not multiplied in as in
    // place_in_world but handed to the finishing step.
    const auto bound = TRY(bind_to_rig(scene, rig));
    auto model = TRY(assemble_gltf_model<SkinnedVertex>(scene, bound, std::move(summary), options));
    model.scene_graphs = std::move(rig.graphs);
    finish_skinned_model(model, source_axis, options);
    return model;
}

Result<RuntimeModel> load_from_document(const DrawnScene& scene, const Mat4& source_axis, ImportSummary summary,
                                        const LoadOptions& options) {
    const auto placed = TRY(place_in_world(scene, source_axis));
    // Tested before the clips are looked at, so a scene of points alone becomes a point cloud even
    // if its nodes are animated.
    if (placed.has_only_points()) return load_point_cloud(placed, std::move(summary), options);
    const auto& document = scene.source.document;
    // A document without skins whose clips change only morph weights arrives here because it has
    // animations, yet takes the static road.
    if (document.skins.empty() && !moves_nodes(document)) {
        return load_gltf_static(scene, placed, std::move(summary), options);
    }
    return load_gltf_rigged(scene, source_axis, std::move(summary), options);
}

/// What the materials read: the document, and where its images' bytes are. The bytes of the file and its buffers are
/// not among it.
std::shared_ptr<GltfSource> without_buffers(const GltfSource& source) {
    auto lighter = std::make_shared<GltfSource>();
    lighter->document = source.document;
    lighter->images = source.images;
    return lighter;
}

}  // namespace

Result<RuntimeModel> load_gltf_model(ImportedModel imported, const LoadOptions& options) {
    const auto* retained = source_document_of<GltfSource>(imported);
    if (!retained) return fail("core GLTF import did not provide runtime data");
    warn_of_unread_extensions(retained->document);
    auto& summary = imported.summary;
    if (is_drawn_from_scene(imported.scene, retained->document)) {
        give_points_their_materials(*retained, imported.scene);
        // The file's bytes go before the vertices are made, the images once the materials have them, and each
        // primitive's lists once they are read.
        const auto lighter = without_buffers(*retained);
        // This may release the source that `retained` points to, so `retained` must not be used
        // from here on.
        imported.source_document = lighter;
        // gltf_material_upload looks up the source document at once and keeps a pointer to it, so
        // it has to be called after the lighter one is in place. The callback also refers to
        // locals of this function and must not outlive the call below.
        const MaterialUpload upload = [&, made = gltf_material_upload(imported)](std::span<const MeshPart> parts) {
            auto materials = made(parts);
            lighter->images.clear();
            return materials;
        };
        return install_imported_scene(std::move(imported.scene), std::move(summary), imported.format, options, upload);
    }

    log_debug("glTF drawn from its document: it has animation, skinning or primitives that the import leaves out");
    // The scene refers to the retained source, so `imported` has to keep its document until the
    // diagnostic mesh is made.
    const auto scene = TRY(read_drawn_scene(*retained, options));
    auto model = TRY(load_from_document(scene, imported.scene.source_axis, std::move(summary), options));
    model.diagnostic_mesh = gltf_diagnostic_mesh(retained->document, scene.placements, scene.instances,
                                                 [&](std::size_t node) { return primitives_at(scene, node); });
    return model;
}

// The returned function holds a reference to `imported` and a bare pointer to its source, so both
// must still exist, unreplaced, whenever it is called.
MaterialUpload gltf_material_upload(const ImportedModel& imported) {
    const auto* source = source_document_of<GltfSource>(imported);
    const bool is_gltf = imported.format == ImportFormat::Gltf || imported.format == ImportFormat::Glb;
    if (!is_gltf || !source) return {};
    return [&imported, source](std::span<const MeshPart> parts) {
        // The scene has a texture for each of the document's; a thumbnail's import decodes and shrinks them.
        std::vector<TextureImage> images;
        // Materials find an image by its texture's index, so every texture gets an entry, even an
        // empty one. Leaving out texture 1 would hand texture 2's image to whatever names texture
        // 1.
        for (const auto& [key, image, encoded] : imported.scene.textures) {
            images.push_back(image ? TextureImage(image) : TextureImage(encoded));
        }
        return gltf::load_gltf_materials(*source, images, parts);
    };
}

Result<RuntimeModel> load_gltf_at_rest(const ImportedModel& imported, const LoadOptions& options) {
    const auto* retained = source_document_of<GltfSource>(imported);
    if (!retained) return fail("core GLTF import did not provide runtime data");
    if (!retained->document.skins.empty()) return fail("a skinned GLTF model has no pose at rest");
    const auto scene = TRY(read_drawn_scene(*retained, options));
    // Places nodes by the document's own transforms and imports no rig, which is what leaves the
    // clips out.
    const auto placed = TRY(place_in_world(scene, imported.scene.source_axis));
    if (placed.has_only_points()) return fail("GLTF model has no triangle to draw");
    return load_gltf_static(scene, placed, imported.summary, options);
}

}  // namespace kestrune
