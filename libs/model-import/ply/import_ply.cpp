/*
 * Turns the "vertex" and "face" elements of a PLY file into a scene with one mesh or point cloud.
 * `read_elements` opens the file, splits its body into blocks and reads these in parallel, first
 * the vertices, then the faces. The lists go into a `Mesh`, from which `build_primitive` makes
 * triangles and, where the file has none, normals. The callbacks put into the model hold that data
 * themselves, so that polygon and diagnostic meshes can be built after the import has returned.
 */
#include "model-import/ply/import_ply.hpp"

#include <algorithm>
#include <array>

#include "geometry/polygon_cut.hpp"
#include "model-import/chunks.hpp"
#include "model-import/flat_scene.hpp"
#include "model-import/normals.hpp"
#include "model-import/ply/body.hpp"

namespace kestrune {
namespace {

using namespace ply;

/// The position of a property in its element.
using Column = std::optional<std::size_t>;
using Triple = std::array<Column, 3>;

struct Vertices {
    Bulk<Vec3> positions;
    /// These two are empty when the file has none.
    Bulk<Vec3> normals;
    Bulk<Vec4> colors;
};

/// Only those of three or more corners.
struct Faces {
    // The corners of all faces, one after another. With arities 3 and 4, the second face has
    // corners 3 to 6.
    Bulk<std::uint32_t> corners;
    Bulk<std::uint32_t> arities;
};

/// The property of the first of the names that `accepts` agrees to.
template <class Accepts>
Column find_column(const Element& element, std::initializer_list<std::string_view> names, Accepts&& accepts) {
    for (const auto name : names) {
        const auto found = std::ranges::find(element.properties, name, &Property::name);
        // A property with the right name but the wrong kind does not end the search; the next name
        // is tried.
        if (found != element.properties.end() && accepts(*found)) return found - element.properties.begin();
    }
    return std::nullopt;
}

Triple find_scalars(const Element& element, std::string_view x, std::string_view y, std::string_view z) {
    const auto is_scalar = [](const Property& property) { return !property.length_type; };
    return {find_column(element, {x}, is_scalar), find_column(element, {y}, is_scalar),
            find_column(element, {z}, is_scalar)};
}

bool is_complete(const Triple& columns) { return columns[0] && columns[1] && columns[2]; }

Vec3 read_triple(const RowReader& row, const Triple& columns) {
    // A missing column reads as zero, so a file with only x and y gives a flat mesh at z = 0.
    const auto read = [&](Column column) { return column ? static_cast<float>(row.value(*column)) : 0.0f; };
    return {read(columns[0]), read(columns[1]), read(columns[2])};
}

/// The value of a full colour channel, or 0 for a type that has no agreed one.
float full_intensity(Type type) {
    switch (type) {
        case Type::Char: return INT8_MAX;
        case Type::UChar: return UINT8_MAX;
        case Type::Short: return INT16_MAX;
        case Type::UShort: return UINT16_MAX;
        // 32-bit integers give 0, which makes `ColorColumns` pass over such a channel;
        // floating-point channels are taken to run from 0 to 1.
        default: return is_integer(type) ? 0.0f : 1.0f;
    }
}

// Finds a vertex's colour either in red, green and blue channels or in the base coefficients of a
// splat. A set counts only when all three of its columns are there, and `read` may be called only
// when `present` says so. Channels win when a file has both.
class ColorColumns {
public:
    explicit ColorColumns(const Element& element) : splat_(find_scalars(element, "f_dc_0", "f_dc_1", "f_dc_2")) {
        const auto is_channel = [](const Property& property) {
            return !property.length_type && full_intensity(property.type) > 0.0f;
        };
        channels_ = {find_column(element, {"red", "r"}, is_channel), find_column(element, {"green", "g"}, is_channel),
                     find_column(element, {"blue", "b"}, is_channel)};
        // The columns may be read only when all three were found; otherwise `full_` stays at 1 and
        // goes unused.
        for (int i = 0; i < 3 && is_complete(channels_); ++i)
            full_[i] = full_intensity(element.properties[*channels_[i]].type);
    }

    bool present() const { return is_complete(channels_) || is_complete(splat_); }

