/*
 * Renders small scenes and compares single pixels or whole pictures with values worked out by
 * hand. A test describes light, view and materials on the shared stage, installs a model with
 * `show` or `install_model`, and reads it back with `color_at` or `draw`. Settings in `frame` and
 * `camera` stay in force within a test, so later assertions build on earlier ones. The camera
 * starts on the side of negative y, with x to the right and z up. Where two ways of giving the
 * same surface must agree, whole pictures are compared for equality.
 */
#include "base/parallel.hpp"
#include "render/gpu/device.hpp"
#include "render/passes/draw_units.hpp"
#include "render/textures.hpp"
#include "stage.hpp"

namespace kestrune::test {
namespace {

using Shading = Stage;

constexpr Vec3 origin(0.0f);

// One texel for each map, so the values hold over the whole surface: 0 is none and 255 is full.
// The other properties keep their defaults.
RuntimeMaterial white(std::uint8_t metallic, std::uint8_t roughness) {
    RuntimeMaterial material;
    material.textures[TextureSlot::Metallic] = texture_of(TextureKind::SingleChannel, 1, 1, {metallic});
    material.textures[TextureSlot::Roughness] = texture_of(TextureKind::SingleChannel, 1, 1, {roughness});
    return material;
}

TEST_F(Shading, WhiteSurfacesNeitherLoseNorGainEnergy) {
    // Tone mapping takes 0.04 off, and 0.46 is 181 in sRGB.
    const auto expect_vanishes = [&] {
        // A sphere that returns all the light of an even surround has the colour of that surround
        // whatever its material, here 0.5 everywhere. Lost energy would darken it and gained
        // energy brighten it. The points run from the centre to 1.35 of a radius of 1.5, where the
        // surface is seen at a slant and errors in the reflection grow.
        for (const auto& material : {white(0, 255), white(0, 0), white(255, 0), white(255, 128), white(255, 255)}) {
            show(ModelBuilder().sphere(origin, 1.5f, material));
            for (const float x : {0.0f, 0.8f, 1.35f})
                EXPECT_THAT(color_at({x, 0, 0}), is_near({181, 181, 181, 255}, 2));
        }
    };
    light_with(0, [](Vec3) { return Vec3(0.5f); });
    expect_vanishes();

    frame.lighting.ambient_source = AmbientSource::Color;
    frame.lighting.ambient_color = Vec3(0.25f);
    // 0.25 times 2 is the same 0.5, so the plain colour must give the picture that the environment
    // gave.
    frame.lighting.ambient_intensity = 2.0f;
    expect_vanishes();
}

TEST_F(Shading, LightAndBackgroundTurnWithTheEnvironment) {
    // Red lies to the right, green above and blue behind the scene, each at 0.5, which is 188 in
    // sRGB. Unlike with the grey above, tone mapping takes nothing off here.
    light_with(0, [](Vec3 to) { return Vec3(to.x > 0.7f, to.z > 0.7f, to.y > 0.7f) * 0.5f; });
    show(ModelBuilder().sphere(origin, 1.0f, white(255, 0)));
    frame.view.hdri_background = true;
    // On a sphere of radius 1 the normal at x = 0.707 is turned by 45 degrees, so a view along +y
    // is reflected to +x. The third point misses the sphere and shows the background.
    const Vec3 mirrors_right(0.707f, 0, 0), mirrors_above(0, 0, 0.707f), behind(1.2f, 0, 0);

    EXPECT_THAT(color_at(mirrors_right), is_near({188, 0, 0, 255}, 12));
    EXPECT_THAT(color_at(mirrors_above), is_near({0, 188, 0, 255}, 12));
    EXPECT_THAT(color_at(behind), is_near({0, 0, 188, 255}));

    // A quarter turn carries +x to +y and +y to -x. Red now lies behind the scene, and blue is
    // mirrored by the left flank. Reflection and background must turn together, or one of the two
    // lines below fails.
    frame.lighting.environment_rotation = 90.0f;
    EXPECT_THAT(color_at(-mirrors_right), is_near({0, 0, 188, 255}, 12));
    EXPECT_THAT(color_at(behind), is_near({188, 0, 0, 255}));
}

TEST_F(Shading, OnlyTheChosenEnvironmentLightsTheScene) {
    frame.view.hdri_background = true;
    light_with(0, [](Vec3) { return Vec3(0.5f, 0, 0); });
    EXPECT_THAT(color_at(origin), is_near({188, 0, 0, 255}));

    // The user moves on while the second is being baked.
    renderer.bake_ibl_environment(1, panorama_of([](Vec3) { return Vec3(NAN, 0.5f, -1.0f); }));
    // Environment 2 was not baked, so choosing it fails and leaves the current one in place. The
    // end of the baking of 1 must not switch to it either: that takes the explicit call below.
    EXPECT_FALSE(renderer.activate_ibl_environment(2));
    renderer.wait_for_environments();
    EXPECT_THAT(color_at(origin), is_near({188, 0, 0, 255}));

    EXPECT_TRUE(renderer.activate_ibl_environment(1));
    // The panorama held NaN in red and -1 in blue. Both must come out as 0 without spoiling the
    // green.
    EXPECT_THAT(color_at(origin), is_near({0, 188, 0, 255}));
}

TEST_F(Shading, UnlitTexturesComeOutUprightAndInTheirOwnColours) {
    auto material = unlit(Vec3(1));
    // Rows run from top to bottom. The square reaches from -2 to 2, so the middles of the four
    // texels lie at 1 and -1 on both axes.
    material.textures[TextureSlot::BaseColor] =
        texture_of(TextureKind::Color, 2, 2, {20, 30, 40, 255, 128, 128, 128, 255, 240, 200, 170, 255, 0, 0, 200, 255});
    show(ModelBuilder().square(origin, 4.0f, material));

    EXPECT_THAT(color_at({-1, 0, 1}), is_near({20, 30, 40, 255}, 20));
    EXPECT_THAT(color_at({1, 0, 1}), is_near({128, 128, 128, 255}));
    EXPECT_THAT(color_at({-1, 0, -1}), is_near({240, 200, 170, 255}));
}

TEST_F(Shading, ATextureThatCanBeMadeAgainLeavesTheProcessOnceUploaded) {
    const auto pixels = std::make_shared<const Bulk<std::uint8_t>>(
        Bulk<std::uint8_t>{20, 30, 40, 255, 128, 128, 128, 255, 240, 200, 170, 255, 0, 0, 200, 255});
    int remade = 0;
    // Counts how often the pixels are asked for anew, and returns the same ones.
    const auto again = [&] { return ++remade, pixels; };
    const auto texture = std::make_shared<const MaterialTexture>(MaterialTexture{
        .label = "Test", .kind = TextureKind::Color, .width = 2, .height = 2, .pixels = {pixels, again}});
    // This one has no function to make it again, so its pixels must stay in memory after the
    // upload.
    const auto kept = texture_of(TextureKind::SingleChannel, 2, 2, {10, 10, 10, 10});
    auto material = unlit(Vec3(1));
    material.textures[TextureSlot::BaseColor] = texture;
    material.textures[TextureSlot::Occlusion] = kept;
    auto model = ModelBuilder().square(origin, 4.0f, material).build();

    // Installed again, the model has its texture made anew.
    for (int installs = 1; installs <= 2; ++installs) {
        renderer.install_model(model);
        EXPECT_FALSE(texture->pixels.is_held());
        EXPECT_TRUE(kept->pixels.is_held());
        // The first installation uses the pixels that are still held, so nothing has been remade;
        // the second finds them released and asks once.
        EXPECT_EQ(remade, installs - 1);
        EXPECT_THAT(color_at({1, 0, 1}), is_near({128, 128, 128, 255}));
        EXPECT_THAT(color_at({-1, 0, -1}), is_near({240, 200, 170, 255}));
    }
}

TEST_F(Shading, ManySmallDrawsAndALargeOneAllReachThePicture) {
    // Some seven slices of the software device's setup: 36 small draws, and one that is cut in two.
    ModelBuilder builder;
    std::vector<Vec3> centres;
    for (int column = 0; column < 6; ++column) {
        for (int row = 0; row < 6; ++row) {
            // The last column lies at x = -0.2 and its spheres reach -0.08, while the large sphere
            // begins at 0.2. Nothing overlaps, so a draw that is lost leaves a gap at its centre
            // that no other draw hides.
            centres.emplace_back(-1.8f + 0.32f * column, 0.0f, -1.8f + 0.72f * row);
            builder.sphere(centres.back(), 0.12f, unlit(Vec3(1, 0, 0)), 48);
        }
    }
    builder.sphere({1, 0, 0}, 0.8f, unlit(Vec3(0, 1, 0)), 180);
    show(builder);

    for (const auto centre : centres) EXPECT_THAT(color_at(centre), is_near(red)) << centre.x << ", " << centre.z;
    // Three heights, so that the loss of either part of the divided draw is seen.
    for (const float z : {-0.6f, 0.0f, 0.6f}) EXPECT_THAT(color_at({1, 0, z}), is_near(green)) << z;
}

TEST_F(Shading, MoreTexturesThanThePoolMakesAtOnceEachReachTheirOwnMaterial) {
    // More than three rounds of work for the pool, up to the 49 places of a grid of 7 by 7. Four
    // workers give 14 textures; sixteen would give 50 and are held to 49.
    const auto count = std::min<std::size_t>(3 * worker_count() + 2, 49);
    ModelBuilder builder;
    std::vector<std::pair<Vec3, Color>> expected;
    for (std::size_t i = 0; i < count; ++i) {
        // Blue falls by 5 each time, so no two textures share a colour and a mix-up shows. At the
        // last index, 48, it is 255 - 240 = 15 and still fits a byte.
        const Color color{i * 37 % 256, i * 91 % 256, 255 - i * 5, 255};
        // Of three sizes, so that the blocks that the levels are made in differ.
        const auto texture_side = static_cast<std::uint32_t>(i % 3 + 1) * 2;
        Bulk<std::uint8_t> texels;
        for (std::uint32_t texel = 0; texel < texture_side * texture_side; ++texel) {
            texels.insert(texels.end(), {static_cast<std::uint8_t>(color.r), static_cast<std::uint8_t>(color.g),
                                         static_cast<std::uint8_t>(color.b), 255});
        }
        auto material = unlit(Vec3(1));
        material.textures[TextureSlot::BaseColor] =
            texture_of(TextureKind::Color, texture_side, texture_side, std::move(texels));
        // Squares of 0.4 at a distance of 0.55 leave gaps, so a sample cannot come from a
        // neighbour.
        const Vec3 centre(-1.65f + 0.55f * static_cast<float>(i % 7), 0.0f, -1.65f + 0.55f * static_cast<float>(i / 7));
        builder.square(centre, 0.4f, material);
        expected.emplace_back(centre, color);
    }
    show(builder);

    for (const auto& [centre, color] : expected)
        EXPECT_THAT(color_at(centre), is_near(color)) << centre.x << ", " << centre.z;
}

TEST_F(Shading, TexturesAreReadWhereAndAsTheirMappingsSay) {
    constexpr Color top_left{20, 30, 40, 255}, top_right{128, 128, 128, 255};
    const auto mapped = [&](const TextureMapping& mapping) {
        auto material = unlit(Vec3(1));
        material.textures[TextureSlot::BaseColor] = texture_of(
            TextureKind::Color, 2, 2, {20, 30, 40, 255, 128, 128, 128, 255, 240, 200, 170, 255, 0, 0, 200, 255});
        material.mappings[TextureSlot::BaseColor] = mapping;
        show(ModelBuilder().square(origin, 4.0f, material));
        // In texture coordinates the two points are (0.25, 0.25) and (0.625, 0.125), in the left
        // and right texel of the top row.
        return std::pair(color_at({-1, 0, 1}), color_at({0.5f, 0, 1.5f}));
    };
    // Without a mode given, wrapping repeats. Nearest filtering keeps the texels from mixing, so
    // each sample is exactly one of the four colours.
    const TextureSampling nearest{.mag_filter = TextureFilter::Nearest};
    const TextureSampling clamped{TextureWrap::ClampToEdge, TextureWrap::ClampToEdge, TextureFilter::Nearest};
    // The third column holds the shift, here 0.5 along u. The first point moves to 0.75, in the
    // right texel; the second to 1.125, which wraps to 0.125 in the left one.
    const Mat3 moved(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0.5f, 0, 1));
    const Mat3 doubled(Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 1));

