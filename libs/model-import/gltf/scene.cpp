/*
 * Converts a parsed document into an `ImportedScene` and makes the smaller summaries of its nodes,
 * materials and animations. Nodes, skins and materials refer to other elements by document index,
 * so the scene's lists keep the document's order and length, and unreadable elements still hold
 * their place. The clips from `summarize_gltf_animations` are what `read_gltf_scene` takes for its
 * animation totals.
 */
#include "model-import/gltf/scene.hpp"

#include <algorithm>
#include <set>

#include "base/parallel.hpp"
#include "model-import/gltf/accessor.hpp"
#include "model-import/gltf/primitive.hpp"

namespace kestrune::gltf {
namespace {

std::string name_of(const Material& material) { return material.name.value_or("Unnamed material"); }

/// The key follows the core source even when an extension chose another image.
std::string texture_key(const Document& document, const Texture& texture) {
    const auto shown = texture_image_index(texture);
    // All textures without an image share this key.
    if (!shown) return "unbound";
    // The core source is checked against the image list before use. An image in view 3 gives
    // `buffer_view:3`, and one with only the URI `wood.png` gives that URI. If there is no valid
    // core source, or its image has neither, the key falls back to the index of the image that is
    // shown.
    if (texture.source && *texture.source < document.images.size()) {
        const auto& image = document.images[*texture.source];
        if (image.view) return fmt::format("buffer_view:{}", *image.view);
        if (image.uri) return *image.uri;
    }
    return fmt::format("image:{}", *shown);
}

// The key is made from the document alone, so a texture whose image could not be read still has
// one, beside a null `encoded`.
ImportedTexture read_gltf_texture(const GltfSource& source, std::size_t texture) {
    return {.key = texture_key(source.document, source.document.textures[texture]),
            .encoded = texture_image(source, texture)};
}

// Keeps only the texture index, which is valid in `scene.textures` too because that list has the
// document's order.
Link texture_of(const TextureLink& link) { return link ? Link(link->texture) : std::nullopt; }

ImportedMaterial read_gltf_material(const Material& material) {
    return {.name = name_of(material),
            .base_color_texture = texture_of(material.base_color_texture),
            .normal_texture = texture_of(material.normal_texture),
            .metallic_roughness_texture = texture_of(material.metallic_roughness_texture),
            .emissive_texture = texture_of(material.emissive_texture),
            .occlusion_texture = texture_of(material.occlusion_texture),
            .alpha_mode = material.alpha_mode,
            .alpha_cutoff = material.alpha_cutoff,
            .base_color_factor = material.base_color_factor,
            .emissive_factor = material.emissive_factor,
            .metallic_factor = material.metallic_factor,
            .roughness_factor = material.roughness_factor,
            .unlit = material.unlit,
            .double_sided = material.double_sided};
}

// A glTF node has one mesh at most, so `meshes` gets one index or none.
ImportedNode read_gltf_node(const Node& node) {
    return {.name = node.name.value_or("Unnamed node"),
            .skin = node.skin,
            .meshes = node.mesh ? std::vector{*node.mesh} : std::vector<std::size_t>(),
            .children = node.children,
            .local_matrix = local_matrix(node)};
}

ImportedSkin read_gltf_skin(const GltfSource& source, const Skin& skin) {
    ImportedSkin result{.name = skin.name.value_or("Unnamed skin"), .joints = skin.joints};
    // When the matrices cannot be read the optional stays unset, which differs from a list that
    // was read and is empty.
    if (const auto matrices = read_matrices(source, skin.inverse_bind_matrices)) {
        result.inverse_bind_matrices.emplace(matrices->begin(), matrices->end());
    }
    return result;
}

}  // namespace

ImportedScene read_gltf_scene(const GltfSource& source, const std::vector<AnimationClipInfo>& clips) {
    const auto& document = source.document;
    // `meshes` gets its full size before the parallel tasks start. Each task then writes only its
    // own slot and nothing reallocates under the others.
    ImportedScene scene{.meshes = std::vector<ImportedMesh>(document.meshes.size()), .root_nodes = document.roots};
    parallel_tasks(scene.meshes.size(),
                   [&](std::size_t i) { scene.meshes[i] = read_gltf_mesh(source, document.meshes[i]); });
    // Later lists grow by one push per element with nothing skipped, which is what keeps document
    // indices valid in the scene.
    for (std::size_t i = 0; i < document.textures.size(); ++i) scene.textures.push_back(read_gltf_texture(source, i));
    for (const auto& material : document.materials) scene.materials.push_back(read_gltf_material(material));
    for (const auto& node : document.nodes) scene.nodes.push_back(read_gltf_node(node));
    for (const auto& skin : document.skins) scene.skins.push_back(read_gltf_skin(source, skin));
    for (const auto& clip : clips) {
        scene.animations.push_back({.name = clip.name, .channel_count = clip.channel_count, .duration = clip.duration});
    }
    return scene;
}

std::vector<ImportedNode> display_nodes(const Document& document) {
    std::vector<ImportedNode> nodes;
    for (const auto& node : document.nodes) {
        // The size is read before the push, so it is the node's own index: an unnamed fifth node
        // becomes `Node 4`. Skin, meshes and matrix are left at their defaults.
        nodes.push_back({.name = node.name.value_or(fmt::format("Node {}", nodes.size())), .children = node.children});
    }
    return nodes;
}

// glTF packs metallic and roughness into one texture, so both flags follow the same link.
MaterialSummary summarize_gltf_material(const Material& material) {
    return {.name = name_of(material),
            .has_base_color = material.base_color_texture.has_value(),
            .has_normal = material.normal_texture.has_value(),
            .has_metallic = material.metallic_roughness_texture.has_value(),
            .has_roughness = material.metallic_roughness_texture.has_value()};
}

std::vector<AnimationClipInfo> summarize_gltf_animations(const GltfSource& source) {
    // Most channels of a clip share their key times.
    std::vector<std::optional<float>> last_times(source.document.accessors.size());
    // Reads an accessor at first use and keeps its last key time for later channels. `input` must
    // be a valid accessor index, as the cache has one slot for each accessor.
    const auto last_time = [&](std::size_t input) {
        if (!last_times[input]) {
            const auto times = read_key_times(source, input);
            // Key times increase in glTF, so the last is the greatest. An unreadable or empty list
            // is stored as 0, which adds nothing to a duration and is not read again.
            last_times[input] = times && !times->empty() ? times->back() : 0.0f;
        }
        return *last_times[input];
    };

    std::vector<AnimationClipInfo> clips;
    for (const auto& animation : source.document.animations) {
        std::set<std::size_t> targets;
        float duration = 0.0f;
        for (const auto& channel : animation.channels) {
            // A set, so that translation, rotation and scale channels of one node count as one
            // target. A channel without a node still counts as a channel and can lengthen the
            // clip.
            if (channel.node) targets.insert(*channel.node);
            // The clip lasts as long as its longest channel: ends at 1.5 and 2.0 give 2.0.
            if (channel.input) duration = std::max(duration, last_time(*channel.input));
        }
        // `clips.size()` is taken before the push and so is this clip's own index.
        clips.push_back({animation.name.value_or("Unnamed"), clips.size(), saturating_u32(animation.channels.size()),
                         saturating_u32(targets.size()), duration});
    }
    return clips;
}

}  // namespace kestrune::gltf
