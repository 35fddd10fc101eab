/*
 * Feeds hand-made scenes through the static scene loader and checks the vertices, indices,
 * materials and inspection data that come out. Two builders supply a triangle and a scene with one
 * mesh on one root node, which the tests then alter. Most of them load through a helper that
 * installs the scene twice, once kept and once given away, and expects equal models from both. The
 * vertex type of the result shows which road the loader took, so reading the wrong type with
 * std::get throws and fails the test.
 */
#include "loaders/static_scene.hpp"

#include "loaders/materials.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;
using enum TextureSlot;

// Without indices, the three corners in their order make the triangle. The first texture
// coordinate grows along y and the second along x, so the mapping is mirrored, which shows in the
// sign of the tangent.
ImportedPrimitive triangle() {
    return {.positions = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, .uv_sets = {{{0, 0}, {0, 1}, {1, 0}}}};
}

ImportedScene scene_of(std::vector<ImportedPrimitive> primitives) {
    return {.meshes = {{"mesh", std::move(primitives)}}, .nodes = {{.name = "root", .meshes = {0}}}, .root_nodes = {0}};
}

/// A scene that is not needed after is emptied as the mesh is made of it, and must give the same model as one kept.
Result<RuntimeModel> load(const ImportedScene& scene, ImportFormat format = ImportFormat::Obj,
                          const LoadOptions& options = as_authored) {
    auto model = install_imported_scene(scene, {}, format, options);
    auto spent = scene;
    // The copy is given up here, and the checks below look at it afterwards to see that its data
    // was let go.
    const auto again = install_imported_scene(std::move(spent), {}, format, options);
    EXPECT_EQ(model.has_value(), again.has_value());
    if (!model || !again) return model;

    const auto bytes = [](const RuntimeModel& of) {
        return std::visit(
            [](const auto& vertices) {
                const auto* data = reinterpret_cast<const char*>(vertices.data());
                return std::string(data, data + vertices.size() * sizeof(vertices[0]));
            },
            of.vertices);
    };
    // Comparing raw bytes covers the whole vertex whatever its type, so a field that differs
    // between the two roads cannot slip by.
    EXPECT_EQ(bytes(*model), bytes(*again));
    EXPECT_EQ(model->indices, again->indices);
    EXPECT_EQ(model->edge_flags, again->edge_flags);
    EXPECT_EQ(model->placed_vertices(), again->placed_vertices());
    EXPECT_EQ(model->bounds, again->bounds);
    if (std::holds_alternative<Bulk<PlainVertex>>(model->vertices) ||
        std::holds_alternative<Bulk<StaticVertex>>(model->vertices)) {
        // NOLINTNEXTLINE(bugprone-use-after-move): the scene is emptied, not moved from
        for (const auto& primitive : spent.meshes.at(0).primitives) EXPECT_TRUE(primitive.positions.empty());
    }
    // NOLINTNEXTLINE(bugprone-use-after-move): the scene is emptied, not moved from
    for (const auto& texture : spent.textures) EXPECT_FALSE(texture.image) << texture.key;
    if (std::holds_alternative<Bulk<SimpleVertex>>(model->vertices)) {
        // The simple road reads the positions alone, and lets go of the rest before it welds.
        // NOLINTNEXTLINE(bugprone-use-after-move): the scene is emptied, not moved from
        for (const auto& primitive : spent.meshes.at(0).primitives) {
            EXPECT_TRUE(primitive.normals.empty() && !primitive.indices);
        }
    }
    return model;
}

SharedImage image_of(Bulk<std::uint8_t> pixels) {
    // Four bytes make a pixel, and the image is one row high. Braced initializers are evaluated
    // from left to right, so the size is read before the pixels are moved away.
    return std::make_shared<const Image>(Image{saturating_u32(pixels.size() / 4), 1, std::move(pixels)});
}