    EXPECT_THAT(mapped({.sampling = nearest}), Pair(is_near(top_left), is_near(top_right)));
    EXPECT_THAT(mapped({.transform = moved, .sampling = nearest}), Pair(is_near(top_right), is_near(top_left)));
    // Doubling puts the first point on the corner where four texels meet, so just the second is
    // checked. It lands at u = 1.25, which repeats to 0.25 on the left, or is clamped to the right
    // edge.
    EXPECT_THAT(mapped({.transform = doubled, .sampling = nearest}).second, is_near(top_left));
    EXPECT_THAT(mapped({.transform = doubled, .sampling = clamped}).second, is_near(top_right));
    // The square's second set is (0, 0) throughout.
    EXPECT_THAT(mapped({.uv_set = 1, .sampling = nearest}), Pair(is_near(top_left), is_near(top_left)));
}

TEST_F(Shading, TexturesThatTheDeviceCannotTakeAreScaledOrLeftWhite) {
    // One texel more than the device accepts. Scaling has to bring it down, and as all texels are
    // equal the result is still 100.
    const auto too_wide = gpu::device().max_texture_size + 1;
    auto oversized = unlit(Vec3(1));
    auto truncated = unlit({0, 1, 0});
    oversized.textures[TextureSlot::BaseColor] =
        texture_of(TextureKind::Color, too_wide, 1, Bulk<std::uint8_t>(4 * too_wide, 100));
    // Four bytes where 512 by 512 texels need 1,048,576. The texture counts as white, so the
    // material's green factor shows unchanged.
    truncated.textures[TextureSlot::BaseColor] = texture_of(TextureKind::Color, 512, 512, {1, 2, 3, 4});
    show(ModelBuilder().square({-1, 0, 0}, 1, oversized).square({1, 0, 0}, 1, truncated));

    EXPECT_THAT(color_at({-1, 0, 0}), is_near({100, 100, 100, 255}));
    EXPECT_THAT(color_at({1, 0, 0}), is_near(green));
}

