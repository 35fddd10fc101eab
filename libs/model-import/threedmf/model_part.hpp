#pragma once

#include <map>
#include <string_view>

#include "base/bulk.hpp"
#include "base/result.hpp"
#include "model-import/import_summary.hpp"

namespace kestrune::threedmf {

struct Mesh {
    Bulk<Vec3> vertices;
    /// Three to a triangle, not tested against the number of vertices.
    Bulk<std::uint32_t> indices;
};

struct Object {
    std::optional<std::string> name;
    /// A group of base materials, and a position in it.
    std::optional<std::uint64_t> pid;
    std::optional<std::uint64_t> pindex;
    Mesh mesh;
};

/// What the viewer uses of a model part: build items, components and the properties of triangles are not read.
struct ModelPart {
    std::string unit = "millimeter";
    std::vector<Model3mfInfo::Metadata> metadata;
    std::vector<Object> objects;
    /// Linear colours by the id of their group. A base without a colour is not listed.
    std::map<std::uint64_t, std::vector<Vec3>> base_colors;
};

/// Elements are known by their local names, whatever their prefixes.
Result<ModelPart> parse_model_part(std::string_view xml);

/// "#RRGGBB" or "#RRGGBBAA" in sRGB as a linear colour. What cannot be read is light grey.
Vec3 parse_display_color(std::string_view text);

}  // namespace kestrune::threedmf
