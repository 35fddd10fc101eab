/*
 * Checks the parts of the import that do not depend on one file format: choosing a format from the
 * path, reporting failures, turning the axes, welding polygon corners, smoothing normals and
 * building the node tree. The first tests go through paths and files, the others hand small arrays
 * directly to the function concerned. For the tree, graph makes a scene from lists of child
 * indices and outline flattens the result into a short string to compare.
 */
#include "imported.hpp"
#include "model-import/hierarchy.hpp"
#include "model-import/normals.hpp"
#include "support/two_sided_sheet.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

// The text after the last dot of the file name counts, in any case. A leading dot starts a name
// and not an extension, and a dot in a folder's name is ignored.
TEST(ImportModel, TheExtensionChoosesTheFormat) {
    using enum ImportFormat;
    const std::pair<std::string_view, ImportFormat> cases[] = {{"a/Model.GLB", Glb}, {"model.tar.Obj", Obj},
                                                               {"scene.usdz", Usd},  {"part.3MF", Format3mf},
                                                               {".obj", None},       {"a.obj/README", None}};
    for (const auto& [path, format] : cases) EXPECT_EQ(format_from_extension(path), format) << path;
}

TEST(ImportModel, ClassifiesItsFailures) {
    using enum ImportErrorKind;
    const TempDir folder;
    // Makes scene.obj a folder, which must be reported like a missing file despite its fitting
    // extension.
    folder.write("scene.obj/inside", "");
    const std::string supported = " (supported: obj, glb, gltf, fbx, ply, stl, 3mf, pmx)";
    // USDZ is a known format by its extension but cannot be imported here, so it fails like a file
    // without an extension, whose name is given as a bare dot.
    const std::tuple<std::string, ImportErrorKind, std::string> cases[] = {
        {folder / "gone.txt", NotFound, "Model file not found: " + folder / "gone.txt"},
        {folder / "scene.obj", NotFound, "Model file not found: " + folder / "scene.obj"},
        {folder / "gone.gltf", NotFound, "No such file or directory"},
        {folder.write("scene.USDZ", ""), UnsupportedFormat, "Unsupported import format: .usdz" + supported},
        {folder.write("README", ""), UnsupportedFormat, "Unsupported import format: ." + supported},
        {folder.write("empty.stl", ""), ParseFailed, "empty file?"}};
    for (const auto& [path, kind, message] : cases) {
        const auto model = import_model(path);
        ASSERT_FALSE(model) << path;
        EXPECT_EQ(model.error().kind, kind) << path;
        EXPECT_EQ(model.error().message, message);
    }
}

// OBJ and GLB have y up: (x, y, z) becomes (x, -z, y). PMX is mirrored in x as well, and PLY is
// left as it is. The scene can be empty because the path alone selects the turn.
TEST(ImportModel, TurnsEachFormatIntoTheZUpWorld) {
    const std::pair<std::string, Vec3> cases[] = {
        {"a.obj", {1, -3, 2}}, {"a.glb", {1, -3, 2}}, {"a.pmx", {-1, -3, 2}}, {"a.ply", {1, 2, 3}}};
    for (const auto& [path, turned] : cases) {
        auto model = make_imported_model(path, {}, {});
        apply_source_axis(model);
        EXPECT_EQ(transform_point(model.scene.source_axis, {1, 2, 3}), turned) << path;
    }
}

// In millionths, the first positions round to 0, 0 and 1, and NaN lands on 0 too. Of the polygons,
// {4, 2} has too few corners and {0, 1, 9} an index out of range, so both are dropped; corners
// that merely weld together are kept.
TEST(PolygonMesh, WeldsCornersThatRoundToTheSameMillionths) {
    const Vec3 positions[] = {{0, 0, 0}, {4e-7f, 0, 0}, {6e-7f, 0, 0}, {NAN, 0, 0}, {1e30f, 0, 0}};
    PolygonSoup soup;
    for (const auto& polygon : std::vector<std::vector<std::uint32_t>>{{4, 2}, {1, 0, 2}, {0, 1, 9}, {2, 3, 4, 4}})
        soup.add(polygon, positions);

    const auto mesh = build_polygon_mesh("mesh", soup, 5, {}, 0);
    // A welded vertex keeps the position of the corner met first among the kept polygons, which is
    // position 1 and not 0. Five vertices become three, hence the merged count of 2.
    EXPECT_THAT(mesh.positions, ElementsAre(positions[1], positions[2], positions[4]));
    EXPECT_THAT(mesh.polygons, ElementsAre(ElementsAre(0, 0, 1), ElementsAre(1, 0, 2, 2)));
    EXPECT_EQ(mesh.merged_vertex_count, 2u);
}