TEST_F(Shading, NormalMapsLeanTowardsTheLightOnBothSides) {
    // Red comes from above and green from the right, while blue is the same from all sides and
    // serves as the measure for both.
    light_with(0, [](Vec3 to) { return Vec3(to.z > 0, to.x > 0, 0.5f) * 0.6f; });
    const auto leaning = [&](Bulk<std::uint8_t> texel) {
        auto material = white(0, 255);
        material.double_sided = true;
        material.textures[TextureSlot::Normal] = texture_of(TextureKind::Linear, 1, 1, std::move(texel));
        show(ModelBuilder().square(origin, 2.0f, material));
        const Color color = color_at(origin);
        // The first number grows as the normal leans to the right, the second as it leans upwards.
        // Taking blue off removes the brightness that does not depend on the lean.
        return glm::ivec2(color.g - color.b, color.r - color.b);
    };
    // A byte of 218 stands for about 0.71 and 128 for about 0, so this texel leans 45 degrees
    // along the tangent, and the next one 45 degrees upwards.
    EXPECT_GT(leaning({218, 128, 218, 255}).x, 30);
    EXPECT_GT(leaning({128, 218, 218, 255}).y, 30);
    EXPECT_EQ(leaning({218, 128, 218}), leaning({128, 128, 255, 255})) << "one whose pixels are missing turns nothing";

    // Seen from behind, a bump is a dent.
    camera.orbit.yaw = pi / 2;
    // The normal is turned round as a whole for the back, so the upward lean becomes a downward
    // one and the sign changes.
    EXPECT_LT(leaning({128, 218, 218, 255}).y, -30);
}

