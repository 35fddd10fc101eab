/*
 * Reads a material's preview shader into a plain struct by following connections between prims of
 * the stage. `read_preview_surface` finds the shader from the material, copies the shader's own
 * numbers over the struct's defaults, then looks for a texture behind four of the inputs and for
 * the primvar reader behind a texture. Each step rests on `connection_of`, which turns the targets
 * of an attribute into a prim and a property that exist. Whatever is absent leaves a default or an
 * empty optional in place; only a missing surface shader makes the whole result empty.
 */
#include "usd/schema/preview_surface.hpp"

namespace kestrune::usd {
namespace {

/// An input or output of another prim.
struct Connection {
    // Not null: `connection_of` makes a connection only once the prim has been found.
    const Prim* source;
    std::string_view property;
};

/// The first connection of the attribute that leads to an input or an output.
std::optional<Connection> connection_of(Stage& stage, const Prim& prim, std::string_view name) {
    if (!find_attribute(prim, name)) return std::nullopt;
    for (const auto path : targets(prim, name)) {
        // A target that is a prim, or a property outside these two namespaces, is passed over and
        // does not end the search, so a later target can still be the one that counts.
        if (!path.is_property() || !(path.name().starts_with("outputs:") || path.name().starts_with("inputs:"))) {
            continue;
        }
        const Prim* source = stage.prim_at(path.parent());
        if (source && find_attribute(*source, path.name())) return Connection{source, path.name()};
    }
    return std::nullopt;
}

bool is_shader(const Prim& prim, std::string_view shader_id) {
    if (prim.type_name != "Shader") return false;
    const auto source = default_token(prim, "info:implementationSource");
    // Any source but these two leaves `info:id` in charge.
    const bool is_named_by_id = source != "sourceAsset" && source != "sourceCode";
    return is_named_by_id && default_token(prim, "info:id") == shader_id;
}

// Only the connection that `connection_of` picks is tested. If that leads to another kind of
// shader, the attribute's later targets are not tried.
std::optional<Connection> connected_shader(Stage& stage, const Prim& prim, std::string_view name,
                                           std::string_view shader_id) {
    const auto connection = connection_of(stage, prim, name);
    return connection && is_shader(*connection->source, shader_id) ? connection : std::nullopt;
}

struct Texture {
    AssetPath file;
    // Kept so that `texture_uv_set` can go on from here to the reader of the coordinates.
    const Prim* shader;
    /// Without "outputs:".
    std::string_view output;
};

std::optional<Texture> read_texture(Stage& stage, const Prim& shader, std::string_view input) {
    const auto texture = connected_shader(stage, shader, input, "UsdUVTexture");
    auto file = texture ? default_asset(stage, *texture->source, "inputs:file") : std::nullopt;
    if (!file || file->authored.empty()) return std::nullopt;
    auto output = texture->property;
    // Cuts through the first colon: in "outputs:rgb" it stands at 7, so 8 characters go and "rgb"
    // stays.
    output.remove_prefix(std::min(output.find(':') + 1, output.size()));
    return Texture{*std::move(file), texture->source, output};
}

/// The text of what an input is connected to, such as an input of the material, or else its own.
std::optional<std::string_view> text_input(Stage& stage, const Prim& prim, std::string_view name) {
    // Ends the walk when inputs are connected in a circle. Each pass either follows a connection
    // or reads a value, so 16 passes leave room for 15 connections before the value.
    constexpr int max_links = 16;
    Connection at{&prim, name};
    for (int link = 0; link < max_links; ++link) {
        // A connection wins over a value authored beside it. The value is read only where no
        // connection leads any further.
        if (const auto next = connection_of(stage, *at.source, at.property)) {
            at = *next;
            continue;
        }
        for (const auto type : {types::token, types::string}) {
            if (const auto value = default_value(*at.source, at.property, type)) return single_text(*value);
        }
        break;
    }
    return std::nullopt;
}

/// The primvar that a texture's coordinates come from, when a primvar reader gives them.
std::optional<std::string_view> texture_uv_set(Stage& stage, const Texture& texture) {
    const auto reader = connected_shader(stage, *texture.shader, "inputs:st", "UsdPrimvarReader_float2");
    const auto name = reader ? text_input(stage, *reader->source, "inputs:varname") : std::nullopt;
    // An empty name counts as none, which lets `read_preview_surface` ask the next texture.
    return name && !name->empty() ? name : std::nullopt;
}

std::optional<AssetPath> file_of(const std::optional<Texture>& texture) {
    return texture ? std::optional(texture->file) : std::nullopt;
}

void read_input(const Prim& shader, std::string_view input, float& number) {
    // Without a value of this type the number is left alone, so the default from `PreviewSurface`
    // stands.
    if (const auto value = default_value(shader, input, types::float1)) number = value->floats[0];
}

void read_input(const Prim& shader, std::string_view input, Vec3& color) {
    if (const auto value = default_value(shader, input, types::float3)) {
        color = {value->floats[0], value->floats[1], value->floats[2]};
    }
}

}  // namespace

std::optional<PreviewSurface> read_preview_surface(Stage& stage, const Prim& material) {
    const auto surface_output = connected_shader(stage, material, "outputs:surface", "UsdPreviewSurface");
    if (!surface_output) return std::nullopt;
    const Prim* shader = surface_output->source;

    PreviewSurface surface;
    read_input(*shader, "inputs:diffuseColor", surface.diffuse_color);
    read_input(*shader, "inputs:metallic", surface.metallic);
    read_input(*shader, "inputs:roughness", surface.roughness);
    read_input(*shader, "inputs:opacity", surface.opacity);
    read_input(*shader, "inputs:emissiveColor", surface.emissive_color);
    const auto workflow = default_value(*shader, "inputs:useSpecularWorkflow", types::integer);
    surface.use_specular_workflow = workflow && workflow->ints[0] != 0;

    const auto diffuse = read_texture(stage, *shader, "inputs:diffuseColor");
    const auto metallic = read_texture(stage, *shader, "inputs:metallic");
    const auto roughness = read_texture(stage, *shader, "inputs:roughness");
    const auto normal = read_texture(stage, *shader, "inputs:normal");
    surface.diffuse_texture = file_of(diffuse);
    surface.metallic_texture = file_of(metallic);
    surface.roughness_texture = file_of(roughness);
    surface.normal_texture = file_of(normal);
    if (metallic) surface.metallic_channel = metallic->output;
    if (roughness) surface.roughness_channel = roughness->output;
    // The order decides which texture names the coordinates. One without a readable primvar name
    // is passed over: if the diffuse texture has no reader but the normal texture has, the
    // normal's is used.
    for (const auto* texture : {&diffuse, &normal, &metallic, &roughness}) {
        if (*texture && !surface.uv_set) surface.uv_set = texture_uv_set(stage, **texture);
    }
    return surface;
}

}  // namespace kestrune::usd