// Without indices, each three positions form a triangle. The first faces +z and the second +y;
// they share the origin, where -0.0 must equal 0.0, and so average to (0, 1, 1) normalized. The
// seventh position completes no triangle and gets a zero normal.
TEST(Normals, AreSmoothAcrossVerticesAtOnePosition) {
    const Vec3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -0.0f, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}};
    const auto normals = smooth_normals_by_position(positions, {});
    EXPECT_THAT(normals[0], IsNear(glm::normalize(Vec3(0, 1, 1))));
    EXPECT_EQ(normals[3], normals[0]);
    EXPECT_EQ(normals[2], Vec3(0, 0, 1));
    EXPECT_EQ(normals[6], Vec3(0));
}

// Front and back lie at the same positions with opposite normals, so plain averaging by position
// would cancel them out.
TEST(Normals, ASheetDrawnFromBothSidesIsSmoothOnEach) {
    const TwoSidedSheet sheet;
    // As a soup of triangles each corner is a vertex of its own; indexed, each point is one vertex of both sides.
    std::vector<Vec3> soup;
    std::vector<float> ways;
    std::vector<std::uint32_t> shared;
    for (std::size_t quad = 0; quad < sheet.quads.size(); ++quad) {
        for (const auto corner : {0, 1, 2, 0, 2, 3}) {
            soup.push_back(sheet.points[sheet.quads[quad][corner]]);
            // The first half of the quads faces one way and the second half the other.
            ways.push_back(quad < sheet.quads.size() / 2 ? 1.0f : -1.0f);
            shared.push_back(sheet.quads[quad][corner]);
        }
    }
    const auto by_corner = smooth_normals_by_position(soup, {});
    for (std::size_t i = 0; i < soup.size(); ++i) EXPECT_TRUE(sheet.faces(by_corner[i], soup[i], ways[i])) << i;
    // A vertex of both sides takes that of the faces given first.
    for (const auto& normals :
         {smooth_normals_by_position(sheet.points, shared), smooth_normals_by_index(sheet.points, shared, 0.0f)}) {
        for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_TRUE(sheet.faces(normals[i], sheet.points[i], 1)) << i;
    }
}

/// Node i is named i and draws mesh i.
ImportedScene graph(const std::vector<std::vector<std::size_t>>& children, std::vector<std::size_t> roots) {
    ImportedScene scene{.root_nodes = std::move(roots)};
    for (std::size_t i = 0; i < children.size(); ++i)
        scene.nodes.push_back({.name = std::to_string(i), .meshes = {i}, .children = children[i]});
    return scene;
}

// Names are joined without a separator, so the results are readable just for single-digit nodes.
std::string outline(const std::vector<HierarchyNode>& tree) {
    std::string text;
    for (const auto& node : tree) text += node.name + (node.children.empty() ? "" : "(" + outline(node.children) + ")");
    return text;
}

// Links to an ancestor, to the node itself or to a missing node are cut, as is the missing root 7.
// A node with two parents appears under both. Without roots each node becomes one, even if it is
// also shown as a child.
TEST(Hierarchy, CutsCyclesAndRepeatsSharedNodes) {
    EXPECT_EQ(outline(must(build_hierarchy(graph({{0, 1, 9}, {0}}, {0, 7})))), "0(1)");
    EXPECT_EQ(outline(must(build_hierarchy(graph({{1, 2}, {3}, {3}, {}}, {0})))), "0(1(3)2(3))");
    EXPECT_EQ(outline(must(build_hierarchy(graph({{1, 2}, {}, {}}, {})))), "0(12)12");
}

// A chain longer than the depth limit is cut, but its meshes must not be lost: the last node kept
// has its own mesh and those of all the nodes below it. The final link, to node 20,000, leads
// nowhere.
TEST(Hierarchy, HandsTheMeshesOfADeepChainToTheLastNodeKept) {
    std::vector<std::vector<std::size_t>> chain;
    for (std::size_t i = 0; i < 20'000; ++i) chain.push_back({i + 1});
    const auto tree = must(build_hierarchy(graph(chain, {0})));

    const auto* last = &tree.at(0);
    while (!last->children.empty()) last = &last->children[0];
    EXPECT_EQ(last->name, std::to_string(max_hierarchy_depth - 1));
    EXPECT_EQ(last->meshes.size(), chain.size() - max_hierarchy_depth + 1);
}

}  // namespace
}  // namespace kestrune
