/*
 * Shows the view panel or the lighting panel alone in a taller window and works its controls by
 * label or position. Some choices change the interface state at once, while others are only queued
 * as actions, which a test takes from the queue and thereby empties. Where a result would come
 * from outside the panel, such as an applied matcap or a download's progress, the test writes it
 * into the state itself.
 */
#include <gmock/gmock.h>

#include "gui/panels/lighting_panel.hpp"
#include "gui/panels/view_panel.hpp"
#include "support/gui_harness.hpp"

namespace kestrune {
namespace {

using testing::SizeIs;

struct ViewPanel : testing::Test, test::GuiHarness {
    ViewPanel() {
        window.height = 800;
        show_only([&] { show_view_panel(gui); });
    }
};

TEST_F(ViewPanel, WireframeModeHoldsTheOverlayOnUntilAnotherModeIsChosen) {
    // The label occurs more than once, so the first control is picked by its place. The next click
    // cannot turn the overlay off, because the mode holds it on.
    click(find_all("Wireframe").front().center());
    click("Wireframe");
    EXPECT_EQ(gui.view.shading_mode, ShadingMode::Wireframe);
    EXPECT_TRUE(gui.view.wireframe_overlay);
    click("Normal");
    EXPECT_FALSE(gui.view.wireframe_overlay);
}

TEST_F(ViewPanel, MatcapsBelongToSolidShadingAndASecondClickClearsTheChoice) {
    EXPECT_FALSE(shows("Brass"));
    click("Solid");
    // The panel only queues a matcap and nothing here applies it, so the choice is set by hand.
    // Brass is then a new choice, while Clay is the current one and a click on it clears it.
    gui.view.matcap = Matcap::Clay;
    click("Brass");
    click("Clay");
    const auto chosen = take_actions<action::SetMatcap>();
    ASSERT_THAT(chosen, SizeIs(3));
    // This first action came from the click on Solid, which starts without a matcap.
    EXPECT_EQ(chosen[0].matcap, std::nullopt);
    EXPECT_EQ(chosen[1].matcap, Matcap::Brass);
    EXPECT_EQ(chosen[2].matcap, std::nullopt);
}

TEST_F(ViewPanel, AThemeBringsItsSwitchesItsModeAndItsLook) {
    click("Grid");
    EXPECT_EQ(gui.view.shading_mode, ShadingMode::Solid);
    EXPECT_TRUE(gui.view.wireframe_overlay);
    EXPECT_THAT(take_actions<action::SetShadingMode>(), SizeIs(1));

    click("Blueprint");
    EXPECT_EQ(gui.view.shading_mode, ShadingMode::Solid);
    // The mode was already solid and the earlier actions have been taken, so no new one is queued.
    EXPECT_THAT(take_actions<action::SetShadingMode>(), SizeIs(0));

    gui.theme.accent = {30, 144, 255};
    click("Studio");
    EXPECT_FALSE(ui::visuals().dark_mode);
    EXPECT_EQ(ui::accent(), gui.theme.accent) << "the configured accent outlives a change of theme";
}

struct LightingPanel : testing::Test, test::GuiHarness {
    LightingPanel() {
        window.height = 800;
        show_only([&] { show_lighting_panel(gui); });
    }

    // Plays the part of the download: it replaces the preset's status and lets the panel settle on
    // it.
    void set_status(EnvironmentPreset preset, HdrPresetStatus status) {
        gui.environment.statuses[index_of(preset)] = status;
        settle();
    }
};

TEST_F(LightingPanel, SlidersReachTheirEndsAndADoubleClickResetsThem) {
    // Two sliders share this label, the ambient and the directional intensity; the rotation is
    // added as the third.
    auto tracks = find_all("lighting_panel.intensity");
    tracks.push_back(find("lighting_panel.rotation"));
    // Holds a reference to the settings, so each call reads the values as they are then.
    const auto values = [&light = gui.lighting] {
        return std::tuple(light.ambient_intensity, light.directional_intensity, light.environment_rotation);
    };
    // The pointer is released 50 points past the track's end, and the values must stop at their
    // upper limits.
    for (const auto& track : tracks) drag(track.center(), track.max + 50.0f);
    EXPECT_EQ(values(), std::tuple(2, 5, 360));
    EXPECT_TRUE(shows("5.00") && shows("360°"));
    // The double click lands at four fifths of the track, where a plain click would leave a high
    // value.
    for (const auto& track : tracks) double_click(track.at({0.8f, 0.5f}));
    EXPECT_EQ(values(), std::tuple(1, 1, 0));
}

TEST_F(LightingPanel, TheSunFollowsThePointerOutsideTheDeadZone) {
    const Vec2 center = find("sun_dial").center();
    // Screen y grows downward, so -60 points up, which is an azimuth of pi / 2.
    click(center + Vec2(0, -60));
    EXPECT_NEAR(gui.lighting.sun_azimuth, pi / 2, 0.02f);
    // A pointer 40 to the right of the center is still within the dead zone and leaves the sun
    // where it was.
    drag(center, center + Vec2(40, 0));
    EXPECT_NEAR(gui.lighting.sun_azimuth, pi / 2, 0.02f);
    // Far to the lower right, and so at -pi / 4, the drag still counts.
    drag(center, center + Vec2(150, 150));
    EXPECT_NEAR(gui.lighting.sun_azimuth, -pi / 4, 0.02f);
}

TEST_F(LightingPanel, FollowsTheDownloadOfAnEnvironment) {
    using enum HdrPresetStatus::Stage;
    set_status(EnvironmentPreset::Dawn, {Downloading});
    set_status(EnvironmentPreset::Sunset, {Available});
    click("environment_preset");
    EXPECT_NEAR(find("Studio (Not downloaded)").height(), find("Night (Not downloaded)").height(), 1);
    // The pointer must be over the open list for the scroll to move it.
    hover("Night (Not downloaded)");
    scroll(100);
    EXPECT_TRUE(shows("Dawn  …") && shows("Sunset"));
    click("City (Not downloaded)");
    EXPECT_EQ(gui.environment.preset, EnvironmentPreset::City);

    set_status(EnvironmentPreset::City, {Downloading, 0.416f});
    EXPECT_TRUE(shows("City: Downloading 42%"));
    // City stays the chosen preset after the failure, while the one in use is still Studio, so
    // both names are shown.
    set_status(EnvironmentPreset::City, {Failed, 0, {HdrFailureReason::Kind::ErrorStatus, 404}});
    EXPECT_TRUE(shows("Studio")) << "what lights the scene, until the choice has come";
    EXPECT_TRUE(shows("City: Download failed: the server answered 404"));
    click("Retry");
    EXPECT_TRUE(gui.environment.retry);

    gui.environment.in_use = EnvironmentPreset::City;
    set_status(EnvironmentPreset::City, {Loading});
    EXPECT_TRUE(shows("City") && shows("Loading…") && !shows("Studio"));
}

TEST_F(LightingPanel, TheBlueprintLocksTheBackgroundSwitch) {
    set_theme("blueprint");
    click("Show as Background");
    EXPECT_FALSE(gui.view.hdri_background);
}

}  // namespace
}  // namespace kestrune
