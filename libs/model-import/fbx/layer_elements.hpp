#pragma once

#include "base/math.hpp"
#include "model-import/fbx/node.hpp"

namespace kestrune::fbx {

/// One corner of a polygon, by each of the numbers that a layer may be laid out by.
struct Corner {
    std::uint32_t control_point;
    std::uint32_t polygon_vertex;
    std::uint32_t polygon;
};

enum class LayerMappingMode : std::uint8_t { ByControlPoint, ByPolygonVertex, ByPolygon, AllSame };

/// Normals, colours or texture coordinates of a geometry.
struct LayerElement {
    LayerMappingMode mapping;
    /// Absent when the values are addressed directly.
    std::optional<std::span<const std::int32_t>> indices;
    RealArray values;
    /// Numbers to a value.
    std::size_t width;

    /// Where the corner's numbers start in `values`. Nothing when a list is too short for it.
    std::optional<std::size_t> locate(Corner corner) const {
        std::size_t position = mapping == LayerMappingMode::ByControlPoint    ? corner.control_point
                               : mapping == LayerMappingMode::ByPolygonVertex ? corner.polygon_vertex
                               : mapping == LayerMappingMode::ByPolygon       ? corner.polygon
                                                                              : 0;
        if (indices) {
            if (position >= indices->size()) return std::nullopt;
            position = as_position((*indices)[position]);
        }
        if ((position + 1) * width > values.size()) return std::nullopt;
        return position * width;
    }
};

inline Vec3 vec3_at(const RealArray& values, std::size_t first) {
    return {values[first], values[first + 1], values[first + 2]};
}

// A layer that cannot be read counts as absent. Of normals and colours only the first layer is looked at.

std::optional<LayerElement> read_normal_layer(const FbxNode& geometry);
/// Three or four numbers wide.
std::optional<LayerElement> read_color_layer(const FbxNode& geometry);
std::vector<LayerElement> read_uv_layers(const FbxNode& geometry);

/// Gives each polygon its slot: a position in the material list of the Model that draws it.
class MaterialLayer {
public:
    explicit MaterialLayer(const FbxNode& geometry);

    std::size_t slot_of(std::size_t polygon) const {
        const auto entry = [](std::span<const std::int32_t> list, std::size_t position) {
            return position < list.size() ? as_position(list[position]) : 0;
        };
        const auto position = all_same_ ? 0 : polygon;
        return entry(slots_, indices_.empty() ? position : entry(indices_, position));
    }

private:
    std::span<const std::int32_t> slots_;
    std::span<const std::int32_t> indices_;
    bool all_same_ = false;
};

}  // namespace kestrune::fbx
