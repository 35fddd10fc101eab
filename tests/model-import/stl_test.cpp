/*
 * Builds small binary and text STL files in memory, imports them and checks the geometry, the
 * summary and the refusal messages. Two helpers produce the same kind of triangle, lying in a
 * plane of constant x, so its normal is known to be (1, 0, 0) while the normal written in the file
 * says something else. Much of the checking concerns how the two formats are told apart, since
 * both may begin with the same word.
 */
#include "imported.hpp"
#include "model-import/inspection/mesh_diagnostic.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

using Face = std::array<Vec3, 3>;

// A binary STL is an 80-byte header, a 4-byte count and 50 bytes per face. The count is passed
// apart from the faces so that a test can claim more than it writes. The stored normal (9, 9, 9)
// can't be mistaken for one worked out from the corners.
std::string binary_stl(std::string header, std::uint32_t count, const std::vector<Face>& faces) {
    header.resize(80);
    append_binary(header, count);
    for (const auto& face : faces) append_binary(header, Vec3(9), face, std::uint16_t{0});
    return header;
}

std::string facet(int x) {
    return fmt::format(
        "facet normal 0 0 0\r\n outer loop\r\n vertex {0} 0 0\r\n vertex {0} 2 0\r\n vertex {0} 0 3\r\n "
        "endloop\r\nendfacet\r\n",
        x);
}

const Face facing_x{Vec3(0, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 3)};

TEST(Stl, BinaryFacesGetTheirOwnNormalsEvenUnderAnAsciiHeader) {
    // The second face has three equal corners and so no direction of its own: it gets the normal
    // (0, 0, 1) and still counts as a face. Its corner (1, 1, 1) also widens the box in x, from
    // (0, 2, 3) to (1, 2, 3).
    const auto model =
        must(import_file("a.stl", binary_stl("solid cube ", 2, {facing_x, {Vec3(1), Vec3(1), Vec3(1)}})));
    // The window reads the positions alone; the diagnostic makes the normals and numbers the corners in order.
    EXPECT_TRUE(primitive_of(model).normals.empty());
    EXPECT_FALSE(primitive_of(model).indices);
    const auto mesh = model.diagnostic_mesh();
    EXPECT_THAT(listed(mesh.normals),
                ElementsAre(Vec3(1, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 1), Vec3(0, 0, 1)));
    EXPECT_EQ(diagnose_mesh(mesh).value().topology.triangle_count, 2u);
    EXPECT_EQ(model.summary.faces, 2u);
    EXPECT_TRUE(model.summary.stl->binary);
    EXPECT_EQ(model.summary.stl->header, "solid cube");
    EXPECT_EQ(model.summary.stl->dimensions, Vec3(1, 2, 3));
    EXPECT_EQ(model.summary.hierarchy.at(0).name, "Root");
    EXPECT_TRUE(mesh.normals_generated);
}

TEST(Stl, JunkInTheHeaderOrTheCoordinatesIsNotReported) {
    // Empty, with a control character, not valid UTF-8, and with a control character that is valid
    // UTF-8 (U+0085).
    for (const std::string header : {"", "SOLID a\x01z", "\xFF\xFE", "a\xC2\x85z"}) {
        // One NaN coordinate is enough to leave the dimensions unset, but neither it nor the four
        // bytes after the last face stop the import.
        const auto model =
            must(import_file("a.stl", binary_stl(header, 1, {{Vec3(0), Vec3(NAN, 0, 0), Vec3(1)}}) + "tail"));
        EXPECT_EQ(model.summary.stl->header, std::nullopt);
        EXPECT_EQ(model.summary.stl->dimensions, std::nullopt);
    }
}

TEST(Stl, ReadsEverySolidOfALongTextInOrder) {
    constexpr int facets = 25'000;
    std::string text = "solid   part 1  \r\n";
    // After facet 7 a second solid begins, whose name is the word that also starts a facet. Its
    // line must not be read as a facet, and the summary keeps the name of the first solid.
    for (int i = 0; i < facets; ++i) text += facet(i) + (i == 7 ? "endsolid part 1\nsolid facet\n" : "");

    const auto model = must(import_file("a.stl", text + "endsolid\n\x1A"));
    EXPECT_EQ(model.summary.stl->solid_name, "part 1");
    EXPECT_FALSE(model.summary.stl->binary);
    ASSERT_EQ(model.summary.faces, facets);
    // Each facet adds three corners, so 3 * i + 1 is the second corner of facet i. Its x is i,
    // which shows a lost or misplaced block at once.
    for (int i = 0; i < facets; ++i) ASSERT_EQ(primitive_of(model).positions[3 * i + 1], Vec3(i, 2, 0));
    // Read in blocks: each of them counts.
    EXPECT_EQ(model.summary.stl->dimensions, Vec3(facets - 1, 2, 3));
    EXPECT_EQ(model.diagnostic_mesh().normals.end()[-1], Vec3(1, 0, 0));
}

TEST(Stl, TextIsKnownByItsFirstWordInAnyCaseAndBinaryByItsSize) {
    const auto corners = "outer loop\nvertex 0 0 0\nvertex 0 2 0\nvertex 0 0 3\nendloop\nendfacet\n";
    const std::pair<std::string, std::optional<std::string>> first_lines[] = {
        {"solid\n", std::nullopt}, {"SOLID Part\r\n", "Part"}, {"Solid\tpart 2 \n", "part 2"}};
    for (const auto& [first_line, name] : first_lines) {
        SCOPED_TRACE(first_line);
        // The normal may be wrong, absent or unreadable. The result is (1, 0, 0) each time because
        // it comes from the corners.
        for (const std::string facet_line :
             {"facet normal 0 0 1\n", "facet normal\n", "facet\n", "FACET NORMAL 1.#IND 0\n"}) {
            const auto model = must(import_file("a.stl", first_line + facet_line + corners + "endsolid\n"));
            EXPECT_FALSE(model.summary.stl->binary);
            EXPECT_EQ(model.summary.stl->solid_name, name);
            EXPECT_EQ(model.diagnostic_mesh().normals[0], Vec3(1, 0, 0)) << facet_line;
        }
    }

    // Exporters put the word in binary headers too, and some leave bytes after the last face.
    for (const std::string header : {"solid", "SOLID part", "solidworks"}) {
        // The size settles it: 80 + 4 + 50 bytes hold the one face claimed, and the two line ends
        // are surplus.
        const auto model = must(import_file("a.stl", binary_stl(header, 1, {facing_x}) + "\n\n"));
        EXPECT_TRUE(model.summary.stl->binary) << header;
        EXPECT_EQ(model.diagnostic_mesh().normals[0], Vec3(1, 0, 0));
    }
    // Here "solid" is just the start of a longer word, so the text is taken for binary and four of
    // its characters are read as a face count.
    EXPECT_THAT(refusal("a.stl", "solidify\n" + facet(0) + "endsolid\n"), StartsWith("binary STL face count"));
}

TEST(Stl, RefusesFilesThatEndEarly) {
    // The 100 bytes after the header and count have room for 100 / 50 = 2 faces.
    EXPECT_EQ(refusal("a.stl", binary_stl("", 5, {facing_x, facing_x})),
              "binary STL face count 5 exceeds file capacity (2)");
    EXPECT_EQ(refusal("a.stl", "0123456789"), "EOF while reading binary STL header");
    EXPECT_EQ(refusal("a.stl", "solid a\n" + facet(0)), "EOF while expecting facet or endsolid");
    EXPECT_EQ(refusal("a.stl", "solid a\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\n"),
              "EOF while expecting vertex");
}

}  // namespace
}  // namespace kestrune
