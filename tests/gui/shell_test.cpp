/*
 * Runs the interface in a simulated window and checks its fonts, layout, drawers, shared widgets
 * and queued actions. Most tests inherit the harness through the Shell fixture: they set state or
 * click, let frames run, and then look up what was drawn or take the queued actions. The font
 * tests build a harness of their own, since fonts are chosen while it is constructed, and read the
 * outcome from the log. Controls are placed in points but the window and the viewport are measured
 * in pixels, so tests at scale 2 use both units.
 */
#include <gmock/gmock.h>

#include "gui/gui_actions.hpp"
#include "gui/nav_rail.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/dropdown_lists.hpp"
#include "gui/shared/list_card.hpp"
#include "gui/shared/widgets.hpp"
#include "support/gui_harness.hpp"
#include "support/log.hpp"
#include "support/private_fonts.hpp"
#include "support/recording_script.hpp"
#include "support/variable_font.hpp"

namespace kestrune {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

struct Shell : testing::Test, test::GuiHarness {
    // Gives the red, green and blue drawn at a point and drops the alpha. The point is scaled to
    // pixels first: at scale 2, (200, 400) reads column 400 of row 800. The index is not checked,
    // so the point must lie inside the window.
    glm::ivec3 pixel(Vec2 point, std::optional<Vec4> backdrop = {}) {
        const auto image = screenshot(backdrop);
        const gpu::Size at(point * window.scale_factor);
        const auto* rgba = &image.pixels[(at.y * image.width + at.x) * 4];
        return {rgba[0], rgba[1], rgba[2]};
    }
};

/// A system that keeps no font where Debian does.
Platform without_debians_fonts() {
    // Only the font paths are emptied; the rest stays as on Linux, so the fonts must come from the
    // system's font configuration or from a fallback.
    auto platform = linux_platform();
    for (auto* font : {&platform.fonts.latin, &platform.fonts.latin_bold, &platform.fonts.cjk, &platform.fonts.cjk_bold,
                       &platform.fonts.korean, &platform.fonts.korean_bold, &platform.fonts.symbols})
        font->paths.clear();
    return platform;
}

/// The fonts are named in the log at the debug level, which the user does not read.
struct DebugLog {
    // The level is shared by the whole process. Restoring it in the destructor also covers a test
    // that returns early.
    DebugLog() { set_log_level(LogLevel::Debug); }
    ~DebugLog() { set_log_level(LogLevel::Info); }
};

TEST(Fonts, AreFoundElsewhereByTheSystemsConfigurationWhichTheLogNames) {
    const test::PrivateFonts fonts{test::regular_face, test::bold_face};
    if (fonts.is_incomplete()) GTEST_SKIP() << "the system has not got the faces to copy";
    const DebugLog debug;
    // Taking the log here discards earlier records, so the one read below starts with the
    // construction of the harness.
    test::take_log();
    const test::GuiHarness app(test::GuiHarness::offline_config(), without_debians_fonts());
    const auto found = [&](std::string_view name, const char* face) {
        return HasSubstr(fmt::format("[DEBUG] Font {}: {} (DejaVu Sans, found by the system's font configuration)",
                                     name, fonts.copy_of(face)));
    };
    // The two copied faces hold no CJK glyphs. Latin and symbols therefore share the regular copy,
    // the bold heading gets the other, and the CJK font ends in a warning.
    EXPECT_THAT(test::take_log(), AllOf(found("latin", test::regular_face), found("symbols", test::regular_face),
                                        found("section_latin_bold", test::bold_face),
                                        HasSubstr("[WARN] Could not load CJK font from system or assets folder")));
}

TEST(Fonts, AVariableFaceFoundForBoldDrawsBold) {
    const test::TempDir folder;
    // This one file is the only face on offer, so the regular and the bold font must both name the
    // same copy. A difference in width can then come only from the weight axis.
    const auto face = folder.write("KestruneVariable.ttf", test::variable_font());
    const test::PrivateFonts fonts{face.c_str()};
    const DebugLog debug;
    test::take_log();
    const test::GuiHarness app(test::GuiHarness::offline_config(), without_debians_fonts());
    const auto copy = fonts.copy_of(face.c_str());
    EXPECT_THAT(test::take_log(),
                AllOf(HasSubstr(fmt::format("Font latin: {} (Kestrune Variable", copy)),
                      HasSubstr(fmt::format("Font section_latin_bold: {} (Kestrune Variable", copy))));
    // The letter's advance is 300 units at the regular weight and 420 at bold.
    EXPECT_NEAR(ui::layout_text("A", {.bold = true}).size.x / ui::text_width("A"), 1.4f, 0.05f);
}

TEST(Fonts, AreNamedOnlyAtTheDebugLevel) {
    // No DebugLog is made here, so the level is the ordinary one.
    test::take_log();
    const test::GuiHarness app(test::GuiHarness::offline_config());
    EXPECT_THAT(test::take_log(), Not(HasSubstr("Font ")));
}

TEST(Fonts, WithNoFontAtAllTheBuiltInFaceDrawsTheLatinText) {
    // With no private face and no font paths, neither way of finding a font has an answer.
    const test::PrivateFonts nothing{};
    test::take_log();
    test::GuiHarness app(test::GuiHarness::offline_config(), without_debians_fonts());
    EXPECT_THAT(test::take_log(), HasSubstr("[WARN] No font found for Latin text: the built-in face draws it"));

    app.show_only([] { section_heading("Library"); });
    app.settle();
    const auto image = app.screenshot();
    const auto words = app.find("Library");
    int inked = 0;
    // Counts the pixels in the heading's box whose red exceeds 80, which the dark background does
    // not reach. The box is in points and indexes the image directly, so this holds only at a
    // scale of 1.
    for (auto y = static_cast<int>(words.min.y); y < static_cast<int>(words.max.y); ++y) {
        for (auto x = static_cast<int>(words.min.x); x < static_cast<int>(words.max.x); ++x)
            inked += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4] > 80;
    }
    EXPECT_GT(inked, 20);
}

