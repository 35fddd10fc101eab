#include "usd/schema/preview_surface.hpp"

namespace kestrune::usd {
namespace {

/// The prim behind the first connection that leads to an input or an output.
const Prim* connected_source(Stage& stage, const Prim& prim, std::string_view name) {
    if (!find_attribute(prim, name)) return nullptr;
    for (const auto path : targets(prim, name)) {
        if (!path.is_property() || !(path.name().starts_with("outputs:") || path.name().starts_with("inputs:"))) {
            continue;
        }
        const Prim* source = stage.prim_at(path.parent());
        if (source && find_attribute(*source, path.name())) return source;
    }
    return nullptr;
}

const Prim* connected_shader(Stage& stage, const Prim& prim, std::string_view name, std::string_view shader_id) {
    const Prim* shader = connected_source(stage, prim, name);
    if (!shader || shader->type_name != "Shader") return nullptr;
    const auto source = default_token(*shader, "info:implementationSource");
    const bool is_named_by_id = source != "sourceAsset" && source != "sourceCode";
    return is_named_by_id && default_token(*shader, "info:id") == shader_id ? shader : nullptr;
}

std::optional<AssetPath> read_texture(Stage& stage, const Prim& shader, std::string_view input) {
    const Prim* texture = connected_shader(stage, shader, input, "UsdUVTexture");
    auto file = texture ? default_asset(stage, *texture, "inputs:file") : std::nullopt;
    return file && !file->authored.empty() ? file : std::nullopt;
}

void read_input(const Prim& shader, std::string_view input, float& number) {
    if (const auto value = default_value(shader, input, types::float1)) number = value->floats[0];
}

void read_input(const Prim& shader, std::string_view input, Vec3& color) {
    if (const auto value = default_value(shader, input, types::float3)) {
        color = {value->floats[0], value->floats[1], value->floats[2]};
    }
}

}  // namespace

std::optional<PreviewSurface> read_preview_surface(Stage& stage, const Prim& material) {
    const Prim* shader = connected_shader(stage, material, "outputs:surface", "UsdPreviewSurface");
    if (!shader) return std::nullopt;

    PreviewSurface surface;
    read_input(*shader, "inputs:diffuseColor", surface.diffuse_color);
    read_input(*shader, "inputs:metallic", surface.metallic);
    read_input(*shader, "inputs:roughness", surface.roughness);
    read_input(*shader, "inputs:opacity", surface.opacity);
    read_input(*shader, "inputs:emissiveColor", surface.emissive_color);
    const auto workflow = default_value(*shader, "inputs:useSpecularWorkflow", types::integer);
    surface.use_specular_workflow = workflow && workflow->ints[0] != 0;

    surface.diffuse_texture = read_texture(stage, *shader, "inputs:diffuseColor");
    surface.metallic_texture = read_texture(stage, *shader, "inputs:metallic");
    surface.roughness_texture = read_texture(stage, *shader, "inputs:roughness");
    surface.normal_texture = read_texture(stage, *shader, "inputs:normal");
    return surface;
}

}  // namespace kestrune::usd
