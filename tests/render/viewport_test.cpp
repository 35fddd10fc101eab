/*
 * Renders small scenes through the Stage fixture and checks single pixels, whole pictures or draw
 * counts, from skinning, shadows and skies to thumbnails and the leaving out of triangles. Most
 * tests install a model, change the frame or camera and draw again, so the order of the steps
 * within a test matters: later checks build on the state left by earlier ones. The last two tests
 * work on index lists alone and need neither window nor renderer.
 */
#include "loaders/load_model.hpp"
#include "render/derived_indices.hpp"
#include "render/gpu/object.hpp"
#include "render/gpu/readback.hpp"
#include "render/passes/surfaces.hpp"
#include "render/passes/tone_mapping.hpp"
#include "stage.hpp"
#include "support/files.hpp"

namespace kestrune::test {
namespace {

using Picture = Stage;

constexpr Vec3 origin(0.0f);
constexpr Color highlight{249, 207, 0, 255};

/// Two squares. The left one follows the last joint of a full palette, and the right one has no weights.
std::shared_ptr<RuntimeModel> skinned_squares() {
    auto model =
        ModelBuilder().square({-1, 0, 0}, 0.5f, unlit({1, 0, 0})).square({1, 0, 0}, 0.5f, unlit({0, 1, 0})).build();
    Bulk<SkinnedVertex> vertices;
    for (const auto& v : std::get<Bulk<StaticVertex>>(model->vertices)) {
        // All four joint indices name the last joint. The first weight is the comparison's result,
        // 1 for the left square's vertices and 0 for the right one's, which leaves the right
        // square without weights.
        vertices.push_back({v.position, v.normal, v.color, v.uv, v.tangent, v.second_uv, UVec4(max_skin_joints - 1),
                            Vec4(v.position.x < 0, 0, 0, 0)});
    }
    // The new vertices keep the old order, so the model's indices and edge flags still fit.
    model->vertices = std::move(vertices);
    for (auto& unit : model->sub_meshes) unit.skin = SkinRef{};

    RuntimeSkin skin{std::vector<std::size_t>(max_skin_joints, 0), std::vector(max_skin_joints, identity_matrix)};
    // Every other palette entry stays on node 0, the root. Only the last follows node 1, so moving
    // that node moves the left square and would show if the end of the palette were cut off.
    skin.joints.back() = 1;
    model->scene_graphs.push_back(
        build_runtime_scene_graph({{.is_joint = true}, {.parent = 0, .is_joint = true}}, {skin}, {}));
    return model;
}

TEST_F(Picture, SkinnedVerticesFollowThePoseUnlessTheyHaveNoWeights) {
    const auto model = skinned_squares();
    renderer.install_model(model);
    EXPECT_THAT(color_at({-1, 0, 0}), is_near(red));

    auto& graph = model->scene_graphs[0];
    graph.nodes[1].pose.translation = {0, 0, 1.5f};
    compute_node_transforms(graph);
    // The model is shared with the renderer and changed in place, without a new install. The
    // transforms are computed from the new pose first, then the revision is raised to mark the
    // change before the next draw.
    ++graph.pose_revision;
    EXPECT_THAT(color_at({-1, 0, 0}), is_near(black));
    EXPECT_THAT(color_at({-1, 0, 1.5f}), is_near(red));
    EXPECT_THAT(color_at({1, 0, 0}), is_near(green));

    // Halfway up between the root joint at the origin and the child now at z = 1.5, where neither
    // square reaches. It is black until the skeleton is shown, so the highlight there can only be
    // the bone.
    EXPECT_THAT(color_at({0, 0, 0.7f}), is_near(black));
    frame.show_skeleton = true;
    EXPECT_THAT(color_at({0, 0, 0.7f}), is_near(highlight, 60));
}

TEST_F(Picture, TheModelIsDrawnAgainOnlyWhenItWouldLookDifferent) {
    renderer.install_model(skinned_squares());
    const Image first = draw();
    EXPECT_TRUE(draw().pixels == first.pixels);
    frame.sky.progress = 0.5f;
    draw();
    // Three frames so far, but one drawing of the model: neither a repeated frame nor a change in
    // the sky's progress counts as a new one.
    EXPECT_EQ(renderer.scene_draw_count(), 1);

    camera.orbit.yaw += 0.1f;
    draw();
    EXPECT_EQ(renderer.scene_draw_count(), 2);

    renderer.release_model();
    EXPECT_THAT(color_at({1, 0, 0}), is_near(black));
}

TEST_F(Picture, WhileOnlyTheCameraMovesTheSceneIsDrawnCoarserAndInFullOnceItStops) {
    const auto model = ModelBuilder().sphere(origin, 1.5f, unlit({1, 0, 0})).build();
    renderer.install_model(model);
    renderer.wait_for_environments();
    draw();
    camera.orbit.yaw += 0.3f;
    const Image moving = draw();
    EXPECT_THAT(pixel(moving, side / 2, side / 2), is_near(red));
    EXPECT_TRUE(renderer.has_work_in_flight()) << "the frame after the move is drawn in full";

    const Image stopped = draw();
    EXPECT_FALSE(renderer.has_work_in_flight());
    // The three are the first frame, the coarse one during the move and the full one after it.
    EXPECT_EQ(renderer.scene_draw_count(), 3);
    EXPECT_FALSE(moving.pixels == stopped.pixels);

    // A renderer that never saw the camera move gives the reference for full quality. It reuses
    // the frame, whose camera the last draw() has set, and draws into the same window, so the
    // stopped picture must already have been read.
    Renderer unmoved;
    unmoved.install_model(model);
    unmoved.wait_for_environments();
    unmoved.render_frame(frame);
    EXPECT_TRUE(gpu::read_pixels(gpu::Framebuffer::window(frame.surface_size)).pixels == stopped.pixels);
}

TEST_F(Picture, TheShadowFallsAwayFromTheLight) {
    paint_sky(Vec3(1));
    frame.view.cast_shadows = true;
    frame.lighting.ambient_enabled = false;
    camera.orbit.pitch = radians(80);
    show(ModelBuilder().sphere({0, 0, 0.3f}, 0.3f, {}));
    // The sphere rests on z = 0 with radius 0.3, and these points lie 0.6 from its foot, about
    // {0.27, 0.54, 0}, clear of the sphere when seen from nearly overhead.
    const Vec3 along_light = glm::normalize(Vec3(5, 10, 0)) * 0.6f;

    EXPECT_LT(color_at(along_light).g, 200);
    EXPECT_GT(color_at(-along_light).g, 250);
    frame.lighting.sun_azimuth = pi / 2;
    // A quarter turn of the sun turns the shadow by as much: {x, y} becomes {-y, x}. The old place
    // must be bright again, which shows that the shadow was redrawn and not added to.
    EXPECT_LT(color_at({-along_light.y, along_light.x, 0}).g, 200);
    EXPECT_GT(color_at(along_light).g, 250);

    // Hiding the only unit must take its shadow away too.
    frame.switches.mesh_visibility = {false};
    EXPECT_GT(color_at({-along_light.y, along_light.x, 0}).g, 250);
}

TEST_F(Picture, ADenseModelLooksAndShadowsLikeAPlainOne) {
    paint_sky(Vec3(1));
    frame.view.cast_shadows = true;
    camera.orbit.pitch = radians(40);
    const auto sphere_of = [&](std::uint32_t steps) {
        show(ModelBuilder().sphere({0, 0, 0}, 0.8f, unlit({1, 0, 0}), steps));
        return draw();
    };
    const Image plain = sphere_of(64);
    // 330 steps make 217,800 triangles on 109,561 vertices, more than 16-bit indices could number,
    // against 8,192 triangles for the plain sphere.
    const Image dense = sphere_of(330);

    std::size_t differing = 0;
    // Counts channel values, not pixels: of the 128 x 128 x 4 values, fewer than 100 may be more
    // than 10 apart, which leaves room for small differences along the outline.
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) differing += std::abs(plain.pixels[i] - dense.pixels[i]) > 10;
    EXPECT_LT(differing, 100);
    EXPECT_THAT(color_at(origin), is_near(red));
}

TEST_F(Picture, TheWireframeShowsAQuadWithoutItsDiagonal) {
    // The edges run through the middle of pixels.
    constexpr float edge = 1.0f + 2.0f / side;
    show(ModelBuilder().square(origin, 2 * edge, unlit({0, 0.5f, 0})));
    const Vec3 edges[] = {{edge, 0, 0}, {-edge, 0, 0}, {0, 0, edge}, {0, 0, -edge}};
    // The diagonal runs from the lower left to the upper right corner, so its points have x = z.
    const Vec3 on_diagonal(edge / 2, 0, edge / 2);

    frame.view.shading_mode = ShadingMode::Wireframe;
    for (const Vec3 point : edges) EXPECT_GT(color_at(point).r, 100);
    EXPECT_THAT(color_at(on_diagonal), is_near(black));

    // Linear 0.5 is about 0.735 in sRGB, or 188 of 255. The sky thus matches the square, and a
    // darker pixel on its border can come only from the line.
    paint_sky({0, 0.735f, 0});
    // Assigning the whole view also puts the shading mode back to its default, so the grid and
    // shadows that the fixture turned off must be turned off again here.
    frame.view = {.wireframe_overlay = true, .ground_grid = false, .cast_shadows = false};
    for (const Vec3 point : edges) EXPECT_LT(color_at(point).g, 160);
    EXPECT_THAT(color_at(on_diagonal), is_near({0, 188, 0, 255}));
}

TEST_F(Picture, TheOutlineSurroundsOnlyTheSelection) {
    show(ModelBuilder().square({-1, 0, 0}, 1, unlit({1, 0, 0})).square({1, 0, 0}, 1, unlit({0, 1, 0})));
    // Unit 1 is the right square; 99 names no unit and must do no harm.
    frame.selection = {1, 99};

    // The right square begins at x = 0.5, pixel 80, so 0.48 falls on pixel 79, just outside it.
    // The mirrored point lies just outside the left square, which is not selected.
    EXPECT_THAT(color_at({0.48f, 0, 0}), is_near(highlight));
    EXPECT_THAT(color_at({1, 0, 0}), is_near(green));
    EXPECT_THAT(color_at({-0.48f, 0, 0}), is_near(black));
}

TEST_F(Picture, SkiesShowTheirColoursWhereTheirStylePutsThem) {
    struct Case {
        SkyStyle style;
        glm::uvec2 at;
        Color expected;
    };
    constexpr std::uint32_t middle = side / 2, last = side - 1;
    const Case cases[] = {
        {SkyStyle::VerticalGradient, {middle, 0}, red},
        {SkyStyle::VerticalGradient, {middle, last}, blue},
        {SkyStyle::RadialGradient, {middle, middle}, red},
        {SkyStyle::RadialGradient, {0, 0}, blue},
        {SkyStyle::Grid, {24, 5}, green},
        {SkyStyle::Grid, {25, 5}, red},
        {SkyStyle::DiagonalGradient, {0, 0}, red},
        {SkyStyle::DiagonalGradient, {middle, middle}, green},
        {SkyStyle::DiagonalGradient, {last, last}, blue},
    };
    for (const auto& [style, at, expected] : cases) {
        frame.sky.target = {
            .top = {1, 0, 0}, .bottom = {0, 0, 1}, .mid = {0, 1, 0}, .style = style, .grid_spacing = 24};
        EXPECT_THAT(pixel(draw(), at.x, at.y), is_near(expected)) << static_cast<int>(style);
    }

    // The target is still the last case, whose corner is red. A quarter of the way from black
    // gives 0.25 * 255, rounded to 64.
    frame.sky.progress = 0.25f;
    EXPECT_THAT(pixel(draw(), 0, 0), is_near({64, 0, 0, 255}));
}

TEST_F(Picture, TheGridLiesBelowTheModel) {
    frame.view.ground_grid = true;
    camera.orthographic = false;
    camera.orbit.pitch = radians(50);
    show(ModelBuilder().sphere({0, 0, 1}, 2.0f, {}));
    // The sphere reaches down to z = -1, where the grid is expected. Hiding it uncovers the grid,
    // which must stay at the height of the model's bounds.
    frame.switches.mesh_visibility = {false};

    EXPECT_GT(color_at({0.5f, 0, -1}).g, 15);
    EXPECT_THAT(color_at({0.5f, 0.5f, -1}), is_near(black));
}

TEST_F(Picture, TheCameraLooksThroughTheViewportRectangle) {
    show(ModelBuilder().square(origin, 1.0f, unlit({1, 0, 0})));
    frame.viewport_rect = {64, 0, 64, 64};
    const Image image = draw();

    // The rectangle is the upper right quarter, centred on pixel 96, 32. Four units now take 64
    // pixels, so the square reaches 8 pixels from the centre: 7 is inside and 9 outside.
    // color_at() would not do, as it maps points to the whole window.
    EXPECT_THAT(pixel(image, 96 + 7, 32 - 7), is_near(red));
    EXPECT_THAT(pixel(image, 96 + 9, 32), is_near(black));
    EXPECT_THAT(pixel(image, 64, 64), is_near(black));
}

TEST_F(Picture, PointsAndSimpleVerticesNeedNoIndices) {
    const Aabb bounds{Vec3(-1), Vec3(1)};
    renderer.install_model(std::make_shared<RuntimeModel>(
        RuntimeModel{.vertices = Bulk<PointVertex>{{{1, 0, 1}, {0.2f, 0.4f, 0.8f}}}, .bounds = bounds}));
    // The values are 0.2, 0.4 and 0.8 times 255: a point's colour is shown as it is, with no
    // conversion from linear.
    EXPECT_THAT(color_at({1, 0, 1}), is_near({51, 102, 204, 255}));

    Bulk<SimpleVertex> triangle;
    for (const Vec3 corner : {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(0, 0, 1)})
        triangle.push_back({corner, Vec3(0), Vec3(1)});
    renderer.install_model(std::make_shared<RuntimeModel>(RuntimeModel{
        .vertices = triangle, .sub_meshes = {{.count = 3}}, .materials = {RuntimeMaterial{}}, .bounds = bounds}));
    // Lit by its face, for want of a normal.
    EXPECT_GT(color_at(origin).g, 200);
}

TEST_F(Picture, ThumbnailsAreTexturedOnATransparentGroundWhateverTheViewShows) {
    // One model is large and off centre, the other tiny at the origin. Both must cover the middle
    // of their picture, so each has to be framed by its own bounds and not by the view's camera.
    const auto loaded = ModelBuilder().sphere({5, 5, 5}, 3.0f, unlit({1, 0, 0})).build();
    renderer.install_model(loaded);
    renderer.wait_for_environments();
    frame.view.shading_mode = ShadingMode::Wireframe;

    renderer.render_thumbnail({"loaded", 1, 2, 48}, loaded);
    EXPECT_TRUE(renderer.is_ready_for_thumbnail());
    renderer.render_thumbnail({"other", 3, 4, 48}, ModelBuilder().sphere(origin, 0.01f, unlit({0, 0, 1})).build());
    EXPECT_FALSE(renderer.is_ready_for_thumbnail());
    // The first must still show the model that it was asked for.
    renderer.release_model();
    // Thumbnails advance as frames are drawn, and two frames must be enough for these two
    // requests.
    draw();
    draw();

    const auto thumbnails = renderer.take_finished_thumbnails();
    ASSERT_EQ(thumbnails.size(), 2);
    EXPECT_TRUE(renderer.is_ready_for_thumbnail());
    for (const auto& [request, image] : thumbnails) {
        const Color expected = request.path == "loaded" ? red : blue;
        EXPECT_THAT(pixel(image, 24, 24), is_near(expected));
        EXPECT_EQ(pixel(image, 2, 2).a, 0);
    }
}

TEST_F(Picture, AThumbnailHoldsTheWholeModelWhereACardShowsIt) {
    renderer.wait_for_environments();
    constexpr std::uint32_t size = 80;
    // A card shows the middle of the picture's height, a little less while the pointer is over it.
    const auto& view = current_thumbnail_view;
    // If the product of scale and zoom were 1.25, the card would show 64 of the 80 rows, from 8 to
    // 72.
    const float shown = static_cast<float>(size) / (view.picture_scale * view.hover_zoom);
    const float top = (static_cast<float>(size) - shown) / 2, bottom = top + shown;

    // Squares at the ends of a tall, a wide and a deep model, which reach every corner of its box.
    for (const Vec3 end : {Vec3(0, 0, 3), Vec3(3, 0, 0), Vec3(0, 3, 0)}) {
        const auto material = unlit({1, 0, 0});
        renderer.render_thumbnail({.size = size},
                                  ModelBuilder().square(end, 1, material).square(-end, 1, material).build());
        std::vector<RenderedThumbnail> done;
        while (done.empty()) {
            draw();
            done = renderer.take_finished_thumbnails();
        }
        const auto& image = done[0].image;
        // Of the pixels' centres.
        Vec2 lit_min(size), lit_max(0);
        for (std::uint32_t y = 0; y < size; ++y) {
            for (std::uint32_t x = 0; x < size; ++x) {
                if (pixel(image, x, y).a == 0) continue;
                lit_min = glm::min(lit_min, Vec2(x, y) + 0.5f);
                lit_max = glm::max(lit_max, Vec2(x, y) + 0.5f);
            }
        }
        const auto shape = ::testing::PrintToString(end);
        EXPECT_GE(lit_min.y, top) << shape;
        EXPECT_LE(lit_max.y, bottom) << shape;
        EXPECT_GT(lit_min.x, 1) << shape;
        EXPECT_LT(lit_max.x, size - 1) << shape;
        // Not lost in the middle either: it stands on the lower edge, or reaches a side.
        const float near_edge = 0.1f * size;
        EXPECT_TRUE(lit_max.y > bottom - near_edge || lit_min.x < near_edge || lit_max.x > size - near_edge) << shape;
    }
}

TEST_F(Picture, ADenseModelsThumbnailTakesSeveralFramesAndLacksNothing) {
    renderer.wait_for_environments();
    const auto photograph = [&](std::uint32_t steps) {
        auto glass = unlit({0, 0, 1});
        glass.opacity = 0.5f;
        glass.alpha_mode = AlphaMode::Blend;
        renderer.render_thumbnail(
            {.size = 48},
            ModelBuilder().sphere(origin, 1.0f, glass, steps).sphere(origin, 0.5f, unlit({1, 0, 0}), steps).build());
        // Counts the frames up to and including the one that finishes the thumbnail.
        for (int frames = 1;; ++frames) {
            draw();
            if (auto done = renderer.take_finished_thumbnails(); !done.empty()) return std::pair(done[0].image, frames);
        }
    };
    const auto [plain, plain_frames] = photograph(64);
    const auto [dense, dense_frames] = photograph(256);
    EXPECT_GE(dense_frames, plain_frames + 3);
    // The rows run down the middle column, through glass alone and through glass over the red
    // sphere, so a part missing from either would show. The glass is added first, ahead of what is
    // seen through it.
    for (const std::uint32_t y : {20, 26, 30, 34, 39})
        EXPECT_THAT(pixel(dense, 24, y), is_near(pixel(plain, 24, y))) << y;
}

TEST_F(Picture, RealModelsShowAndLeaveNothingBehind) {
    SKIP_WITHOUT_SAMPLES();
    frame.view = {.wireframe_overlay = true};
    frame.selection = {0};
    frame.show_skeleton = true;
    const auto show_each = [&] {
        for (const auto* name : {"gltf/AlphaBlendModeTest.glb", "gltf/Fox.glb", "stl/Spider_binary.stl"}) {
            const auto model = std::make_shared<RuntimeModel>(must(load_runtime_model(sample_path(name))));
            EXPECT_GT(renderer.install_model(model), 0);
            EXPECT_GT(color_at(origin).r, 20) << name;
        }
        renderer.release_model();
        return gpu::live_object_count();
    };
    // The first round may create objects that are kept for later use, so its count is the
    // baseline. A second round over the same models must add nothing to it.
    const auto after_first_round = show_each();
    EXPECT_EQ(show_each(), after_first_round);
}

TEST_F(Picture, TheTrianglesThatCoverNoSampleChangeNoPixelWhenLeftOut) {
    // Of the size of a window, so that many triangles of the sphere fall between the samples.
    constexpr gpu::Size size{320, 240};

    ShaderCache shaders;
    Environments environments;
    frame.surface_size = size;
    camera.orthographic = false;
    for (const bool both_sides : {false, true}) {
        auto material = unlit({1, 0, 0});
        material.double_sided = both_sides;
        const std::shared_ptr<const RuntimeModel> model = ModelBuilder().sphere(origin, 1.0f, material, 330).build();
        GpuModel on_device = begin_upload(model);
        continue_upload(on_device);

        for (const float field_of_view : {20.0f, 50.0f, 100.0f}) {
            // Where the sphere fills most of the picture, a third of it, and a few pixels.
            for (const float spread : {2.0f, 4.0f, 10.0f}) {
                // At this distance half the picture's height is spread units at the sphere's
                // centre. For 20 degrees and a spread of 2 that is 2 / tan(10 degrees), about
                // 11.3.
                const float distance = spread / std::tan(radians(field_of_view) / 2);
                camera.field_of_view = radians(field_of_view);
                camera.orbit = {0.3f, 0.4f, distance};
                SCOPED_TRACE(testing::Message() << field_of_view << " degrees at " << distance);
                frame.camera = {camera.view_matrix(), camera.projection_matrix(Vec2(size).x / Vec2(size).y)};
                const Scene scene{shaders, frame, camera_uniform(frame), environments, studio_preset};
                auto target = create_scene_target(size);
                // Taken from the target that is drawn to, so that triangles are judged by the very
                // samples that the GPU uses. Triangles facing away may be dropped only when the
                // material is single-sided, hence !both_sides.
                const auto samples = gpu::sample_positions(target);
                auto covering = sample_covering_triangles(
                    *model, {scene.camera.view_projection, scene.camera.eye, Vec2(size), samples, !both_sides});
                ASSERT_TRUE(covering);
                // Read before the next line moves the list away.
                const auto kept = covering->indices.size();
                const auto trimmed = upload_primitives("Covering", gpu::Primitive::Triangles, std::move(*covering));

                const auto picture_of = [&](const GpuPrimitives* triangles) {
                    {
                        gpu::Pass pass("Scene", target, transparent_black);
                        draw_surfaces(pass, scene, on_device, {}, nullptr, triangles);
                    }
                    gpu::Framebuffer picture({.label = "Picture", .size = size});
                    gpu::Pass pass("Resolve", picture);
                    draw_tone_mapped(pass, scene, on_device, target);
                    return gpu::read_pixels(picture);
                };
                const auto whole = picture_of(nullptr);
                const auto left_out = picture_of(&trimmed);
                // At least a fifth of the 653,400 indices must go, or the equal pictures below
                // would prove little.
                EXPECT_LT(kept, model->indices.size() * 4 / 5);
                EXPECT_TRUE(whole.pixels == left_out.pixels);
                std::size_t red_pixels = 0;
                for (std::size_t i = 0; i < whole.pixels.size(); i += 4) red_pixels += whole.pixels[i] > 100;
                EXPECT_GT(red_pixels, 100u) << "the sphere is in sight";
            }
        }
    }
}

TEST(DerivedIndices, ACoarseCopyKeepsTheTrianglesThatSpanCells) {
    const auto model = ModelBuilder().square(Vec3(0.5f), 0.5f, {}).square(Vec3(2.0f), 2.5f, {}).build();
    const auto coarse = lattice_triangles(*model, {Vec3(0.0f), 1.0f});

    // With cells of one unit, the first square, from 0.25 to 0.75, lies within a single cell and
    // is dropped. The second, from 0.75 to 3.25, spans several and keeps its indices 4 to 7 into
    // the unchanged vertices.
    EXPECT_THAT(coarse.indices, testing::ElementsAre(4, 5, 6, 4, 6, 7));
    EXPECT_EQ(coarse.ranges[0].count, 0);
    EXPECT_EQ(coarse.ranges[1].count, 6);
}

TEST(DerivedIndices, AModelThatJointsMoveIsDrawnWhole) {
    // Two triangles between the samples of an 8 x 8 target, which a model at rest would leave out.
    RuntimeModel model{.vertices = Bulk<SimpleVertex>(6, {Vec3(0.1f, 0.1f, 1.0f), Vec3(0.0f), Vec3(1.0f)}),
                       .indices = {0, 1, 2, 3, 4, 5},
                       .sub_meshes = {{.count = 6}},
                       .materials = {{}},
                       .bounds = Aabb{Vec3(-2.0f), Vec3(2.0f)}};
    const std::array centre{Vec2(0.5f)};
    // The matrix takes z as w, so {0.1, 0.1, 1} lands at 0.1 in both axes, or 4.4 of 8 pixels,
    // beside the sample at 4.5.
    const SampleGrid grid{.view_projection = Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 0, 1), Vec4(0)),
                          .size = Vec2(8.0f),
                          .samples = centre};
    const auto covering = sample_covering_triangles(model, grid);
    // An empty list is an answer, that nothing needs drawing, and differs from no list at all,
    // which a skinned unit gets because its stored positions do not tell where it is drawn.
    ASSERT_TRUE(covering);
    EXPECT_TRUE(covering->indices.empty());
    model.sub_meshes[0].skin = SkinRef{};
    EXPECT_FALSE(sample_covering_triangles(model, grid));
}

}  // namespace
}  // namespace kestrune::test
