#pragma once

#include <span>

#include "model-import/imported_scene.hpp"
#include "model-import/obj/mtl.hpp"

namespace kestrune::obj {

struct Materials {
    std::vector<ImportedMaterial> materials;
    std::vector<ImportedTexture> textures;
    // Whether any material has an image in that role.
    bool has_base_color = false;
    bool has_normal = false;
    bool has_metallic = false;
    bool has_roughness = false;
};

/// Loads the textures from `folder`. A normal, roughness or metallic map that a material does not give is looked for
/// beside its diffuse map, as "wood_normal.png" beside "wood.png".
Materials convert_materials(std::span<const Material> materials, std::string_view folder);

}  // namespace kestrune::obj