TEST_F(Shell, TheLogRisesBesideAnOpenLeftDrawerAndNotUnderIt) {
    gui.log.append({{LogLevel::Error, "09:15:42", "disk full"}});
    open_drawer(gui.drawers, DrawerKind::Library);
    show_log_panel(gui.drawers);
    settle();
    EXPECT_TRUE(gui.drawers.library_drawer_open);
    // The row must start to the right of both the rail and the drawer. Once the drawer is closed,
    // the same row has to move left of that line.
    EXPECT_GE(find("disk full").min.x, rail_width + drawer_width);

    gui.drawers.library_drawer_open = false;
    settle();
    EXPECT_LT(find("disk full").min.x, rail_width + drawer_width);
}

TEST_F(Shell, NothingBehindADrawerShowsThroughIt) {
    const Vec4 black{0, 0, 0, 1}, white{1};
    // On the left, and on the right floating, since the window cannot grow.
    gui.drawers.settings_drawer_open = true;
    // With the limit at the present width a request to widen gains nothing, so the right drawer
    // has to lie over the viewport.
    max_window_width = window.width;
    for (const auto* theme : {"dark", "studio"}) {
        set_theme(theme);
        for (int i = 0; i < 4; ++i) settle();
        // Below what the drawers show.
        for (const Vec2 point : {Vec2(200, 560), Vec2(600, 560)})
            EXPECT_EQ(pixel(point, black), pixel(point, white)) << theme << " at " << point.x;
    }
}

TEST_F(Shell, RailButtonsOpenOnePanelOfAGroupAtATime) {
    click("menu_file_panel");
    click("menu_settings");
    // The whole set of flags is compared, so this also shows that the file panel was closed by the
    // second click.
    EXPECT_EQ(gui.drawers, DrawerFlags{.settings_drawer_open = true});
    // These buttons appear only when they have something to act on: the animation button needs a
    // clip, and the log button below comes with the open log and goes when it closes.
    EXPECT_FALSE(shows("menu_animation") || shows("menu_logs") || shows("menu_send_blender"));

    gui.drawers.view_drawer_open = true;
    gui.playback.clip_names = {"Walk"};
    click("menu_animation");
    EXPECT_EQ(gui.drawers, DrawerFlags{.animation_panel_open = true});

    open_drawer(gui.drawers, DrawerKind::Log);
    click("menu_logs");
    EXPECT_EQ(gui.drawers, DrawerFlags{});
    EXPECT_FALSE(shows("menu_logs"));
}

