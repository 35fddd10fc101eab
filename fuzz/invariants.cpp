/*
 * Walks a loaded model and fails at the first condition that does not hold, with the text of that
 * condition in the message. The checks nest as the model does, from check_invariants down to
 * single curves and textures, and TRY hands a failure up unchanged. Their order matters: an index
 * is held against its bound before a later check uses it to read something.
 */
#include "fuzz/invariants.hpp"

#include <algorithm>

// Returns from the function that it stands in, which must therefore return a Result.
#define REQUIRE(condition) \
    if (!(condition)) return fail("broken invariant: {}", #condition)

namespace kestrune::fuzz {
namespace {

Result<> check_texture(const MaterialTexture& texture) {
    // Being 64 bits wide and the first factor, this keeps the product below from wrapping: 65536 x
    // 65536 texels of 4 make 2^34, too much for 32 bits.
    const std::uint64_t texel_size = texture.kind == TextureKind::SingleChannel ? 1 : 4;
    REQUIRE(texture.width > 0 && texture.height > 0);
    // Pixels that are not held can fail to be made, from an image whose body is damaged: the upload takes a texel
    // that changes nothing in their place.
    const auto pixels = texture.pixels.get();
    REQUIRE(pixels ? pixels->size() == texel_size * texture.width * texture.height : !texture.pixels.is_held());
    return {};
}

Result<> check_curve(const AnimationCurve& curve) {
    const auto keys = curve.times.size();
    REQUIRE(keys > 0 && curve.width >= 1 && curve.width <= 4);
    // Values lie key after key without gaps in number: a curve of width 3 with 5 keys has 15 of
    // them.
    REQUIRE(curve.values.size() == curve.width * keys);
    // `keys` may be left out altogether. No key is then Bezier, and the slopes are not looked at.
    REQUIRE(curve.keys.empty() || curve.keys.size() == keys);
    const bool bezier = std::ranges::any_of(
        curve.keys, [](const CurveKey& key) { return key.interpolation == CurveInterpolation::Bezier; });
    // A single Bezier key calls for slopes at all the keys, two for each component: 30 for width 3
    // and 5 keys.
    REQUIRE(!bezier || curve.slopes.size() == 2 * curve.width * keys);
    return {};
}

Result<> check_clip(const AnimationClip& clip, std::size_t node_count) {
    REQUIRE(std::isfinite(clip.duration));
    for (const auto& channel : clip.channels) {
        // The track is read just below, so its pointer is tested here.
        REQUIRE(channel.target_node < node_count && channel.track);
        for (const auto& layer : channel.track->layers) {
            TRY(check_curve(layer.weight));
            for (const auto& curve : layer.curves) TRY(check_curve(curve));
        }
    }
    return {};
}

Result<> check_graph(const RuntimeSceneGraph& graph) {
    // A parent stands before its children. One pass in index order therefore meets a parent first,
    // no cycle can form, and node 0 has no parent.
    for (std::size_t node = 0; node < graph.nodes.size(); ++node)
        REQUIRE(!graph.nodes[node].parent || *graph.nodes[node].parent < node);
    for (const auto& skin : graph.skins) {
        for (const auto joint : skin.joints) REQUIRE(joint < graph.nodes.size());
    }
    for (const auto& clip : graph.clips) TRY(check_clip(clip, graph.nodes.size()));
    return {};
}

// Needs a sub-mesh with a skin, which check_sub_mesh sees to. The vertices are read here at the
// model's indices, which check_invariants has by then held against the vertex count.
Result<> check_joints(const RuntimeModel& model, const SubMesh& sub_mesh) {
    const auto* vertices = std::get_if<Bulk<SkinnedVertex>>(&model.vertices);
    REQUIRE(vertices);
    REQUIRE(sub_mesh.skin->graph < model.scene_graphs.size());
    const auto& skins = model.scene_graphs[sub_mesh.skin->graph].skins;
    REQUIRE(sub_mesh.skin->skin < skins.size());

    const auto entries =
        std::min(palette_size(model.scene_graphs[sub_mesh.skin->graph], sub_mesh.skin->skin), max_skin_joints);
    for (const auto index : std::span(model.indices).subspan(sub_mesh.first, sub_mesh.count)) {
        const auto joints = (*vertices)[index].joints;
        // With 2 entries the joints may be 0 and 1. With none, joint 0 is still let through, as
        // the bound is never less than 1.
        REQUIRE(std::max({joints.x, joints.y, joints.z, joints.w}) < std::max<std::size_t>(entries, 1));
    }
    return {};
}

Result<> check_sub_mesh(const RuntimeModel& model, const SubMesh& sub_mesh) {
    // A model without indices, as a simple mesh may be, draws its vertices in order.
    const auto corner_count = model.indices.empty() ? model.vertex_count() : model.indices.size();
    // Widened before the sum, as in 32 bits 4294967295 + 3 would wrap to 2 and pass.
    REQUIRE(std::uint64_t{sub_mesh.first} + sub_mesh.count <= corner_count);
    // A sub-mesh is made of whole triangles: one that starts at corner 6 with 9 corners covers
    // triangles 2 to 4.
    REQUIRE(sub_mesh.first % 3 == 0 && sub_mesh.count % 3 == 0);
    REQUIRE(sub_mesh.material < model.materials.size());
    return sub_mesh.skin ? check_joints(model, sub_mesh) : Result<>();
}

Result<> check_hierarchy(const std::vector<HierarchyNode>& nodes, std::size_t draw_unit_count) {
    for (const auto& node : nodes) {
        for (const auto draw_unit : node.meshes) REQUIRE(draw_unit < draw_unit_count);
        TRY(check_hierarchy(node.children, draw_unit_count));
    }
    return {};
}

Result<> check_inspection(const RuntimeModel& model) {
    // Without sub-meshes the bound would be 0 and fail any draw unit named in the hierarchy, so
    // the hierarchy is passed over.
    if (!model.sub_meshes.empty()) TRY(check_hierarchy(model.inspection.hierarchy, model.sub_meshes.size()));
    for (const auto& material : model.inspection.materials) {
        REQUIRE(material.material_slot < model.materials.size());
        for (const auto& preview : material.previews) {
            if (!preview) continue;
            REQUIRE(preview->source);
            const auto& thumbnail = texture_thumbnail(*preview->source);
            // A thumbnail has four values a pixel, even when its texture has a single channel.
            REQUIRE(thumbnail.pixels.size() == 4 * thumbnail.pixel_count());
            TRY(check_texture(*preview->source));
        }
    }
    return {};
}

}  // namespace

Result<> check_invariants(const RuntimeModel& model) {
    const auto vertex_count = model.vertex_count();
    // Comes before the sub-meshes, since check_joints reads vertices at these indices with no test
    // of its own.
    for (const auto index : model.indices) REQUIRE(index < vertex_count);
    for (const auto& sub_mesh : model.sub_meshes) TRY(check_sub_mesh(model, sub_mesh));
    for (const auto& material : model.materials) {
        for (const auto& texture : material.textures)
            if (texture) TRY(check_texture(*texture));
    }
    for (const auto& graph : model.scene_graphs) TRY(check_graph(graph));
    // The camera frames them, and would not recover.
    if (model.bounds) REQUIRE(is_finite(model.bounds->min) && is_finite(model.bounds->max));
    return check_inspection(model);
}

}  // namespace kestrune::fuzz