TEST(StaticScene, PlacesEachUseOfAMeshAndNamesItsDrawUnitInTheTree) {
    auto primitive = triangle();
    primitive.polygon_edge_flags = {0b011};
    auto scene = scene_of({primitive});
    scene.source_axis = y_up_to_z_up;
    // Child 0 is the root itself and 9 does not exist. Both have to be left out, the first because
    // following it would never end.
    scene.nodes[0].children = {1, 0, 9};
    scene.nodes.push_back(
        {.name = "mirror", .meshes = {0, 9}, .children = {0}, .local_matrix = scale_matrix({-1, 1, 1})});

    const auto model = must(load(scene, ImportFormat::Obj, {}));
    const auto& vertices = std::get<Bulk<PlainVertex>>(model.vertices);
    // The mirror turns the triangle over, so its corners 1 and 2 are swapped to keep it facing the
    // same way. Bits 1 and 2 of its edge flags swap with them, and 0b011 becomes 0b101.
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 3, 5, 4));
    EXPECT_THAT(model.edge_flags, ElementsAre(0b011, 0b101));
    // The two uses together span -4 to 4 in x and 0 to 2 in height. The largest extent, 8, is
    // scaled to 1, which leaves 0.25 for the height, centred on zero.
    EXPECT_EQ(model.bounds, (Aabb{{-0.5f, 0, -0.125f}, {0.5f, 0, 0.125f}}));
    EXPECT_EQ(vertices[4].position, Vec3(-0.5f, 0, -0.125f));
    // The normal (0, 0, 1) becomes (0, -1, 0) through the axis change, and the mirror does not
    // turn it inward.
    EXPECT_EQ(Vec3(vertices[4].normal), Vec3(0, -1, 0));

    const auto& root = model.inspection.hierarchy.at(0);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_THAT(root.meshes, ElementsAre(0));
    // These numbers name draw units, not meshes: both nodes use mesh 0, but the second use is unit
    // 1.
    EXPECT_THAT(root.children[0].meshes, ElementsAre(1));
}

TEST(StaticScene, ABadTriangleNeverReachesIntoAnotherPrimitive) {
    auto damaged = triangle();
    // The first triangle names corner 3 of a primitive that has corners 0 to 2, and the last index
    // is left over. Placed unchecked, 3 would be the first vertex of the next primitive.
    damaged.indices = {{0, 1, 3, 2, 1, 0, 1}};
    damaged.polygon_edge_flags = {1, 2};
    const auto model = must(load(scene_of({damaged, triangle()})));
    EXPECT_THAT(model.indices, ElementsAre(2, 1, 0, 3, 4, 5));
    // The flag 2 stays with the triangle it was given to, although the one before it is dropped. A
    // primitive without flags gets 7, with all three edges marked.
    EXPECT_THAT(model.edge_flags, ElementsAre(2, 7));

    damaged.indices = {{0, 1, 3}};
    EXPECT_EQ(load(scene_of({damaged})).error().message,
              "Imported scene does not contain a supported static triangle mesh");
}

TEST(StaticScene, MaterialsMadeBeforeTheTrianglesAreCheckedAreListedOnlyWhereDrawn) {
    auto damaged = triangle();
    damaged.indices = {{0, 1, 3}};
    auto scene = scene_of({damaged, triangle(), triangle()});
    for (std::size_t i = 0; i < 3; ++i) scene.meshes[0].primitives[i].material = std::array{0, 2, 1}[i];
    const MaterialUpload every_material = [](std::span<const MeshPart>) {
        // There is one more material than the three described below: the last is the default.
        SceneMaterials made{std::vector(4, default_material(ImportFormat::Glb))};
        for (std::size_t slot = 0; slot < 3; ++slot) {
            made.materials[slot].opacity = 0.5f;
            made.infos.emplace_back().material_slot = slot;
        }
        return made;
    };

    const auto model = must(install_imported_scene(scene, {}, ImportFormat::Glb, as_authored, every_material));
    // The list follows the order of drawing, so slot 2 comes before slot 1. Slot 0 belongs to the
    // primitive whose only triangle is dropped.
    EXPECT_THAT(model.inspection.materials, ElementsAre(Field(&MaterialTextureInfo::material_slot, 2),
                                                        Field(&MaterialTextureInfo::material_slot, 1)));
    // The undrawn slot goes back to an opacity of 1 but is not removed, so the numbers of the
    // slots after it still hold.
    EXPECT_EQ(model.materials[0].opacity, 1.0f);
    EXPECT_EQ(model.materials[1].opacity, 0.5f);
}