TEST_F(Shell, SidebarDocksBesideTheViewportOrFloatsWhenTheWindowCannotGrow) {
    set_scale(2);
    settle();
    // At scale 2 the 800-point window is 1600 pixels wide and the 260-point sidebar adds 520,
    // which makes 2120. The viewport keeps its 1600 pixels, and the tab starts at 816 points, 16
    // beyond the viewport's right edge.
    EXPECT_EQ(window.width, 2120u);
    EXPECT_EQ(gui.viewport_rect, (gpu::Rect{0, 0, 1600, 1200}));
    EXPECT_EQ(find("sidebar_tab_info").min, Vec2(816, 16));
    EXPECT_TRUE(shows(tr("tools.no_model_loaded")));

    click("sidebar_tab_view");
    click("menu_sidebar");
    // Closing the sidebar gives back the 520 pixels that opening it added.
    EXPECT_EQ(window.width, 1600u);
    // The window can no longer grow, so the reopened sidebar floats within the 800 points. The tab
    // chosen before closing must still be selected.
    max_window_width = 1600;
    click("menu_sidebar");
    for (int i = 0; i < 4; ++i) settle();
    EXPECT_EQ(find("sidebar_tab_info").min, Vec2(484, 32));
    EXPECT_EQ(gui.shell.sidebar_tab, SidebarTab::View);
}

TEST_F(Shell, TheWindowIsNotWidenedBeyondItsMonitor) {
    // The window would need 800 + 260 = 1060 pixels, one more than the monitor has, so it stays as
    // it is and the sidebar floats.
    window.monitor_width = 1059;
    settle();
    EXPECT_EQ(window.width, 800u);
    EXPECT_EQ(find("sidebar_tab_info").min, Vec2(484, 32));
}

TEST_F(Shell, AnimationControlsStayBetweenTheRailAndTheSidebarInANarrowWindow) {
    // Without a clip the rail has no animation button to click.
    gui.playback.clip_names = {"Walk"};
    click("menu_animation");
    EXPECT_EQ(find("play").min, Vec2(106, 534));
    EXPECT_EQ(find("rest-pose").min.y, 534);

    window.width = 576;
    settle();
    // The two pairs are corners: the area runs from the rail's edge at 56 to 576 - 260 = 316,
    // where the docked sidebar begins. A control equals its intersection with the area only if it
    // lies wholly inside.
    const ui::Rect viewport{{56, 0}, {316, 600}};
    for (const auto* name : {"play", "timeline", "playback_speed", "animation_clip", "rest-pose"})
        EXPECT_EQ(find(name).intersection(viewport), find(name)) << name;
}

TEST_F(Shell, AClickDismissesTheTooltipThatWouldCoverWhatItOpened) {
    // Looks for the tooltip's words among the painted texts, because the button itself is found by
    // its identifier whether or not the tooltip is up.
    const auto is_painted = [&] { return std::ranges::count(texts(), tr("menu.sidebar")) > 0; };
    hover("menu_sidebar");
    EXPECT_TRUE(is_painted());
    click("menu_sidebar");
    EXPECT_FALSE(is_painted());
}

TEST_F(Shell, ClosingOneRightDrawerClosesThemAll) {
    // Two right drawers are opened by hand at once; a single click on the close button must clear
    // both.
    gui.drawers = {.view_drawer_open = true, .lighting_drawer_open = true, .sidebar_open = false};
    click("drawer_close");
    EXPECT_FALSE(any_right_drawer_open(gui.drawers));
}

TEST_F(Shell, OnlyAPressInTheViewportWithASelectionIsReported) {
    set_scale(2);
    // Nothing is selected yet, so this press must leave no action behind.
    click({400, 300});
    gui.model.selection = {{0}};
    // With a selection, the presses fall on the rail, on the sidebar beyond 800 points, and on the
    // axis gizmo, all of which cover or border the viewport.
    for (const Vec2 covered : {Vec2(20, 300), Vec2(900, 300), find("axis_gizmo").min + 2.0f}) click(covered);
    EXPECT_THAT(take_actions<action::ViewportClick>(), testing::IsEmpty());
    click({400, 300});
    // The action carries pixels: the point (400, 300) at scale 2 becomes (800, 600).
    EXPECT_THAT(take_actions<action::ViewportClick>(), ElementsAre(testing::FieldsAre(Vec2(800, 600))));
}

