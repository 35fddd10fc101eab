/*
 * Drives the animation panel and the UV editor through a headless harness, and checks the UV
 * wireframe directly on its pixels. A GUI test puts state into `app.gui`, opens a drawer flag,
 * then clicks, drags or scrolls. It reads the outcome from the queued actions, the painted texts
 * or the state itself.
 */
#include <gmock/gmock.h>

#include <span>

#include "support/gui_harness.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using testing::Contains;

TEST(AnimationControls, AskForWhatTheirStateCallsFor) {
    test::GuiHarness app;
    auto& playback = app.gui.playback = {.clip_names = {"Walk", "Run"}, .state = PlaybackState::Paused, .duration = 4};
    app.gui.drawers.animation_panel_open = true;
    // Matches exactly one PlayClip for index 1, "Run". `ElementsAre` needs no using declaration
    // here, since its argument's type lives in `testing`.
    const auto plays_run = ElementsAre(testing::Field(&action::PlayClip::clip, 1u));

    app.click(tr("animation.play"));
    EXPECT_EQ(app.take_actions<action::ResumeAnimation>().size(), 1u);

    const auto timeline = app.find("timeline");
    app.drag(timeline.center(), timeline.center() + Vec2(300, 0));
    // The last seek equals the duration of 4, so a drag this far to the right ends at the end of
    // the clip.
    EXPECT_EQ(app.take_actions<action::SeekAnimation>().back().time, 4.0f);

    // "Walk" is the clip shown, so this click opens the list and queues no PlayClip; `plays_run`
    // would fail on a second action.
    app.click("Walk");
    app.click("Run");
    EXPECT_THAT(app.take_actions<action::PlayClip>(), plays_run);

    app.click(tr("animation.reset_pose"));
    EXPECT_EQ(app.take_actions<action::StopAnimation>().size(), 1u);
    app.click("rest-pose");
    // After the reset the panel still remembers "Run" and plays that, not clip 0.
    EXPECT_THAT(app.take_actions<action::PlayClip>(), plays_run);
    EXPECT_EQ(playback.state, PlaybackState::Playing);
}

TEST(AnimationControls, ListClipsByTheirWholeNamesAsFarAsTheWindowAllows) {
    test::GuiHarness app;
    // Named alike up to their last word, and too many to show at once, so the list scrolls.
    const std::vector<std::string> names{"1H_Melee_Attack_Chop",
                                         "1H_Melee_Attack_Slice_Diagonal",
                                         "1H_Melee_Attack_Slice_Horizontal",
                                         "1H_Melee_Attack_Stab",
                                         "1H_Ranged_Aiming",
                                         "1H_Ranged_Reload",
                                         "1H_Ranged_Shoot",
                                         "2H_Melee_Idle",
                                         "Walking_A",
                                         "Walking_B"};
    app.gui.playback = {.clip_names = names, .duration = 2};
    app.gui.drawers.animation_panel_open = true;
    app.click("animation_clip");
    for (const auto& name : std::span(names).first(5)) EXPECT_THAT(app.texts(), Contains(name));
    // At its full size, so without a card that repeats it.
    app.hover(names[2]);
    EXPECT_THAT(app.texts(), Contains(names[2]).Times(1));

    const std::string endless = "Take " + std::string(400, 'x');
    // Index 1 keeps the long name near the top of the scrolling list, where it is painted.
    app.gui.playback.clip_names.insert(app.gui.playback.clip_names.begin() + 1, endless);
    app.hover({400, 300});
    const auto texts = app.texts();
    // The shortened text still begins with "Take x", which no other clip does.
    const auto cut = std::ranges::find_if(texts, [](const auto& text) { return text.starts_with("Take x"); });
    ASSERT_NE(cut, texts.end());
    EXPECT_TRUE(cut->ends_with("..."));
    const auto row = app.find(*cut);
    EXPECT_GE(row.min.x, 0);
    EXPECT_LE(row.max.x, static_cast<float>(app.window.width));
    app.hover(row.center());
    EXPECT_THAT(app.texts(), Contains(endless));
}

TEST(UvWireframe, DrawsEdgesWithVUpwardsAndSurvivesWildCoordinates) {
    const UvLayout layout{.uvs = {{0, 0}, {1, 0}, {0, 1}, {NAN, 0}, {3e38f, -3e38f}},
                          .indices = {0, 1, 2, 3, 4, 3, 0, 1, 5}};
    // The unit square covers 12.5 to 52.5 on both axes (32.5 ± 20). With V upwards, v = 0 lies at
    // y = 52.5, so the triangle has its edges at the bottom, at the left and along x = y. Of the
    // other two triangles, one uses NaN and huge coordinates and one an index past the five
    // points.
    const auto picture = draw_uv_wireframe(layout, {.picture_size = {64, 64}, .centre = {32.5f, 32.5f}, .side = 40});
    const auto alpha = [&](int x, int y) { return picture.pixels[4 * (64 * y + x) + 3]; };
    EXPECT_EQ(alpha(30, 52), 255);
    EXPECT_EQ(alpha(12, 30), 255);
    EXPECT_EQ(alpha(30, 30), 255);
    // Were V downwards, an edge would cross here, and the slanted one would pass through (20, 44).
    // The latter also lies inside the triangle, so it shows that nothing is filled.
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
    // The point under the pointer stays put: 20 right of the centre at zoom 1 becomes 80 at zoom
    // 4, so the pan must be 20 - 80 = -60.
    EXPECT_NEAR(app.gui.uv_editor.pan.x, -60, 2);
    EXPECT_EQ(builds, 1);

    // The revision alone tells the editor that the model is new; `uv_layout` stays the same
    // function.
    ++app.gui.model.model_revision;
    app.frame();
    EXPECT_EQ(app.gui.uv_editor.zoom, 1.0f);
}

}  // namespace
}  // namespace kestrune
