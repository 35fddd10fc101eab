/*
 * Builds one material for each Material object from its property table and from the textures
 * connected to it. Properties give the factors, with fallbacks across the names that exporters
 * use. Each connection is then matched by its property name to a role, which says which texture
 * link and which flag of the material to set. The alpha mode is settled last, since it depends on
 * both the factors and the connections.
 */
#include "model-import/fbx/materials.hpp"

#include <algorithm>
#include <array>

#include "model-import/fbx/properties.hpp"

namespace kestrune::fbx {
namespace {

using Material = ImportedMaterial;
using Connected = ConnectedTextures;

// Pairs the two members of a material that a connection can change: the link, set when the texture
// has an index, and the flag, set when it has none or when metallic and roughness share a link.
struct TextureRole {
    std::optional<std::size_t> Material::*link;
    bool Connected::*connected;
    /// The material properties that exporters connect a texture of this role to.
    std::array<std::string_view, 3> properties;
};

// Metallic and roughness point at the same link, which `link_texture` relies on to recognise them.
// Roles with fewer than three names leave empty strings in the array.
constexpr TextureRole texture_roles[] = {
    {&Material::base_color_texture, &Connected::base_color, {"BaseColor", "DiffuseColor", "Maya|baseColor"}},
    {&Material::opacity_texture, &Connected::opacity, {"Opacity", "OpacityFactor", "TransparencyFactor"}},
    {&Material::normal_texture, &Connected::normal, {"NormalMap", "Bump", "Maya|normalCamera"}},
    {&Material::metallic_roughness_texture, &Connected::metallic, {"Metalness", "Metallic"}},
    {&Material::metallic_roughness_texture, &Connected::roughness, {"Roughness"}},
    {&Material::occlusion_texture, &Connected::occlusion, {"Occlusion", "AmbientColor"}},
    {&Material::emissive_texture, &Connected::emissive, {"EmissiveColor", "Emissive"}},
    {&Material::specular_texture, &Connected::specular, {"SpecularColor", "Specular"}},
};

const TextureRole* find_role(const FbxConnection& connection) {
    // An empty property name would match the unused entries of the role table, so it has to be
    // refused before the search.
    if (!connection.is_op || connection.property.empty()) return nullptr;
    for (const auto& role : texture_roles) {
        if (std::ranges::count(role.properties, connection.property)) return &role;
    }
    return nullptr;
}

float unit_range(double value) { return std::clamp(static_cast<float>(value), 0.0f, 1.0f); }

// Opacity wins over transparency when both are present. A transparency of 0.25 alone gives alpha
// 0.75, and neither gives 1.
float read_alpha(const Properties70Table& table) {
    const auto transparency = table.first_number({"TransparencyFactor", "3dsMax|Parameters|basic_transparency"});
    return unit_range(table.first_number({"Opacity", "OpacityFactor"}).value_or(1.0 - transparency.value_or(0.0)));
}

float read_roughness(const Properties70Table& table) {
    if (const auto roughness = table.number("Maya|specularRoughness")) return unit_range(*roughness);
    // Exporters write a roughness r as the shininess (10 * (1 - r))^2.
    const auto shininess = std::fmax(table.number("Shininess").value_or(0.0), 0.0);
    // A shininess of 25 gives 1 - 5 / 10 = 0.5. A missing or negative one counts as 0 and gives
    // full roughness, and anything above 100 clamps to 0.
    return unit_range(1.0 - std::sqrt(shininess) / 10.0);
}

/// Some exporters write the diffuse colour here for a material that does not glow, and switch it off by the factor.
Vec3 read_emission(const Properties70Table& table) {
    // A missing factor does not equal 0.0, so the colour is kept. The factor acts purely as a
    // switch and does not scale the colour.
    if (table.number("EmissiveFactor") == 0.0) return Vec3(0.0f);
    return table.first_vector({"EmissiveColor", "Emissive"}).value_or(Vec3(0.0f));
}

/// A layered texture is drawn as its first layer, the first texture connected to it.
const FbxObjectRecord* texture_of(const FbxObjectRecord& object, const FbxDocumentIndex& index) {
    if (object.kind != "LayeredTexture") return &object;
    const auto layers = index.children_of(object.id, {"Texture"});
    // A layered texture without layers stands for itself. Its kind is not "Texture", so it sets no
    // connected flag if the map lacks it.
    return layers.empty() ? &object : layers.front();
}

void link_texture(Material& material, const TextureRole& role, std::size_t texture) {
    if (role.link == &Material::metallic_roughness_texture) {
        // The comparison needs the old link, so it comes before the assignment below. If texture 3
        // serves metallic and roughness, both flags are set; when texture 5 then takes over
        // roughness, the flags are cleared and roughness alone is set.
        if (material.metallic_roughness_texture != texture) material.packed_roles = {};
        material.packed_roles.*role.connected = true;
    }
    material.*role.link = texture;
}

ImportedMaterial read_fbx_material(const FbxObjectRecord& object, const FbxDocumentIndex& index,
                                   const IndexById& texture_index_map) {
    const auto table = read_properties70(*object.record);
    const auto color = table.first_vector({"BaseColor", "DiffuseColor", "Diffuse", "Maya|baseColor"});

    ImportedMaterial material{.name = object.name};
    material.base_color_factor = Vec4(color.value_or(Vec3(1.0f)), read_alpha(table));
    material.emissive_factor = read_emission(table);
    material.metallic_factor =
        static_cast<float>(table.first_number({"ReflectionFactor", "Maya|metalness"}).value_or(0.0));
    material.roughness_factor = read_roughness(table);

    for (const auto& connection : index.connections_to(object.id)) {
        const auto* role = find_role(connection);
        if (!role) continue;
        const auto* linked = texture_of(*connection.child, index);
        // When several connections share a role, the last one with an index keeps the link.
        if (const auto texture = texture_index_map.find(linked->id); texture != texture_index_map.end()) {
            link_texture(material, *role, texture->second);
        } else if (linked->kind == "Texture") {
            // The texture has no index to link, but the material still records that one was
            // connected in this role.
            material.texture_connected.*role->connected = true;
        }
    }

    // A connected opacity texture asks for blending even when it could not be linked.
    if (material.base_color_factor.a < 1.0f || material.opacity_texture || material.texture_connected.opacity) {
        material.alpha_mode = AlphaMode::Blend;
    }
    return material;
}

}  // namespace

FbxMaterials build_fbx_materials(const FbxDocumentIndex& index, const IndexById& texture_index_map) {
    FbxMaterials result;
    for (const auto* object : index.objects_of({"Material"})) {
        // The size before the push is the position that the new material takes.
        result.material_index_map[object->id] = result.materials.size();
        result.materials.push_back(read_fbx_material(*object, index, texture_index_map));
    }
    return result;
}

}  // namespace kestrune::fbx
