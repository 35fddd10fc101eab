/*
 * Imports PLY files built from strings and checks the meshes, point colours and error messages
 * that result. `element` and `ply` assemble a header around a body, so a case states little more
 * than its elements, data and encoding, and `with_line_ends` can then rewrite the line ends of the
 * text. `ply` puts three lines before the elements, and the line numbers in expected errors depend
 * on that.
 */
#include <algorithm>
#include <bit>

#include "base/text.hpp"
#include "imported.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

/// `properties` as "float x,float y".
std::string element(std::string_view name, std::uint64_t count, std::string_view properties) {
    return fmt::format("element {} {}\nproperty {}\n", name, count, replace_all(properties, ",", "\nproperty "));
}

std::string ply(std::string_view elements, std::string_view body, std::string_view format = "ascii") {
    // Only the first line ends in CRLF, so the header mixes both line ends.
    return fmt::format("ply\r\nformat {} 1.0\ncomment by hand\n{}end_header\n{}", format, elements, body);
}

const std::string xyz = "float x,float y,float z";
const std::string index_list = "list uchar int vertex_indices";

TEST(Ply, PolygonsShareVerticesAndGetSmoothNormals) {
    const auto model =
        must(import_file("a.ply", ply(element("vertex", 5, xyz) + element("face", 3, index_list),
                                      "0 0 0\n0 1 0\n\n0 1 1\n0 0 1\n7 7 7\n4 0 1 2 3\n2 0 1\n3 0 1 -1")));
    const auto& primitive = primitive_of(model);
    EXPECT_EQ(model.scene.meshes[0].name, "PLY Mesh");
    // The quad fans into two triangles and the two-corner face is dropped. The index -1 becomes
    // UINT32_MAX and is kept, though no such vertex exists.
    EXPECT_THAT(indices_of(primitive), ElementsAre(0, 1, 2, 0, 2, 3, 0, 1, UINT32_MAX));
    EXPECT_EQ(primitive.normals[0], Vec3(1, 0, 0));
    EXPECT_EQ(primitive.normals[4], Vec3(0, 0, 1));
    EXPECT_EQ(model.summary.faces, 2u);
    EXPECT_EQ(model.summary.quad_faces, 1u);
    EXPECT_FALSE(model.diagnostic_mesh);
    // The face with the bad index counts in the summary but is left out of the polygons.
    EXPECT_THAT(model.polygon_meshes().at(0).polygons, ElementsAre(ElementsAre(0, 1, 2, 3)));
}

TEST(Ply, PointsTakeTheirColourFromChannelsOrSplats) {
    const std::string splat = ",float f_dc_0,float f_dc_1,float f_dc_2";
    // Integer channels are divided by their type's maximum, as in 51 / 255 = 0.2, and floats are
    // taken as they are. Splat coefficients give 0.5 + 0.2820948 f, clamped: 1 gives 0.782, -3
    // gives 0 and 2 gives 1. A list cannot be a channel, so the last case has no colour.
    const std::tuple<std::string, std::string_view, std::optional<Vec3>> cases[] = {
        {"uchar red,ushort g,float blue,uchar alpha", "51 65535 2 0", Vec3(0.2f, 1, 2)},
        {"uint red,uint green,uint blue" + splat, "1 1 1 1 -3 2", Vec3(0.7820948f, 0, 1)},
        {"uchar red,uchar green,list uchar uchar blue", "1 1 1 1", std::nullopt}};
    for (const auto& [properties, values, color] : cases) {
        SCOPED_TRACE(properties);
        const auto model =
            must(import_file("a.ply", ply(element("vertex", 1, "float x," + properties), fmt::format("0 {}", values))));
        const auto& points = primitive_of(model);
        EXPECT_TRUE(points.is_points && !points.indices);
        EXPECT_EQ(model.summary.notice, "Point cloud (no face data)");
        ASSERT_EQ(points.uses_vertex_colors, color.has_value());
        if (color) {
            EXPECT_THAT(points.colors[0], IsNear(Vec4(*color, 1)));
        }
    }
}

TEST(Ply, EveryEncodingGivesTheSameLongMesh) {
    constexpr int count = 17'000;
    // The mesh uses nothing from `camera`, `tags` or `flags`, but they must be stepped over at
    // their exact size or later values shift. No `z` is declared, so it reads as 0.
    const auto elements =
        element("camera", 1, "list ushort double view") +
        element("vertex", count, "double x,list uchar short tags,short y,float nx,float ny,float nz") +
        element("face", count, "uchar flags,list int uint vertex_index");
    for (const std::string_view format : {"ascii", "binary_little_endian", "binary_big_endian"}) {
        SCOPED_TRACE(format);
        std::string body;
        const auto put = [&](auto value) {
            if (format == "ascii") return void(body += fmt::format("{} ", value));
            append_binary(body, value);
            if (format == "binary_big_endian") std::reverse(body.end() - sizeof value, body.end());
        };
        const auto row = [&](auto... values) {
            (put(values), ...);
            if (format == "ascii") body += '\n';
        };
        row(std::uint16_t{2}, 1.0, 2.0);
        for (int i = 0; i < count; ++i) row(i + 0.5, std::uint8_t{1}, short{9}, short(-i), 0.0f, 2.0f, 0.0f);
        // Odd faces are triangles and even ones are empty lists, so face i becomes triangle i / 2,
        // whose first index sits at i / 2 * 3.
        for (int i = 0; i < count; ++i) i % 2 ? row(std::uint8_t{7}, 3, i, 0, 1) : row(std::uint8_t{7}, 0);

        const auto model = must(import_file("a.ply", ply(elements, body, format)));
        const auto mesh = model.diagnostic_mesh();
        ASSERT_EQ(mesh.indices.size(), 3u * count / 2);
        for (int i = 1; i < count; i += 2) ASSERT_EQ(mesh.positions[mesh.indices[i / 2 * 3]], Vec3(i + 0.5, -i, 0));
        EXPECT_EQ(mesh.normals[count - 1], Vec3(0, 2, 0));
    }
}

