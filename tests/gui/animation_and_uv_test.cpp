#include <gmock/gmock.h>

#include "support/gui_harness.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

TEST(AnimationControls, AskForWhatTheirStateCallsFor) {
    test::GuiHarness app;
    auto& playback = app.gui.playback = {.clip_names = {"Walk", "Run"}, .state = PlaybackState::Paused, .duration = 4};
    app.gui.drawers.animation_panel_open = true;
    const auto plays_run = ElementsAre(testing::Field(&action::PlayClip::clip, 1u));

    app.click(tr("animation.play"));
    EXPECT_EQ(app.take_actions<action::ResumeAnimation>().size(), 1u);

    const auto timeline = app.find("timeline");
    app.drag(timeline.center(), timeline.center() + Vec2(300, 0));
    EXPECT_EQ(app.take_actions<action::SeekAnimation>().back().time, 4.0f);

    app.click("Walk");
    app.click("Run");
    EXPECT_THAT(app.take_actions<action::PlayClip>(), plays_run);

    app.click(tr("animation.reset_pose"));
    EXPECT_EQ(app.take_actions<action::StopAnimation>().size(), 1u);
    app.click("rest-pose");
    EXPECT_THAT(app.take_actions<action::PlayClip>(), plays_run);
    EXPECT_EQ(playback.state, PlaybackState::Playing);
}

TEST(UvWireframe, DrawsEdgesWithVUpwardsAndSurvivesWildCoordinates) {
    const UvLayout layout{.uvs = {{0, 0}, {1, 0}, {0, 1}, {NAN, 0}, {3e38f, -3e38f}},
                          .indices = {0, 1, 2, 3, 4, 3, 0, 1, 5}};
    const auto picture = draw_uv_wireframe(layout, {.picture_size = {64, 64}, .centre = {32.5f, 32.5f}, .side = 40});
    const auto alpha = [&](int x, int y) { return picture.pixels[4 * (64 * y + x) + 3]; };
    EXPECT_EQ(alpha(30, 52), 255);
    EXPECT_EQ(alpha(12, 30), 255);
    EXPECT_EQ(alpha(30, 30), 255);
    EXPECT_EQ(alpha(30, 12), 0);
    EXPECT_EQ(alpha(20, 44), 0);
}

TEST(UvEditor, BuildsTheLayoutOnceZoomsAtThePointerAndStartsOverForANewModel) {
    test::GuiHarness app;
    int builds = 0;
    app.gui.model.uv_layout = [&] { return ++builds, UvLayout{}; };
    app.gui.drawers.uv_editor_open = true;
    app.settle();

    app.hover(app.find("uv_canvas").center() + Vec2(20, 0));
    app.scroll(5000);
    EXPECT_EQ(app.gui.uv_editor.zoom, 4.0f);
    EXPECT_NEAR(app.gui.uv_editor.pan.x, -60, 2);
    EXPECT_EQ(builds, 1);

    ++app.gui.model.model_revision;
    app.frame();
    EXPECT_EQ(app.gui.uv_editor.zoom, 1.0f);
}

}  // namespace
}  // namespace kestrune