TEST_F(Shading, TheRecordWithTangentsAloneShadesAsTheStaticOne) {
    light_with(0, [](Vec3 to) { return Vec3(to.z > 0, to.x > 0, 0.5f) * 0.6f; });
    auto material = white(0, 255);
    // Leans along both axes, by different amounts, so a tangent that is swapped or mirrored
    // changes the picture.
    material.textures[TextureSlot::Normal] = texture_of(TextureKind::Linear, 1, 1, {218, 160, 200, 255});
    const auto model = ModelBuilder().square(origin, 2.0f, material).build();
    renderer.install_model(model);
    const Image full = draw();

    Bulk<TangentVertex> lean;
    // This record leaves out the vertex colour and packs the tangent. The new list is built apart
    // because the loop still reads the old one; assigning it afterwards replaces that alternative
    // of the variant.
    for (const auto& vertex : std::get<Bulk<StaticVertex>>(model->vertices)) {
        lean.push_back({vertex.position, vertex.normal, vertex.uv, pack_tangent(vertex.tangent)});
    }
    model->vertices = std::move(lean);
    renderer.install_model(model);
    // Exact equality: packing the tangent may not change even one byte of the picture.
    EXPECT_TRUE(draw().pixels == full.pixels);
}

TEST_F(Shading, EverySlotCountsUntilItIsSwitchedOff) {
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
        SCOPED_TRACE(slot);
        const auto is_any = [&](auto... slots) { return ((slot == static_cast<std::size_t>(slots)) || ...); };
        const bool is_grey = is_any(TextureSlot::Metallic, TextureSlot::Roughness, TextureSlot::Occlusion);
        RuntimeMaterial material{.base_color_factor = Vec3(0.4f)};
        show(ModelBuilder().sphere(origin, 1.5f, material));
        // The previous round left all slots switched off, so the switches are reset before the
        // reference picture is drawn.
        frame.switches = {};
        const Image bare = draw();

        // The emissive texture is scaled by this factor, so the factor is 1 for that slot and 0
        // for the rest. With the slot off the picture must equal the bare one, so the factor must
        // not glow by itself.
        material.emissive_factor = Vec3(is_any(TextureSlot::Emissive));
        material.textures[slot] = is_grey ? texture_of(TextureKind::SingleChannel, 2, 1, {60, 60})
                                          : texture_of(TextureKind::Color, 1, 1, {200, 60, 60, 255});
        show(ModelBuilder().sphere(origin, 1.5f, material));
        EXPECT_FALSE(draw().pixels == bare.pixels);

        // Value-initialised, so all slots of the one material are off.
        frame.switches.texture_slot_flags = {PerSlot<bool>{}};
        EXPECT_TRUE(draw().pixels == bare.pixels);
    }
}