TEST(Ply, ALongBinaryCloudIsReadBlockByBlock) {
    constexpr int count = 9000;
    // These two bytes fill `chunk` and leave every 12-byte vertex off a four-byte boundary of the
    // body.
    std::string body = "ab";
    for (int i = 0; i < count; ++i) append_binary(body, Vec3(i, 1, 2));
    const auto file =
        ply(element("chunk", 2, "uchar id") + element("vertex", count, xyz), body, "binary_little_endian");

    const auto model = must(import_file("a.ply", file));
    for (int i = 0; i < count; ++i) ASSERT_EQ(primitive_of(model).positions[i], Vec3(i, 1, 2));
    EXPECT_THAT(refusal("a.ply", file.substr(0, file.size() - 1)), StartsWith("Unexpected end of file"));
}

/// The file of `ply` with other line ends in its text.
std::string with_line_ends(const std::string& text, std::string_view line_end) {
    // CRLF is first reduced to LF, so that no stray return remains beside the new line end.
    return replace_all(replace_all(text, "\r\n", "\n"), "\n", line_end);
}

TEST(Ply, HeadersMayEndTheirLinesInReturns) {
    // The first coordinate's lowest byte is a line feed, which must not be taken for the end of the header.
    const float starts_with_line_feed = std::bit_cast<float>(std::uint32_t{0x3F80000A});
    // In the file with returns alone, that byte directly follows the header's last return and
    // looks like the second half of a CRLF. Skipping it would shift every later value by one byte.
    std::string points;
    append_binary(points, Vec3(starts_with_line_feed, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), std::uint8_t{3}, 0, 1, 2);
    const auto elements = element("vertex", 3, xyz) + element("face", 1, index_list);
    for (const std::string_view line_end : {"\r", "\r\n"}) {
        SCOPED_TRACE(line_end.size());
        const auto text = with_line_ends(ply(elements, "1 0 0\n\n0 1 0\n0 0 1\n3 0 1 2\n"), line_end);
        const auto binary = with_line_ends(ply(elements, "", "binary_little_endian"), line_end) + points;
        for (const auto& file : {text, binary}) {
            const auto model = must(import_file("a.ply", file));
            EXPECT_THAT(indices_of(primitive_of(model)), ElementsAre(0, 1, 2));
            EXPECT_EQ(primitive_of(model).positions[2], Vec3(0, 0, 1));
        }
        EXPECT_EQ(refusal("a.ply", with_line_ends(ply(element("vertex", 2, xyz), "0 0 0\n0 0\n"), line_end)),
                  "Line 10: Couldn't parse line.");
    }
    // This header ends its lines in line feeds, so the body's line ends cannot be inferred from
    // it.
    const auto returns_in_the_body_only = ply(elements, "1 0 0\r\r0 1 0\r0 0 1\r3 0 1 2\r");
    EXPECT_EQ(primitive_of(must(import_file("a.ply", returns_in_the_body_only))).positions[2], Vec3(0, 0, 1));
}

TEST(Ply, RefusesWhatItCannotRead) {
    const std::string_view too_short = "Unexpected end of file while reading elements.";
    // 2^62 vertices of 12 bytes come to 3 * 2^64, which wraps to 0 in 64 bits and would pass a
    // plain size comparison. The element without properties takes no bytes, so its count of 2^64 -
    // 1 must not be looped over. A list named `x` does not serve as a coordinate.
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "Unexpected end of file while reading magic number."},
        {"solid\n", "Line 1: Expected magic number 'ply'."},
        {"ply\nformat ascii 1.0\n", "Unexpected end of file while reading header (missing 'end_header')."},
        {"ply\nend_header\n", "No format line found."},
        {ply("element vertex -1\n", ""), "Line 4: Invalid element"},
        {ply("element nothing 18446744073709551615\n", ""), "No vertex element in PLY"},
        {ply(element("vertex", 2, xyz), "0 0 0\n0 0\n"), "Line 10: Couldn't parse line."},
        {ply(element("vertex", 1, "uint packed_position,list uchar float x"), "7 1 0\n"),
         "PLY vertices have no x, y or z coordinates"},
        {ply(element("vertex", UINT64_MAX, xyz), "0 0 0\n"), too_short},
        {ply(element("vertex", 1ull << 62, xyz), "0123456789ab", "binary_little_endian"), too_short},
        {ply(element("vertex", 1, "list uint double x"), "\xFF\xFF\xFF\xFF", "binary_big_endian"), too_short}};
    for (const auto& [file, message] : cases) EXPECT_EQ(refusal("a.ply", file), message) << file;
}

}  // namespace
}  // namespace kestrune
