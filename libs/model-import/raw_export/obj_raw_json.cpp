/*
 * Writes a parsed OBJ document, with its materials, as one JSON object. Each object becomes a name
 * and a mesh of flat number lists, and each material its known fields followed by the physically
 * based statements that could be read from its leftover text. A material library that failed to
 * load doesn't fail the export: its error message is written beside an empty material list.
 */
#include "model-import/raw_export/obj_raw_json.hpp"

#include <array>

#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

using namespace obj;

/// A statement of the physically based extension to MTL, which the reader keeps as text.
struct PbrStatement {
    // Decides how a statement's text is read: as one number, as it stands, or as exactly three
    // numbers.
    enum class Kind { Number, Text, Color };

    // `keyword` is looked up among a material's unknown parameters, and `member` is the name
    // written to the JSON.
    std::string_view keyword;
    std::string_view member;
    Kind kind = Kind::Number;
};

// The order here is the order of the members in the output. An entry without a kind is a number.
constexpr PbrStatement pbr_statements[] = {
    {"Pr", "pbr_roughness"},
    {"Pm", "pbr_metallic"},
    {"map_Pr", "pbr_roughness_texture", PbrStatement::Kind::Text},
    {"map_Pm", "pbr_metallic_texture", PbrStatement::Kind::Text},
    {"Ps", "pbr_sheen"},
    {"Pc", "pbr_clearcoat_thickness"},
    {"Pcr", "pbr_clearcoat_roughness"},
    {"aniso", "pbr_anisotropy"},
    {"anisor", "pbr_anisotropy_rotation"},
    {"Ke", "emissive", PbrStatement::Kind::Color},
};

// Vectors (1, 2, 3) and (4, 5, 6) become 1, 2, 3, 4, 5, 6, so a reader must know the vector's
// length to group them. An empty list is still written, as an empty array.
template <class Vector>
void write_flattened(JsonWriter& json, const Bulk<Vector>& vectors) {
    json.array([&] {
        for (const auto& vector : vectors) {
            for (int axis = 0; axis < Vector::length(); ++axis) json.value(vector[axis]);
        }
    });
}

void write_object(JsonWriter& json, const Object& object) {
    json.member("name", object.name);
    json.key("mesh").object([&] {
        write_flattened(json.key("positions"), object.positions);
        write_flattened(json.key("vertex_color"), object.vertex_color);
        write_flattened(json.key("normals"), object.normals);
        write_flattened(json.key("texcoords"), object.texcoords);
        json.key("indices").values(object.indices);
        json.key("face_arities").values(object.face_arities);
        json.key("texcoord_indices").values(object.texcoord_indices);
        json.key("normal_indices").values(object.normal_indices);
        json.member("material_id", object.material_id);
    });
}

void write_color(JsonWriter& json, const std::optional<Vec3>& color) {
    // The caller has already written the key, so a missing colour must still write a value.
    color ? json.values(std::array{color->r, color->g, color->b}) : json.null();
}

/// Words that are no numbers are passed over.
std::vector<float> numbers_in(std::string_view text) {
    std::vector<float> numbers;
    // `take_word` shortens `text` on each pass, which is what ends the loop. The text "0.5 x 1 2"
    // gives 0.5, 1 and 2.
    while (!text.empty()) {
        if (const auto number = parse_float(take_word(text))) numbers.push_back(*number);
    }
    return numbers;
}

/// Writes nothing for a text that is not of the statement's kind.
void write_pbr_statement(JsonWriter& json, const PbrStatement& statement, std::string_view text) {
    switch (statement.kind) {
        case PbrStatement::Kind::Number:
            if (const auto number = parse_float(text)) json.member(statement.member, *number);
            break;
        case PbrStatement::Kind::Text: json.member(statement.member, text); break;
        case PbrStatement::Kind::Color:
            // The key is written only once the count is known, since a key can't be taken back. "1
            // 0.5 0" is written as a list, while "1 0.5" writes nothing.
            if (const auto numbers = numbers_in(text); numbers.size() == 3) json.key(statement.member).values(numbers);
            break;
    }
}

void write_material(JsonWriter& json, const Material& material) {
    json.member("name", material.name);
    write_color(json.key("ambient"), material.ambient);
    write_color(json.key("diffuse"), material.diffuse);
    write_color(json.key("specular"), material.specular);
    json.member("shininess", material.shininess);
    json.member("dissolve", material.dissolve);
    json.member("optical_density", material.optical_density);
    json.member("ambient_texture", material.ambient_texture);
    json.member("diffuse_texture", material.diffuse_texture);
    json.member("specular_texture", material.specular_texture);
    json.member("normal_texture", material.normal_texture);
    json.member("shininess_texture", material.shininess_texture);
    json.member("dissolve_texture", material.dissolve_texture);
    json.member("illumination_model", material.illumination_model);

    // A copy, because `extract` below removes entries and the material is const.
    auto others = material.unknown_param;
    for (const auto& statement : pbr_statements) {
        // `extract` takes the entry out of the map and hands it over, so a statement written under
        // its own name isn't repeated in "unknown_param". An absent keyword gives an empty handle,
        // and no member.
        if (const auto found = others.extract(std::string(statement.keyword)))
            write_pbr_statement(json, statement, found.mapped());
    }
    // Runs after the loop above, so that only keywords outside the table are left.
    json.key("unknown_param").object([&] {
        for (const auto& [keyword, text] : others) json.member(keyword, text);
    });
}

}  // namespace

std::string export_obj_raw_json(const Document& document) {
    const auto& materials = document.materials;
    JsonWriter json;
    json.object([&] {
        json.member("format", "obj");
        json.key("models").array([&] {
            for (const auto& object : document.objects) json.object([&] { write_object(json, object); });
        });
        json.key("materials").array([&] {
            // Returning early still leaves an empty "models"-style array in place, so "materials"
            // is present whether or not the library loaded.
            if (!materials) return;
            for (const auto& material : *materials) json.object([&] { write_material(json, material); });
        });
        // `error()` is read only when there are no materials; otherwise the member gets an empty
        // optional.
        json.member("material_load_error", materials ? std::nullopt : std::optional(materials.error().message));
    });
    return json.finish();
}

}  // namespace kestrune