TEST_F(Shading, MetallicAndRoughnessRideInAlphaThatNothingElseReads) {
    // The width is read before the pixels are moved away, as the moved list can no longer be
    // asked. Both single-channel maps must have the same number of texels.
    const auto material_of = [](Bulk<std::uint8_t> metallic, Bulk<std::uint8_t> roughness) {
        const auto width = static_cast<std::uint32_t>(metallic.size());
        RuntimeMaterial material;
        material.textures[TextureSlot::BaseColor] =
            texture_of(TextureKind::Color, 2, 1, {200, 60, 60, 255, 60, 200, 60, 255});
        material.textures[TextureSlot::Normal] =
            texture_of(TextureKind::Linear, 2, 1, {128, 128, 255, 255, 170, 128, 230, 255});
        material.textures[TextureSlot::Metallic] =
            texture_of(TextureKind::SingleChannel, width, 1, std::move(metallic));
        material.textures[TextureSlot::Roughness] =
            texture_of(TextureKind::SingleChannel, width, 1, std::move(roughness));
        // Nearest filtering without mipmaps, so that a map with each texel doubled reads the same
        // as the narrow one and the pictures can be compared exactly.
        for (auto& mapping : material.mappings) {
            mapping.sampling = {
                .mag_filter = TextureFilter::Nearest, .min_filter = TextureFilter::Nearest, .mipmap_filter = {}};
        }
        return material;
    };
    // These maps are 2 by 1, as are the base colour and normal textures, which lets metallic ride
    // in the alpha of the one and roughness in the alpha of the other.
    auto packed = material_of({0, 255}, {230, 40});
    // A mask reads the base colour's alpha.
    auto masked = packed;
    masked.alpha_mode = AlphaMode::Mask;
    // A rider that can be made again leaves the process with its host.
    const auto metallic = packed.textures[TextureSlot::Metallic]->pixels.get();
    const auto again = [metallic] { return metallic; };
    const auto remade = std::make_shared<const MaterialTexture>(MaterialTexture{
        .label = "Test", .kind = TextureKind::SingleChannel, .width = 2, .height = 1, .pixels = {metallic, again}});
    // `masked` was copied before this and still holds the first texture, so releasing this one
    // does not concern it.
    packed.textures[TextureSlot::Metallic] = remade;
    // Each texel twice: the same surface, but of another size, so sampled apart.
    const auto apart = material_of({0, 0, 255, 255}, {230, 230, 40, 40});

    using enum TextureSlot;
    const auto uploaded = upload_materials(std::array{packed, apart, masked});
    // The same texture in two slots means that the map rides along. The wider maps get textures of
    // their own. Under the mask metallic moves out, while roughness stays, since the normal map's
    // alpha is free.
    EXPECT_EQ(uploaded[0].textures[Metallic], uploaded[0].textures[BaseColor]);
    EXPECT_EQ(uploaded[0].textures[Roughness], uploaded[0].textures[Normal]);
    EXPECT_NE(uploaded[1].textures[Metallic], uploaded[1].textures[BaseColor]);
    EXPECT_NE(uploaded[1].textures[Roughness], uploaded[1].textures[Normal]);
    EXPECT_NE(uploaded[2].textures[Metallic], uploaded[2].textures[BaseColor]);
    EXPECT_EQ(uploaded[2].textures[Roughness], uploaded[2].textures[Normal]);
    EXPECT_FALSE(remade->pixels.is_held());

    show(ModelBuilder().sphere(origin, 1.5f, packed));
    const Image riding = draw();
    show(ModelBuilder().sphere(origin, 1.5f, apart));
    // Where the values are stored must not change the shading by a single byte.
    EXPECT_TRUE(draw().pixels == riding.pixels);
}

