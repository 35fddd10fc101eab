#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.hpp"
#include "base/result.hpp"

namespace kestrune::obj {

/// A `newmtl` block. Texture references are as written, with their options.
struct Material {
    std::string name;
    std::optional<Vec3> ambient;
    std::optional<Vec3> diffuse;
    std::optional<Vec3> specular;
    std::optional<float> shininess;
    std::optional<float> dissolve;
    std::optional<float> optical_density;
    std::optional<std::string> ambient_texture;
    std::optional<std::string> diffuse_texture;
    std::optional<std::string> specular_texture;
    std::optional<std::string> normal_texture;
    std::optional<std::string> shininess_texture;
    std::optional<std::string> dissolve_texture;
    std::optional<std::uint8_t> illumination_model;
    /// Every other statement: its first word, and the trimmed rest of its last line.
    std::map<std::string, std::string, std::less<>> unknown_param;
};

Result<std::vector<Material>> parse_mtl(std::string_view text);

/// A texture reference without the options in front of it; empty when it names no file.
std::string_view clean_texture_reference(std::string_view reference);

}  // namespace kestrune::obj
