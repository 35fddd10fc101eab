/*
 * Checks what the model info panel writes and what its rows, tree nodes and thumbnails do when
 * used. Two tests call the dimension formatting directly; the others fill `model`, call `install`
 * to publish a copy of it, and then look at the painted rows or click them. Clicks show their
 * effect in `gui.model`, in the drawers or in queued actions. Large previews are not ready at
 * once, so those tests keep drawing frames until one exists.
 */
#include <gmock/gmock.h>

#include <thread>

#include "gui/panels/model_info/dimensions.hpp"
#include "support/gui_harness.hpp"

namespace kestrune {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Optional;
using testing::SizeIs;

TEST(Dimensions, AreShortButNeverRoundedAway) {
    const std::pair<float, std::string_view> cases[] = {
        {-0.0f, "0"},      {0.004f, "0.004"},      {0.01f, "0.01"},  {12.5f, "12.5"},      {100, "100"},
        {-2.25f, "-2.25"}, {1234.567f, "1234.57"}, {1e5f, "100000"}, {1e-7f, "0.0000001"}, {NAN, "NaN"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(model_info::format_dimension_value(value), text);
}

TEST(Dimensions, OfSeveralPartsAreInTheUnitOfTheFirst) {
    const auto text = [](std::vector<Model3mfInfo> parts) {
        return model_info::dimensions_text({.three_mf_models = std::move(parts)});
    };
    // The unit name is trimmed and its case ignored. The inch part becomes 25.4 × 25.4 × 0 mm, and
    // the larger value is taken on each axis: 30 over 25.4, 25.4 over 5, 2 over 0.
    EXPECT_EQ(text({{" Millimeter ", {}, Vec3(30, 5, 2)}, {"inch", {}, Vec3(1, 1, 0)}}), "30 × 25.4 × 2 mm");
    // The first part has no size but still sets the unit, so 50 cm reads 0.5 m.
    EXPECT_EQ(text({{"meter"}, {"centimeter", {}, Vec3(50, 100, 200)}}), "0.5 × 1 × 2 m");
    // With an unknown unit the numbers stand unconverted and without a suffix.
    EXPECT_EQ(text({{"furlong", {}, Vec3(1, 2, 3)}}), "1 × 2 × 3");
    EXPECT_EQ(text({{"meter"}}), std::nullopt);
}

struct ModelInfoPanel : testing::Test, test::GuiHarness {
    ModelInfoPanel() { window.height = 900; }

    void install() {
        // Publishes a copy, so later changes to `model` stay unseen until the next `install`.
        install_model_inspection(gui.model, std::make_shared<ModelInspection>(model));
        settle();
    }

    void install_robot() {
        // Body holds mesh 0 and Head holds 1 and 2, while Root, Socket and Lamp hold none. Root is
        // the parent of Body and Lamp; Body is the parent of Head and Socket.
        model.hierarchy = {{"Root", {{"Body", {{"Head", {}, {1, 2}}, {"Socket"}}, {0}}, {"Lamp"}}}};
        install();
    }

    /// What is shown at the right of `label`, whichever of the two was painted first.
    bool shows_row(std::string_view label, std::string_view value) const {
        const float y = find(label).center().y;
        // The same value may be painted in several rows, so every occurrence is tried. One counts
        // if its box spans the height of the label's middle.
        return std::ranges::any_of(find_all(value), [&](const ui::Rect& r) { return r.min.y < y && y < r.max.y; });
    }

    /// Grey. With `again`, the texture's pixels are let go once its thumbnail is made, as the upload does.
    static std::shared_ptr<const TexturePreview> preview_of(std::uint32_t width, std::uint32_t height,
                                                            Texels::Remake again = {}) {
        const auto pixels = std::make_shared<const Bulk<std::uint8_t>>(width * height * 4, 128);
        const auto texture = std::make_shared<MaterialTexture>(
            MaterialTexture{.width = width, .height = height, .pixels = {pixels, std::move(again)}});
        auto preview = std::make_shared<TexturePreview>(retain_texture_preview(texture, "maps/wood.png"));
        (void)texture_thumbnail(*texture);
        // Must follow the thumbnail, which is made from these pixels and is what remains if they
        // cannot be made again.
        texture->pixels.let_go();
        return preview;
    }

    const model_info::PreviewSlot& hovered_preview(std::string_view slot) {
        hover(slot);
        const auto& previews = gui.model_info.materials.previews;
        // Expects the model to have a single preview, since it watches the first one. It draws
        // until the large picture exists, without a time limit. The reference returned points into
        // the panel's own state, so don't use it after the next `install`.
        for (; previews.empty() || !previews.begin()->second.large; frame()) std::this_thread::yield();
        return previews.begin()->second;
    }

    ModelInspection model;
};

TEST_F(ModelInfoPanel, ShowsOnlyTheFactsThatTheModelHas) {
    install();
    for (const auto absent : {"  Quads", "Dimensions", "Vertex Data", "FBX Version", "Hierarchy", "Type", "Notice"})
        EXPECT_FALSE(shows(absent)) << absent;

    model.quad_faces = 7;
    model.stl = {.dimensions = Vec3(1, 2.5f, 3)};
    model.unit_scale = 0.01f;
    model.fbx_version = 7400;
    model.has_embedded_media = false;
    model.texture_count = 3;
    model.embedded_texture_count = 2;
    model.has_normal_texture = true;
    model.notice = "Lines were skipped.";
    install();
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"  Quads", "7"},         {"Dimensions", "1 × 2.5 × 3"},      {"Unit Scale", "0.01"}, {"FBX Version", "7.400"},
        {"Embedded Media", "No"}, {"Texture Count", "3 (missing 2)"}, {"Type", "Unknown"},    {"  Normal", "✓"}};
    for (const auto& [label, value] : rows) EXPECT_TRUE(shows_row(label, value)) << label;
    EXPECT_TRUE(shows("Lines were skipped."));
}

TEST_F(ModelInfoPanel, EachFilterKeepsItsOwnExpansion) {
    install_robot();
    EXPECT_FALSE(shows("Body"));
    click("expand");
    // Opening Root shows its direct children; Head stays hidden because Body is still closed.
    EXPECT_TRUE(shows("Body") && shows("Lamp") && !shows("Head"));

    click("hierarchy_meshes");
    // This filter leaves out the nodes that hold no mesh themselves, Root and Socket among them.
    EXPECT_TRUE(shows("Body") && shows("Head") && !shows("Root") && !shows("Socket"));
    EXPECT_THAT(find_all("expand"), SizeIs(1));

    click("hierarchy_all");
    // Lamp shows that Root is still open from before, and Head's absence that nothing carried over
    // from the other filter.
    EXPECT_TRUE(shows("Lamp") && !shows("Head"));
}

TEST_F(ModelInfoPanel, AMarkShowsAWholeSubtreeIfAnyOfItIsHidden) {
    install_robot();
    // Hides one of Head's two meshes, deep below the collapsed Root whose mark is clicked.
    gui.model.switches.mesh_visibility[2] = false;
    click("visibility");
    click("visibility");
    const auto changes = take_actions<action::SetMeshVisibility>();
    ASSERT_THAT(changes, SizeIs(2));
    EXPECT_THAT(changes[0].visible, ElementsAre(true, true, true));
    // After the first click everything is visible, so the second one hides it all.
    EXPECT_THAT(changes[1].visible, ElementsAre(false, false, false));
}

TEST_F(ModelInfoPanel, ANodeSelectsItsOwnMeshesOrElseThoseBelowIt) {
    install_robot();
    click("expand");
    click("Root");
    // Root has no mesh of its own and so stands for the whole subtree. Body, below, has mesh 0 and
    // selects that alone, without Head's.
    EXPECT_THAT(gui.model.selection, Optional(ElementsAre(0, 1, 2)));
    click("Body");
    EXPECT_THAT(gui.model.selection, Optional(ElementsAre(0)));
    click("Lamp");
    // Lamp has no meshes at or below it, so clicking it clears the selection instead of keeping
    // Body's.
    EXPECT_EQ(gui.model.selection, std::nullopt);
}

TEST_F(ModelInfoPanel, AHugeTreeLaysOutOnlyTheRowsInViewAndReachesItsEnd) {
    for (std::size_t i = 0; i < 60'000; ++i) model.hierarchy.push_back({"Node " + std::to_string(i), {}, {i}});
    install();
    // 60,000 nodes at the top level, yet fewer than 200 landmarks in the whole output, so rows out
    // of view are not laid out.
    EXPECT_LT(output().landmarks.size(), 200);
    // Puts the pointer over the tree, so that the scrolling reaches it.
    hover("Node 3");
    scroll(-2e6f);
    click("Node 59998");
    EXPECT_THAT(gui.model.selection, Optional(ElementsAre(59'998)));
}

TEST_F(ModelInfoPanel, StepsThroughTheMaterials) {
    model.materials = {{.name = "Paint", .base_color_factor = {2, 0.5f, -1}},
                       {.name = "Wood", .material_slot = 1, .specular_workflow = true}};
    model.materials[1].previews[TextureSlot::Roughness] = preview_of(4, 4);
    model.materials[1].missing[TextureSlot::BaseColor] = true;
    install();
    click("◀");
    // At the first material "◀" stays where it is. The factors are clamped to 0 and 1 and
    // truncated to bytes: 2 gives FF, 0.5 × 255 = 127.5 gives 7F, and -1 gives 00.
    EXPECT_TRUE(shows("#FF7F00"));
    click("▶");
    click("▶");
    // The second "▶" stays at the last material. In the specular workflow the base colour slot is
    // called Diffuse, and roughness Glossiness.
    EXPECT_TRUE(shows_row("  Diffuse", "missing"));
    click("base_color");
    click("roughness");
    EXPECT_TRUE(shows_row("  Glossiness", "—"));
    // One flag has changed, by the click on roughness. The base colour texture is missing, so its
    // click switched nothing.
    EXPECT_THAT(gui.model.switches.texture_slot_flags[1], ElementsAre(true, true, true, false, true, true, true));

    // Removes the material being shown, so the panel has to fall back to one that exists.
    model.materials.pop_back();
    install();
    EXPECT_TRUE(shows("Paint") && !shows("▶"));
}

TEST_F(ModelInfoPanel, AHoveredThumbnailShowsALargePreviewUntilTheModelChanges) {
    model.materials.emplace_back().previews[TextureSlot::Normal] = preview_of(1024, 256);
    install();
    hover("normal");
    const auto& previews = gui.model_info.materials.previews;
    for (; !previews.begin()->second.large; frame()) std::this_thread::yield();
    // The longer side is reduced to 512, so 1024 × 256 becomes 512 × 128; the card then shows it
    // at half that size.
    EXPECT_EQ(previews.begin()->second.large.size(), Vec2(512, 128));
    EXPECT_EQ(find("image").size(), Vec2(256, 64));
    EXPECT_TRUE(shows("wood.png") && shows("1024×256"));

    model.materials[0].previews[TextureSlot::Normal] = preview_of(16, 32);
    install();
    // The pointer has not moved, so the open card follows the new model. A small texture is
    // enlarged until its longer side is 256: 16 × 32 becomes 128 × 256.
    EXPECT_EQ(find("image").size(), Vec2(128, 256));
    // The preview of the former model has been dropped, not kept beside the new one.
    EXPECT_THAT(previews, SizeIs(1));
}

TEST_F(ModelInfoPanel, ALargePreviewOfPixelsThatWereLetGoIsMadeAgainOrElseIsTheThumbnail) {
    const auto white = [] { return std::make_shared<const Bulk<std::uint8_t>>(1024 * 256 * 4, 255); };
    model.materials.emplace_back().previews[TextureSlot::Normal] = preview_of(1024, 256, white);
    install();
    const auto& large = hovered_preview("normal").large;
    ASSERT_EQ(large.size(), Vec2(512, 128));
    // The pixels were 128 at first, so 255 shows that the large preview comes from those made
    // again.
    EXPECT_THAT(large.pixels()->bytes, Each(255));

    // Where the file has changed since, the thumbnail stands in for good.
    model.materials[0].previews[TextureSlot::Normal] = preview_of(1024, 256, [] { return SharedPixels(); });
    install();
    const auto& slot = hovered_preview("normal");
    EXPECT_EQ(slot.large.size(), Vec2(64, 16));
    // Compares the pixel storage itself: the thumbnail is shared, not copied.
    EXPECT_EQ(slot.large.pixels(), slot.thumbnail.pixels());
}

TEST_F(ModelInfoPanel, CountsOpenWhatTheyCountUnlessItIsNothing) {
    const auto click_all = [&] {
        for (const auto target : {"UV Sets", "Count", "Skeletons"}) click(target);
    };
    install();
    click_all();
    // With every count at zero the same clicks must leave all three switches off.
    EXPECT_FALSE(gui.drawers.uv_editor_open || gui.model_info.clip_list_expanded || gui.model.show_skeleton);

    model.uv_sets = model.skin_count = model.animation_count = 2;
    gui.playback.clip_names = {"Idle", "Run"};
    install();
    click_all();
    // The clip can be clicked because "Count" has opened the list of clips.
    click("Run");
    EXPECT_TRUE(gui.drawers.uv_editor_open && gui.model.show_skeleton && gui.drawers.animation_panel_open);
    EXPECT_EQ(take_actions<action::PlayClip>().at(0).clip, 1);
}

}  // namespace
}  // namespace kestrune