TEST_F(Shading, VertexColoursAndDrawUnitsCanBeSwitchedOff) {
    const auto model =
        ModelBuilder().square(origin, 1, unlit({1, 1, 0})).square({0, 1, 0}, 1, unlit({0, 0, 1})).build();
    for (auto& vertex : std::get<Bulk<StaticVertex>>(model->vertices)) vertex.color = {1, 0, 0, 1};
    // The red is written to all vertices, but just the front square is told to use it. The blue
    // one, further back on the y axis, keeps its own colour.
    model->sub_meshes[0].uses_vertex_colors = true;
    renderer.install_model(model);

    EXPECT_THAT(color_at(origin), is_near(red));
    // Red on a yellow factor gives red; without the vertex colour the yellow returns.
    frame.switches.vertex_color_flags = {false};
    EXPECT_THAT(color_at(origin), is_near({255, 255, 0, 255}));
    // The list has one entry for two squares. The front one goes, and the blue one stays visible
    // because a missing entry hides nothing.
    frame.switches.mesh_visibility = {false};
    EXPECT_THAT(color_at(origin), is_near(blue));
}

TEST_F(Shading, VertexAlphaCountsWhereTheMaterialBlends) {
    auto blending = unlit({1, 0, 0});
    blending.alpha_mode = AlphaMode::Blend;
    paint_sky({0, 1, 0});
    const auto model = ModelBuilder().square({-1, 0, 0}, 1, blending).square({1, 0, 0}, 1, unlit({1, 0, 0})).build();
    // Both squares get an alpha of 0.25, and both are told to use it. The blending one lets three
    // quarters of the green sky through, the opaque one none.
    for (auto& vertex : std::get<Bulk<StaticVertex>>(model->vertices)) vertex.color = {1, 1, 1, 0.25f};
    for (auto& sub_mesh : model->sub_meshes) sub_mesh.uses_vertex_colors = true;
    renderer.install_model(model);

    // A quarter of red over green.
    EXPECT_THAT(color_at({-1, 0, 0}), is_near({64, 191, 0, 255}));
    EXPECT_THAT(color_at({1, 0, 0}), is_near(red));
}