TEST(StaticScene, RefusesInstancesThatWouldNotFitTheGpu) {
    auto scene = scene_of({{.positions = Bulk<Vec3>(30'000, Vec3(0))}});
    // 30,000 corners used 100,000 times make 3,000,000,000 vertices, or 80108.6 MB at 28 bytes
    // each. The refusal has to come from the counts, before room for the vertices is taken.
    scene.nodes[0].meshes.assign(100'000, 0);
    EXPECT_EQ(load(scene).error().message,
              "Model vertex buffer (80108.6 MB, 3000000000 vertices) exceeds GPU limit (2048 MB)");
}

TEST(StaticScene, VerticesCarryOnlyWhatIsDrawn) {
    const auto plain = must(load(scene_of({triangle()})));
    EXPECT_THAT(std::get<Bulk<PlainVertex>>(plain.vertices), Contains(Field(&PlainVertex::uv, Vec2(0, 1))));

    auto colored = triangle();
    colored.colors = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
    colored.uses_vertex_colors = true;
    auto two_sets = triangle();
    two_sets.uv_sets.push_back({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
    // Either colors or a second set of texture coordinates is enough to widen the vertices of the
    // whole model, including those of the plain triangle beside it.
    for (const auto& primitive : {colored, two_sets}) {
        const auto model = must(load(scene_of({primitive, triangle()})));
        ASSERT_TRUE(std::holds_alternative<Bulk<StaticVertex>>(model.vertices));
        const auto& vertices = std::get<Bulk<StaticVertex>>(model.vertices);
        EXPECT_EQ(vertices[0].color, primitive.colors.empty() ? Vec4(default_vertex_color, 1) : Vec4(1, 0, 0, 1));
        EXPECT_EQ(vertices[0].second_uv, primitive.uv_sets.size() > 1 ? Vec2(0.5f) : Vec2(0));
        EXPECT_EQ(vertices[3].color, Vec4(default_vertex_color, 1))
            << "the other primitive's corners have the defaults";
    }
}

TEST(StaticScene, ChoosesItsRoadByContentAndFormat) {
    auto points = triangle();
    points.is_points = true;
    // One color for three points: the first takes it, and the others fall back to 0.8 gray.
    points.colors = {{1, 0, 0, 1}};
    const auto cloud = must(load(scene_of({points}), ImportFormat::Ply, {}));
    EXPECT_THAT(std::get<Bulk<PointVertex>>(cloud.vertices),
                ElementsAre(Field(&PointVertex::color, Vec3(1, 0, 0)), Field(&PointVertex::color, Vec3(0.8f)), _));
    // The default options would fit a mesh into the unit box, but this cloud keeps its own size
    // and place.
    EXPECT_EQ(cloud.bounds, (Aabb{Vec3(0), {4, 2, 0}}));

    // Points beside triangles are drawn too, fitted into the unit box with them.
    const auto mixed = must(load(scene_of({points, triangle()}), ImportFormat::Obj, {}));
    EXPECT_EQ(mixed.vertex_count(), 3u);
    ASSERT_EQ(mixed.points.size(), 3u);
    // A width of 4 sets the scale to 1/4 and the centre is (2, 1), so (4, 0) goes to (0.5, -0.25).
    EXPECT_EQ(mixed.points[1].position, Vec3(0.5f, -0.25f, 0));
    EXPECT_EQ(mixed.bounds, (Aabb{{-0.5f, -0.25f, 0}, {0.5f, 0.25f, 0}}));

    const auto stl = must(load(scene_of({triangle()}), ImportFormat::Stl, {}));
    EXPECT_EQ(std::get<Bulk<SimpleVertex>>(stl.vertices)[1].position, Vec3(0.5f, -0.25f, 0));
    EXPECT_EQ(stl.triangle_count(), 1u);
}

TEST(StaticScene, CornersThatAgreeInEverythingDrawnShareAVertex) {
    // A square as two triangles of their own corners, with a seam in the texture at one of them.
    const Vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vec2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0.5f, 1}, {0, 1}};
    ImportedPrimitive square{.positions = Bulk<Vec3>(std::begin(corners), std::end(corners)),
                             .uv_sets = {Bulk<Vec2>(std::begin(uvs), std::end(uvs))}};
    square.polygon_edge_flags = {0b101, 0b110};

    const auto model = must(load(scene_of({square})));
    const auto& vertices = std::get<Bulk<PlainVertex>>(model.vertices);
    EXPECT_EQ(vertices.size(), 5u);
    // Corners 0 and 3 agree in place and texture and share vertex 0. Corners 2 and 4 share a place
    // but have 1 and 0.5 as first texture coordinate, so they stay apart and five vertices remain.
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 0, 3, 4));
    EXPECT_EQ(vertices[3].uv, Vec2(0.5f, 1));
    EXPECT_THAT(model.edge_flags, ElementsAre(0b101, 0b110));
    // This counts the corners before any were merged.
    EXPECT_EQ(model.placed_vertices(), 6u);
    EXPECT_EQ(model.triangle_count(), 2u);

    square.colors = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}}};
    // Corner 0 is now red and corner 3 white, so the last pair that shared a vertex is split too.
    EXPECT_EQ(must(load(scene_of({square}))).vertex_count(), 6u);

    // A faceted mesh needs no normal: the shader takes each face's.
    const auto stl = must(load(scene_of({square}), ImportFormat::Stl));
    // Only the place counts on this road, so the texture seam and the colors split nothing and the
    // square comes down to four vertices.
    EXPECT_THAT(std::get<Bulk<SimpleVertex>>(stl.vertices),
                ElementsAre(Field(&SimpleVertex::normal, Vec3(0)), _, _, Field(&SimpleVertex::position, corners[5])));
    EXPECT_THAT(stl.indices, ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_EQ(stl.placed_vertices(), 6u);
    EXPECT_EQ(stl.triangle_count(), 2u);
}

TEST(StaticScene, AnFbxPrimitiveNamesAMaterialOfItsNode) {
    auto scene = scene_of({triangle(), triangle(), triangle()});
    scene.materials.resize(3);
    scene.nodes[0].materials = {2, 0};
    scene.meshes[0].primitives[1].material = 1;
    scene.meshes[0].primitives[2].material = 2;
    const auto uses = [](std::size_t material) { return Field(&SubMesh::material, material); };
    // The number on a primitive is a position in its node's list {2, 0}. The first primitive sets
    // none and gets entry 0, which is material 2; the second gets entry 1, which is material 0.
    // Position 2 is beyond the list, so the third gets the default, stored after the scene's three
    // as number 3.
    EXPECT_THAT(must(load(scene, ImportFormat::Fbx)).sub_meshes, ElementsAre(uses(2), uses(0), uses(3)));
}

TEST(SceneMaterials, AMapReplacesItsFactor) {
    const ImportedScene scene{.materials = {{.metallic_roughness_texture = 0,

                                             .metallic_factor = 0,
                                             .roughness_factor = 0.5f}},
                              .textures = {{"packed.png", image_of({0, 255, 200, 255})}}};
    for (const auto& [format, metallic, roughness] :
         {std::tuple(ImportFormat::Fbx, 200, 255), {ImportFormat::Obj, 200, 255}}) {
        const auto material = upload_scene_materials(scene, format).materials.front();
        // Blue holds the metallic value and green the roughness. Multiplied by the factors they
        // would come to 0 and about half, so 200 and 255 show that the factors are left out.
        EXPECT_EQ(first_texel(material, Metallic), metallic);
        EXPECT_EQ(first_texel(material, Roughness), roughness);
    }
}

TEST(SceneMaterials, ShareTexturesBlendOpacityMapsAndAreCounted) {
    auto scene = scene_of({triangle(), triangle()});
    scene.nodes[0].materials = {0, 1};
    scene.meshes[0].primitives[1].material = 1;
    scene.textures = {{"maps\\wood.png", image_of(Bulk<std::uint8_t>(130 * 4, 255))},
                      {"mask.png", image_of({0, 0, 0, 255, 90, 90, 90, 255})}};
    // The third material is used by no primitive and names texture 7, which the scene does not
    // have; the load must still succeed.
    scene.materials = {
        {.base_color_texture = 0, .normal_texture = 1, .alpha_mode = AlphaMode::Blend},
        {.base_color_texture = 0, .opacity_texture = 1, .normal_texture = 1, .alpha_mode = AlphaMode::Blend},
        {.emissive_texture = 7, .texture_connected = {.emissive = true}}};

    const auto model = must(load(scene, ImportFormat::Fbx));
    // Comparing the handles shows that both materials hold the same texture, not two equal ones.
    EXPECT_EQ(model.materials[0].textures[Normal], model.materials[1].textures[Normal]);
    EXPECT_THAT(unpack_tangent(std::get<Bulk<TangentVertex>>(model.vertices)[0].tangent), IsNear(Vec4(0, 1, 0, -1)))
        << "plain corners take only the room for tangents";
    const auto& blended = *model.materials[1].textures[BaseColor]->pixels.get();
    // The mask's gray became the alpha of the base color: 0 in the first pixel and 90 in the last.
    EXPECT_EQ(blended[3], 0);
    EXPECT_EQ(blended.back(), 90);
    // Both materials ask for blending, but the first has only opaque pixels and is drawn as
    // opaque.
    EXPECT_FALSE(model.sub_meshes[0].transparent);
    EXPECT_TRUE(model.sub_meshes[1].transparent);

    // The image combined from the wood and the mask does not count as a third texture.
    EXPECT_EQ(model.inspection.texture_count, 2u);
    EXPECT_EQ(model.inspection.embedded_texture_count, 1u);
    const auto& preview = *model.inspection.materials[0].previews[BaseColor];
    EXPECT_EQ(preview.label, "wood.png");
    EXPECT_EQ(texture_thumbnail(*preview.source).width, 43u);
    EXPECT_EQ(sample_texture(*preview.source, large_texture_preview_size).width, 130u);
}

}  // namespace
}  // namespace kestrune