TEST_F(Shell, AxisGizmoAsksForTheViewAlongTheClickedAxis) {
    // Z keeps the camera's present yaw and tilts to 89.9 degrees, just short of straight down,
    // where 1.569051 is that angle in radians. Y sets both angles.
    click("Z");
    click("Y");
    EXPECT_THAT(
        take_actions<action::SetCameraAngles>(),
        ElementsAre(testing::FieldsAre(camera.yaw, testing::FloatEq(1.569051f)), testing::FieldsAre(-pi / 2, 0)));
}

TEST_F(Shell, SplashHidesEverythingElse) {
    gui.splash = Splash{ui::Texture(Image{1, 1, {255, 0, 0, 255}})};
    settle();
    EXPECT_FALSE(shows("menu_sidebar"));
    EXPECT_EQ(gui.viewport_rect, gpu::Rect{});
    EXPECT_EQ(pixel({530, 300}), glm::ivec3(255, 0, 0));
    // The picture takes 85% of the area's width, 850 of 1000, and its 2:1 shape makes the height
    // 425. It is centered in the area.
    EXPECT_EQ(splash_rect({{0, 0}, {1000, 800}}, {400, 200}), ui::Rect::centered({500, 400}, {850, 425}));
}

TEST_F(Shell, DrawsInTheThemesColorsAndFollowsAReplacedPreview) {
    set_theme("studio");
    set_scale(2);
    gui.preview.pending_preview = Image{1, 1, {0, 0, 255, 255}};
    // This frame turns the pending image into the preview texture, so it must run before the
    // lambda below copies that texture.
    frame();
    show_only([&, preview = gui.preview.preview_texture] {
        wide_button("Go");
        ui::image(preview, {20, 20});
    });
    EXPECT_EQ(pixel(find("Go").min + 10.0f), glm::ivec3(249, 207, 0));
    EXPECT_EQ(pixel({200, 400}), glm::ivec3(245));
    EXPECT_EQ(pixel(find("image").center()), glm::ivec3(0, 0, 255));
    // The lambda drew from its own copy of the texture, so the green pixel shows that a
    // replacement reaches copies handed out earlier.
    gui.preview.preview_texture.replace({1, 1, {0, 255, 0, 255}});
    EXPECT_EQ(pixel(find("image").center()), glm::ivec3(0, 255, 0));
}

TEST_F(Shell, UvEditorMovesWithinTheScreenAndResizesWithinItsLimits) {
    gui.drawers = {.sidebar_open = false, .uv_editor_open = true};
    // The second argument is where the pointer ends. The first drag pulls 300 points to the left
    // and the editor stops at the window's edge; the second pulls the corner to x = 10, yet the
    // width stays at its least, 240.
    drag({300, 95}, {0, 45});
    drag(find("resize_corner").center(), {10, 300});
    EXPECT_EQ(find("uv_editor"), ui::Rect::from_size({0, 30}, {240, 276}));
    click("drawer_close");
    EXPECT_FALSE(gui.drawers.uv_editor_open);
}

TEST_F(Shell, OpenDialogsChoiceBecomesOneLoad) {
    const test::RecordingScript dialog("zenity", "/models/chair.glb\n");
    gui.platform.dialog_program = dialog.path();
    // The second request arrives while the first dialog is pending and must not lead to a second
    // load.
    gui.actions = {action::OpenModelDialog{}, action::OpenModelDialog{}};
    // The dialog is pending only after a frame has handled the action, so one frame must run
    // before the condition is tested.
    do frame();
    while (gui.dialogs.open_model_pending);
    EXPECT_THAT(dialog.next_call(), testing::Contains(testing::HasSubstr("Open 3D Model")));
    EXPECT_THAT(take_actions<action::LoadModel>(), ElementsAre(testing::FieldsAre("/models/chair.glb")));
}

