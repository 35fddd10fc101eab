/*
 * Turns the layer records of a geometry into values that can be looked up by polygon corner. The
 * mapping mode picks which number of a corner counts, an optional index list redirects it, and
 * `LayerElement::locate` or `MaterialLayer::slot_of` does the lookup. The index lists are spans
 * over the node's arrays, so they have to be read before `release_arrays` reaches that geometry.
 */
#include "model-import/fbx/layer_elements.hpp"

namespace kestrune::fbx {
namespace {

constexpr std::span<const std::int32_t> no_indices;

std::optional<LayerMappingMode> parse_mapping_mode(std::optional<std::string_view> text) {
    if (text == "ByControlPoint" || text == "ByVertice" || text == "ByVertex") return LayerMappingMode::ByControlPoint;
    if (text == "ByPolygonVertex") return LayerMappingMode::ByPolygonVertex;
    if (text == "ByPolygon") return LayerMappingMode::ByPolygon;
    if (text == "AllSame") return LayerMappingMode::AllSame;
    return std::nullopt;
}

/// Exporters spell the names of some index arrays in two ways.
std::span<const std::int32_t> read_layer_index_array(const FbxNode& layer,
                                                     std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        if (const auto indices = child_i32_array(layer, name)) return *indices;
    }
    return no_indices;
}

std::optional<LayerElement> read_layer(const FbxNode* layer, std::string_view values_name, std::size_t width,
                                       std::initializer_list<std::string_view> index_names) {
    if (!layer) return std::nullopt;
    const auto mapping = parse_mapping_mode(child_text(*layer, "MappingInformationType"));
    const auto reference = child_text(*layer, "ReferenceInformationType");
    const auto values = child_real_array(*layer, values_name);
    if (!mapping || !values) return std::nullopt;
    if (reference == "Direct") return LayerElement{*mapping, std::nullopt, *values, width};
    // A missing reference type ends here too: without it there is no telling whether the values
    // are indexed.
    if (reference != "IndexToDirect") return std::nullopt;
    // A missing index array becomes an empty list, not an absent one. `locate` then finds nothing
    // for a corner instead of addressing the values directly.
    return LayerElement{*mapping, read_layer_index_array(*layer, index_names), *values, width};
}

}  // namespace

std::optional<LayerElement> read_normal_layer(const FbxNode& geometry) {
    return read_layer(find_child(geometry, "LayerElementNormal"), "Normals", 3, {"NormalsIndex", "NormalIndex"});
}

std::optional<LayerElement> read_color_layer(const FbxNode& geometry) {
    auto layer = read_layer(find_child(geometry, "LayerElementColor"), "Colors", 4, {"ColorIndex", "ColorsIndex"});
    // Nine numbers leave a remainder of 1 by four, so they are read as three RGB colours; twelve
    // stay three RGBA colours.
    if (layer && layer->values.size() % 4 != 0) layer->width = 3;
    return layer;
}

std::vector<LayerElement> read_uv_layers(const FbxNode& geometry) {
    std::vector<LayerElement> layers;
    for (const auto& child : geometry.children) {
        if (child.name != "LayerElementUV") continue;
        if (const auto layer = read_layer(&child, "UV", 2, {"UVIndex"})) layers.push_back(*layer);
    }
    return layers;
}

MaterialLayer::MaterialLayer(const FbxNode& geometry) {
    const auto* layer = find_child(geometry, "LayerElementMaterial");
    if (!layer) return;
    // With indices {1, 0} and slots {5, 7}, polygon 0 gets slot 7. Lists left empty give slot 0.
    slots_ = read_layer_index_array(*layer, {"Materials"});
    all_same_ = child_text(*layer, "MappingInformationType") == "AllSame";
    if (child_text(*layer, "ReferenceInformationType") == "IndexToDirect") {
        indices_ = read_layer_index_array(*layer, {"MaterialIndex"});
    }
}

}  // namespace kestrune::fbx
