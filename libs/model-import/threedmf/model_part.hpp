#pragma once

#include <map>
#include <memory>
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

/// A build item or a component: an object where the format puts it.
struct Placement {
    std::uint64_t object_id = 0;
    /// The part that defines the object, as the file names it; nothing for the part of the placement itself.
    std::optional<std::string> part;
    /// Points are rows in the format, which multiplies them from the left: its twelve numbers are the columns here.
    Mat4 transform{1.0f};
};

struct Object {
    std::optional<std::uint64_t> id;
    std::optional<std::string> name;
    /// A group of base materials, and a position in it.
    std::optional<std::uint64_t> pid;
    std::optional<std::uint64_t> pindex;
    Mesh mesh;
    std::vector<Placement> components;
};

/// What the viewer uses of a model part: the properties of triangles are not read.
struct ModelPart {
    std::string unit = "millimeter";
    std::vector<Model3mfInfo::Metadata> metadata;
    std::vector<Object> objects;
    std::vector<Placement> build;
    /// Linear colours by the id of their group. A base without a colour is not listed.
    std::map<std::uint64_t, std::vector<Vec3>> base_colors;
};

/// Reads a model part from its text in pieces, in order, as they are unpacked, so that the whole text need not be
/// held. Elements are known by their local names, whatever their prefixes.
class ModelPartReader {
public:
    ModelPartReader();
    ~ModelPartReader();

    Result<> add(std::string_view text);
    Result<ModelPart> finish();

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

/// A part whose text is all there.
Result<ModelPart> parse_model_part(std::string_view xml);

/// The twelve numbers of a transform, or nothing when the text holds another count or something else.
std::optional<Mat4> parse_transform(std::string_view text);

/// "#RRGGBB" or "#RRGGBBAA" in sRGB as a linear colour. What cannot be read is light grey.
Vec3 parse_display_color(std::string_view text);

}  // namespace kestrune::threedmf