TEST_F(Shading, MasksCutHolesAndBlendsGoFromBackToFront) {
    const auto with_alpha = [](Vec3 color, AlphaMode mode, float opacity) {
        auto material = unlit(color);
        material.alpha_mode = mode;
        material.opacity = opacity;
        material.double_sided = true;
        return material;
    };
    paint_sky({0, 1, 0});
    // Opacities of 0.4 and 0.6 lie on either side of the mask's cutoff, so the first square
    // disappears and the second is solid. An opaque material ignores its 0.1. Of the two blending
    // squares the nearer, red one is listed first, so drawing in list order would put the blue on
    // top.
    show(ModelBuilder()
             .square({-1, 0, 1}, 1, with_alpha({1, 0, 0}, AlphaMode::Mask, 0.4f))
             .square({0, 0, 1}, 1, with_alpha({1, 0, 0}, AlphaMode::Mask, 0.6f))
             .square({1, 0, 1}, 1, with_alpha({1, 0, 0}, AlphaMode::Opaque, 0.1f))
             .square({0, -1, -1}, 1, with_alpha({0.5f, 0, 0}, AlphaMode::Blend, 0.8f))
             .square({0, 1, -1}, 1, with_alpha({0, 0, 0.5f}, AlphaMode::Blend, 0.8f)));

    EXPECT_THAT(color_at({-1, 0, 1}), is_near(green));
    EXPECT_THAT(color_at({0, 0, 1}), is_near(red));
    EXPECT_THAT(color_at({1, 0, 1}), is_near(red));
    EXPECT_THAT(color_at({0, 0, -1}), is_near({166, 10, 78, 255}));
    // From the other side blue is the nearer, so red and blue change places: 166 and 78 become 78
    // and 166. The order has to follow the camera. The materials are double-sided so that they can
    // be seen from here.
    camera.orbit.yaw = pi / 2;
    EXPECT_THAT(color_at({0, 0, -1}), is_near({78, 10, 166, 255}));
}

TEST_F(Shading, OnlyDoubleSidedMaterialsHaveABack) {
    auto both_sides = unlit({1, 0, 0});
    both_sides.double_sided = true;
    show(ModelBuilder().square({-1, 0, 0}, 1, unlit({1, 0, 0})).square({1, 0, 0}, 1, both_sides));
    camera.orbit.yaw = pi / 2;

    // The point is a place in the world, so it still names the one-sided square after the turn;
    // the black is the background behind it.
    EXPECT_THAT(color_at({-1, 0, 0}), is_near(black));
    EXPECT_THAT(color_at({1, 0, 0}), is_near(red));
}

TEST_F(Shading, TheBackOfAClosedSurfaceIsLeftOutOnlyWhileTheEyeIsOutside) {
    auto both_sides = unlit({1, 0, 0});
    both_sides.double_sided = true;
    const auto model = ModelBuilder().sphere(origin, 1.0f, both_sides).build();
    // The material is double-sided, so it is this flag that allows the back to be left out.
    model->sub_meshes[0].encloses_volume = true;
    renderer.install_model(model);
    const GpuModel on_device{.source = model, .materials = std::vector<GpuMaterial>(1)};
    // Culling the back of a closed surface does not change the picture from outside, so the pixels
    // cannot show it and the draw state is asked directly.
    const auto culling = [&] { return material_look(on_device, 0, frame).state.cull; };

    camera.orthographic = false;
    camera.orbit.distance = 4.0f;
    EXPECT_THAT(color_at(origin), is_near(red));
    EXPECT_EQ(culling(), gpu::Cull::Back);

    // From inside, only the far side's back lies ahead.
    camera.orbit.distance = 0.5f;
    EXPECT_THAT(color_at(origin), is_near(red));
    EXPECT_EQ(culling(), gpu::Cull::None);

    model->sub_meshes[0].encloses_volume = false;
    camera.orbit.distance = 4.0f;
    // As in the cases above, a picture is drawn after the camera has moved and before the state is
    // read.
    draw();
    EXPECT_EQ(culling(), gpu::Cull::None);
}