    Vec3 read(const RowReader& row) const {
        // The spherical harmonic of band 0, 1 / (2 sqrt(pi)).
        constexpr float base_harmonic = 0.2820948f;

        // Each channel is divided by the full value of its own type: a uchar of 51 becomes 51 /
        // 255 = 0.2.
        if (is_complete(channels_)) return read_triple(row, channels_) / full_;
        // A coefficient of 0 is middle grey and 1 gives about 0.78. Large coefficients leave the
        // range of a colour, hence the clamp.
        return glm::clamp(0.5f + base_harmonic * read_triple(row, splat_), 0.0f, 1.0f);
    }

private:
    Triple splat_;
    Triple channels_;
    Vec3 full_{1.0f};
};

Result<Vertices> read_vertices(const Table& table) {
    const auto position = find_scalars(*table.element, "x", "y", "z");
    // Such vertices would all stand at the origin: their places are packed in some other way (as in compressed
    // splats), and what they make cannot be shown.
    if (table.row_count > 0 && std::ranges::none_of(position, [](Column column) { return column.has_value(); }))
        return fail("PLY vertices have no x, y or z coordinates");
    const auto normal = find_scalars(*table.element, "nx", "ny", "nz");
    const ColorColumns color(*table.element);

    // Sized before the tasks start, so that each can write its rows in place without a lock.
    // Normals are kept only with all three columns, unlike positions, and an empty list tells the
    // tasks to skip them.
    Vertices vertices{Bulk<Vec3>(table.row_count), Bulk<Vec3>(is_complete(normal) ? table.row_count : 0),
                      Bulk<Vec4>(color.present() ? table.row_count : 0)};
    TRY(try_parallel_tasks(table.blocks.size(), [&](std::size_t index) -> Result<> {
        const auto& block = table.blocks[index];
        auto row = TRY(RowReader::open(table, block));
        for (auto i = block.first_row; i < block.first_row + block.row_count; ++i) {
            TRY(row.advance());
            vertices.positions[i] = read_triple(row, position);
            if (!vertices.normals.empty()) vertices.normals[i] = read_triple(row, normal);
            if (!vertices.colors.empty()) vertices.colors[i] = Vec4(color.read(row), 1.0f);
        }
        return {};
    }));
    return vertices;
}

Result<Faces> read_face_block(const Table& table, const Block& block, std::size_t column) {
    Faces faces;
    // A guess that fits triangles; larger polygons just make the list grow.
    faces.corners.reserve(3 * block.row_count);
    faces.arities.reserve(block.row_count);
    auto row = TRY(RowReader::open(table, block));
    for (std::size_t i = 0; i < block.row_count; ++i) {
        TRY(row.advance());
        const auto arity = row.size(column);
        // Points and lines have no area. Neither list gets an entry, so the two stay in step.
        if (arity < 3) continue;
        faces.arities.push_back(static_cast<std::uint32_t>(arity));
        for (std::size_t corner = 0; corner < arity; ++corner) {
            const auto index = row.value(column, corner);
            // A negative index must not wrap round to a real vertex. It becomes the largest
            // number, which is treated like any other index beyond the vertices.
            faces.corners.push_back(index >= 0 ? saturating_cast<std::uint32_t>(index) : UINT32_MAX);
        }
    }
    return faces;
}

Result<Faces> read_faces(const Table& table) {
    const auto is_index_list = [](const Property& property) {
        return property.length_type && is_integer(property.type);
    };
    const auto column = find_column(*table.element, {"vertex_indices", "vertex_index"}, is_index_list);
    // Without a list of integers under either name there are no faces, and the file becomes a
    // point cloud rather than an error.
    if (!column) return Faces();
    // The blocks are read apart and joined in the order of the file, so corners and arities still
    // match.
    auto blocks = TRY(read_chunks<Faces>(
        table.blocks.size(), [&](std::size_t i) { return read_face_block(table, table.blocks[i], *column); }));
    return Faces{join_chunks(blocks, &Faces::corners), join_chunks(blocks, &Faces::arities)};
}

Result<std::pair<Vertices, Faces>> read_elements(const std::string& path) {
    const auto source = TRY(open_source(path));
    // The tables point into `source`, which must stay alive until both elements are read. The
    // lists returned own their values.
    const auto tables = TRY(split_body(source));
    const auto find_table = [&](std::string_view name) {
        return std::ranges::find(tables, name, [](const Table& table) { return table.element->name; });
    };

    const auto vertex_table = find_table("vertex"), face_table = find_table("face");
    if (vertex_table == tables.end()) return fail("No vertex element in PLY");
    auto vertices = TRY(read_vertices(*vertex_table));
    auto faces = face_table == tables.end() ? Faces() : TRY(read_faces(*face_table));
    return std::pair(std::move(vertices), std::move(faces));
}

/// The file's mesh, in lists that the scene and the report share.
struct Mesh {
    SharedArray<Vec3> positions;
    SharedArray<Vec3> authored_normals;
    SharedArray<std::uint32_t> corners;
    SharedArray<std::uint32_t> arities;
};

/// The vertices of the triangles. A corner may name a vertex that the file lacks; the mesh drops its triangles later.
Bulk<std::uint32_t> polygon_triangles(const Mesh& mesh) {
    auto triangles =
        cut_polygons(mesh.arities, [&](std::size_t i) { return mesh.positions.at_or(mesh.corners[i], Vec3(0.0f)); });
    // The cut gives positions in the corner list, not vertices. If corner 5 names vertex 9, a 5
    // here becomes a 9.
    for (auto& corner : triangles) corner = mesh.corners[corner];
    return triangles;
}

ImportedPrimitive build_primitive(const Mesh& mesh, Bulk<Vec4> colors) {
    constexpr float min_normal_length = 1e-8f;

    ImportedPrimitive primitive{.positions = mesh.positions,
                                .normals = mesh.authored_normals,
                                .colors = std::move(colors),
                                .is_points = mesh.arities.empty()};
    primitive.uses_vertex_colors = !primitive.colors.empty();
    if (!primitive.is_points) {
        // As no arity is below 3, the sizes agree only when every face is a triangle, and the list
        // can be used as it is. A triangle and a quad have 7 corners, not 6, and must be cut.
        const bool all_triangles = mesh.corners.size() == 3 * mesh.arities.size();
        primitive.indices = all_triangles ? mesh.corners : polygon_triangles(mesh);
    }
    // Has to follow the indices, from which the smooth normals are made.
    if (primitive.normals.empty()) {
        primitive.normals = primitive.is_points
                                ? Bulk<Vec3>(mesh.positions.size(), default_normal)
                                : smooth_normals_by_index(mesh.positions, *primitive.indices, min_normal_length);
    }
    return primitive;
}

std::vector<PolygonMesh> polygon_meshes_of(const Mesh& mesh) {
    PolygonSoup soup;
    std::vector<bool> referenced(mesh.positions.size());
    for (const auto* first = mesh.corners.data(); const auto arity : mesh.arities) {
        // Steps on to the next polygon before this one is judged, so that a refused one does not
        // shift those after it.
        const std::span polygon(std::exchange(first, first + arity), arity);
        if (!soup.add(polygon, mesh.positions)) continue;
        // Marks rather than counts, as neighbouring polygons share vertices. Two triangles with a
        // common edge give 4, not 6.
        for (const auto vertex : polygon) referenced[vertex] = true;
    }
    std::vector<float> normal_lengths;
    for (const auto normal : mesh.authored_normals) normal_lengths.push_back(glm::length(normal));

    std::vector<PolygonMesh> meshes;
    const auto source_vertices = std::count(referenced.begin(), referenced.end(), true);
    if (source_vertices > 0)
        meshes.push_back(build_polygon_mesh("PLY mesh", soup, source_vertices, std::move(normal_lengths), 0));
    return meshes;
}

}  // namespace

Result<ImportedModel> import_ply(const std::string& path) {
    auto [vertices, faces] = TRY(read_elements(path));
    const Mesh mesh{std::move(vertices.positions), std::move(vertices.normals), std::move(faces.corners),
                    std::move(faces.arities)};
    const auto primitive = build_primitive(mesh, std::move(vertices.colors));

    auto scene = single_mesh_scene(primitive.is_points ? "PLY Point Cloud" : "PLY Mesh", primitive);
    auto summary = TRY(summarize_flat_scene("PLY", scene));
    // The counts come from the file's own lists, not from the triangles in the scene: a quad is
    // counted as one face of four corners.
    summary.vertices = saturating_u32(mesh.positions.size());
    for (const auto arity : mesh.arities) count_face(summary, arity);
    summary.has_vertex_colors = primitive.uses_vertex_colors;
    summary.material_vertex_colors = {primitive.uses_vertex_colors};
    if (primitive.is_points) summary.notice = "Point cloud (no face data)";

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    if (primitive.is_points) return model;
    // Taken by value, since the callback may run long after this function's lists are gone.
    model.polygon_meshes = [mesh] { return polygon_meshes_of(mesh); };
    if (!mesh.authored_normals.empty()) {
        // Offered only for normals that the file itself brought; computed ones say nothing about
        // it. The indices are set, as point clouds have returned above.
        model.diagnostic_mesh = [primitive] {
            return DiagnosticMesh{"PLY mesh", primitive.positions, primitive.normals, *primitive.indices};
        };
    }
    return model;
}

}  // namespace kestrune
