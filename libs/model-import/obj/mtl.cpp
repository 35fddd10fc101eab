/*
 * Reads an MTL library line by line into materials, and strips the options from texture
 * references. A `newmtl` line opens a material, and the statements that follow go to it until the
 * next one opens; those before the first are ignored. Known keywords fill typed fields, while
 * others are kept as text, which is where the conversion finds `map_Pr` and `map_Pm`. A known
 * number or colour that can't be read fails the whole library.
 */
#include "model-import/obj/mtl.hpp"

#include "base/text.hpp"

namespace kestrune::obj {
namespace {

/// One number stands for a grey.
std::optional<Vec3> parse_color(std::string_view text) {
    const auto red = parse_float(take_word(text));
    const auto green = parse_float(take_word(text));
    const auto blue = parse_float(take_word(text));
    // Green and blue must come together: "0.5" gives (0.5, 0.5, 0.5), but "0.5 0.2" is refused.
    if (!red || green.has_value() != blue.has_value()) return std::nullopt;
    return Vec3(*red, green.value_or(*red), blue.value_or(*red));
}

template <class T>
bool assign(std::optional<T>& field, std::optional<T> value) {
    // A repeated statement replaces the earlier value. The returned false is what makes parse_mtl
    // give up.
    field = value;
    return value.has_value();
}

std::optional<std::string>* texture_field(Material& material, std::string_view keyword) {
    if (keyword == "map_Ka") return &material.ambient_texture;
    if (keyword == "map_Kd") return &material.diffuse_texture;
    if (keyword == "map_Ks") return &material.specular_texture;
    if (keyword == "map_Bump" || keyword == "map_bump" || keyword == "bump") return &material.normal_texture;
    if (keyword == "map_Ns" || keyword == "map_ns" || keyword == "map_NS") return &material.shininess_texture;
    if (keyword == "map_d") return &material.dissolve_texture;
    return nullptr;
}

bool read_statement(Material& material, std::string_view keyword, std::string_view rest) {
    if (keyword == "Ka") return assign(material.ambient, parse_color(rest));
    if (keyword == "Kd") return assign(material.diffuse, parse_color(rest));
    if (keyword == "Ks") return assign(material.specular, parse_color(rest));
    if (keyword == "Ns") return assign(material.shininess, parse_float(take_word(rest)));
    if (keyword == "d") return assign(material.dissolve, parse_float(take_word(rest)));
    if (keyword == "Ni") return assign(material.optical_density, parse_float(take_word(rest)));
    if (keyword == "illum") return assign(material.illumination_model, parse_int<std::uint8_t>(take_word(rest)));
    if (auto* texture = texture_field(material, keyword)) {
        *texture = rest;
    } else {
        material.unknown_param[std::string(keyword)] = rest;
    }
    return true;
}

// Takes the option with one argument, with two for `-mm`, and with one to three for `-o`, `-s` and
// `-t`.
void drop_option(std::string_view& text) {
    const auto option = take_word(text);
    take_word(text);
    if (option == "-mm") take_word(text);
    if (option != "-o" && option != "-s" && option != "-t") return;
    // Their second and third numbers are optional.
    for (int i = 0; i < 2; ++i) {
        // Tried on a copy, so that a word which is not a number stays in `text`: "-s 2 2 wood.png"
        // leaves "wood.png".
        if (auto rest = text; parse_float(take_word(rest))) text = rest;
    }
}

}  // namespace

Result<std::vector<Material>> parse_mtl(std::string_view text) {
    const auto decoded = utf8_lossy(without_byte_order_mark(text));
    std::vector<Material> materials;
    for (std::string_view rest = decoded; !rest.empty();) {
        auto line = take_line(rest);
        const auto keyword = take_word(line);
        if (keyword == "newmtl") {
            materials.push_back({.name = std::string(trim(line))});
        } else if (!keyword.empty() && !keyword.starts_with('#') && !materials.empty()) {
            if (!read_statement(materials.back(), keyword, trim(line))) return fail("material parse error");
        }
    }
    return materials;
}

std::string_view clean_texture_reference(std::string_view reference) {
    // Each round takes at least the option's own word, so the loop ends. The remainder is one
    // name, spaces included, and a view into the caller's text, which must outlive it.
    for (reference = trim(reference); reference.starts_with('-'); reference = trim(reference)) drop_option(reference);
    return reference;
}

}  // namespace kestrune::obj