TEST_F(Shell, AnInstalledModelGetsFreshSwitchesWhichTogglesForwardWhole) {
    auto inspection = std::make_shared<ModelInspection>();
    inspection->material_count = 2;
    inspection->material_vertex_colors = {true};
    // The highest mesh named is 2, in the child node, so three visibility switches are expected,
    // including one for mesh 1, which no node names.
    inspection->hierarchy = {{.children = {{.meshes = {2}}}, .meshes = {0}}};
    gui.model.selection = {{0}};
    install_model_inspection(gui.model, inspection);
    // The old selection pointed into the previous model, so installing another drops it.
    EXPECT_FALSE(gui.model.selection);
    EXPECT_THAT(gui.model.switches.mesh_visibility, ElementsAre(true, true, true));

    // The model gives vertex colors for the first of two materials only; toggling index 1 turns
    // the second on. Index 2 is past the end and must change nothing. The action carries the whole
    // list, not the one change.
    handle_ui_action(gui, action::ToggleVertexColors{1});
    handle_ui_action(gui, action::ToggleVertexColors{2});
    EXPECT_THAT(take_actions<action::SetVertexColors>().back().enabled, ElementsAre(true, true));
    handle_ui_action(gui, action::ToggleTextureSlot{1, TextureSlot::Normal});
    const auto slots = take_actions<action::SetTextureSlots>().back().enabled;
    EXPECT_TRUE(slots[0][TextureSlot::Normal] && !slots[1][TextureSlot::Normal]);
}

TEST_F(Shell, ChoosingALanguageSwitchesAtOnceAndClosesTheList) {
    // The combo alone is shown, so once the list has closed, the chosen label is the only text
    // left.
    show_only([&] {
        dropdown_combo("language", {228, 36}, language_label(current_locale()), DropdownVariant::Regular,
                       [&] { language_rows(gui.actions); });
    });
    click("language");
    click("日本語");
    EXPECT_EQ(current_locale(), "ja");
    EXPECT_THAT(take_actions<action::SetLanguage>(), ElementsAre(testing::FieldsAre("ja")));
    EXPECT_THAT(texts(), ElementsAre("日本語"));
}

TEST_F(Shell, LongChoicesShrinkAndThenAreCutBetweenCharacters) {
    // The extra 0.1 keeps a text that fits exactly from failing through rounding.
    const auto width_at = [](std::string_view text, float size) { return ui::text_width(text, {.size = size}) + 0.1f; };
    const std::string_view name = "歩くアニメーション";
    // The size falls from 12 only as far as the width demands, 10.5 in the second case, and stops
    // at 9. Below that the text is cut and given dots if the second argument allows it; otherwise
    // it stays whole and the last field reports that it is too wide.
    EXPECT_THAT(truncate_to_width(name, true, width_at(name, 12), 12), testing::FieldsAre(name, 12, false, false));
    EXPECT_THAT(truncate_to_width(name, true, width_at(name, 10.5f), 12), testing::FieldsAre(name, 10.5f, true, false));
    EXPECT_THAT(truncate_to_width(name, true, width_at("歩く...", 9), 12),
                testing::FieldsAre("歩く...", 9, true, false));
    EXPECT_THAT(truncate_to_width(name, false, 20, 12), testing::FieldsAre(name, 9, true, true));
    // With no room at all the dots remain, so the result is not empty.
    EXPECT_EQ(truncate_to_width(name, true, 0, 12).text, "...");
}

TEST_F(Shell, AChipsCrossReportsTheStoredTagAndNotAClickOnItsCard) {
    const std::vector<std::string> tags{"builtin:character"};
    std::vector<std::string> events;
    show_only([&] {
        const auto card = list_card(
            "card", 58, [](const ui::Response&) {},
            [&] {
                list_card_title("Robot", 0);
                // The chip offers its tag in a readable form, but removal must report the string
                // as stored. One event for each click shows that the cross does not also click the
                // card beneath it.
                if (const auto tag = list_card_tags({"GLB", tags, true, true}).removed_tag) events.push_back(*tag);
            });
        if (card.clicked) events.emplace_back("card");
    });
    click("×");
    click("Robot");
    EXPECT_THAT(events, ElementsAre("builtin:character", "card"));
}

TEST(ByteSize, RoundsHalvesToEvenAndStopsAtGigabytes) {
    // 1152 / 1024 is 1.125, halfway between two results, and goes to the even 1.12. The unit is
    // chosen before rounding, so 1,048,575 bytes read 1024.00 KB and not 1.00 MB. No unit follows
    // GB, so 2^40 bytes give 1024 of them.
    const std::pair<std::uint64_t, std::string_view> cases[] = {{1023, "1023 B"},
                                                                {1152, "1.12 KB"},
                                                                {1'048'575, "1024.00 KB"},
                                                                {1 << 20, "1.00 MB"},
                                                                {1ull << 40, "1024.00 GB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_byte_size(bytes), text);
}

}  // namespace
}  // namespace kestrune