TEST_F(Shading, NormalsInTheirFacesPlaneShadeItAsEvenlyAsNone) {
    auto material = white(0, 128);
    material.double_sided = true;
    // Turned off the axes, so that the face found from the pixels' slopes carries rounding.
    const Mat3 turned(rotation_matrix(glm::normalize(Quat(0.9f, 0.3f, 0.1f, 0.2f))));
    // The greatest difference between pixels, for each channel, in the middle of the picture. The
    // square and its given normal are turned alike, so the normal keeps its angle to the face.
    const auto spread = [&](Vec3 normal) {
        const auto model = ModelBuilder().square(origin, 3.0f, material).build();
        for (auto& vertex : std::get<Bulk<StaticVertex>>(model->vertices)) {
            vertex.position = turned * vertex.position;
            vertex.normal = turned * normal;
        }
        renderer.install_model(model);
        const Image image = draw();
        // The limits start the wrong way round, so that the first pixel replaces both. The window
        // covers 32 by 32 pixels, well inside the square.
        Color least(255), most(0);
        for (std::uint32_t y = side / 2 - 16; y < side / 2 + 16; ++y) {
            for (std::uint32_t x = side / 2 - 16; x < side / 2 + 16; ++x) {
                least = glm::min(least, pixel(image, x, y));
                most = glm::max(most, pixel(image, x, y));
            }
        }
        return most - least;
    };
    // A zero normal gives the shader nothing to go by, so this is the evenness of the face itself
    // and the measure for the rest.
    const Color none = spread(Vec3(0));
    EXPECT_THAT(none, is_near(Color(0), 3));
    // Both lie in the square's plane, at right angles to its true normal. Which side they face is
    // then decided by rounding, which could tip from pixel to pixel and leave speckles.
    for (const Vec3 in_plane : {Vec3(0, 0, 1), Vec3(1, 0, 0)}) EXPECT_THAT(spread(in_plane), is_near(none, 3));
}

TEST_F(Shading, ShapeModesIgnoreTheMaterial) {
    const auto model = ModelBuilder().square(origin, 2.0f, unlit({0, 1, 0})).build();
    // Tilted away from the face, whose own normal is (0, -1, 0), so that shading by vertex and by
    // face give different colours.
    for (auto& vertex : std::get<Bulk<StaticVertex>>(model->vertices)) vertex.normal = {0.6f, -0.8f, 0};
    renderer.install_model(model);

    frame.view.shading_mode = ShadingMode::Normal;
    // Each component is halved and raised by 0.5: 0.6 becomes 0.8 or 204, -0.8 becomes 0.1 or 26,
    // and 0 becomes 128. The flat normal gives 128, 0, 128 in the same way.
    EXPECT_THAT(color_at(origin), is_near({204, 26, 128, 255}));
    frame.view.flat_normals = true;
    EXPECT_THAT(color_at(origin), is_near({128, 0, 128, 255}));

    frame.view.shading_mode = ShadingMode::Solid;
    const Color solid = color_at(origin);
    // Compared with its own green, so this asks for a grey of whatever brightness; the material's
    // green must not show.
    EXPECT_THAT(solid, is_near({solid.g, solid.g, solid.g, 255}, 8));

    frame.view.matcap = Matcap::RedWax;
    EXPECT_GT(color_at(origin).r, 2 * color_at(origin).b);
    frame.view.matcap = Matcap::Toon;
    EXPECT_GT(color_at(origin).b, color_at(origin).r + 30);
}

}  // namespace
}  // namespace kestrune::test
