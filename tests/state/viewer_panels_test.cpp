/*
 * Drives the sidebar as a user would and judges a control by the viewport: the picture is compared
 * from before to after a click. The fixture writes a small scene into the home folder and opens
 * it; the tests then switch to a tab and work through its controls by name, or by rectangle where
 * a name occurs more than once. Some tests also read the saved settings or the playback state, to
 * see that a click reached more than the picture.
 */
#include <gmock/gmock.h>

#include "image/encode.hpp"
#include "state/driven_application.hpp"

namespace kestrune {
namespace {

/// Every control of the sidebar, from the click to the pixels of the viewport.
class ViewerPanels : public test::DrivenApplication {
protected:
    /// A textured pyramid with smooth normals and vertex colours, beside a plain one.
    State& open_pyramids() {
        home.write("red.png", as_text(test::must(encode_png({1, 1, {200, 40, 40, 255}}))));
        home.write("pyramids.mtl", "newmtl Painted\nKd 1 1 1\nmap_Kd red.png\nnewmtl Plain\nKd 0 0.5 1\n");
        // The material and texture are written first, since the model names them. Vertex numbers
        // run on across objects, so the right pyramid's corners are 5 to 8. Its faces give
        // positions only, while the left one's give position, texture coordinate and normal.
        return open(home.write("pyramids.obj", R"(mtllib pyramids.mtl
o Left
v -2 0 -1 0 1 0
v 0 0 0 1 1 0
v -2 0 1 0 1 1
v -1 2 0 1 0 1
vt 0 0
vn -1 0 -1
vn 1 0 0
vn -1 0 1
vn 0 1 0
usemtl Painted
f 2/1/2 1/1/1 4/1/4
f 3/1/3 2/1/2 4/1/4
f 1/1/1 3/1/3 4/1/4
o Right
v 0 0 -1
v 2 0 0
v 0 0 1
v 1 2 0
usemtl Plain
f 6 5 8
f 7 6 8
f 5 7 8
)"));
    }

    bool click_changes_viewport_at(const ui::Rect& rect, Vec2 place = ui::anchor::center) {
        return changes_viewport([&] { click(rect.at(place)); });
    }
};

TEST_F(ViewerPanels, TheViewPanelChangesThePicture) {
    open_pyramids();
    EXPECT_FALSE(click_changes_viewport("sidebar_tab_view"));
    // Each click is compared with the picture the one before it left, so the order matters. The
    // second "Toon" must change the picture again.
    for (const auto target :
         {"Ground Grid", "Shadows", "Wireframe", "Flat", "Normal", "Solid", "Brass", "Toon", "Toon"})
        EXPECT_TRUE(click_changes_viewport(target)) << target;
    // A click by name takes the last match, so the first one has to be reached through its
    // rectangle.
    EXPECT_TRUE(click_changes_viewport_at(find_all("Wireframe").front()));
    EXPECT_TRUE(click_changes_viewport("Textured"));
}

TEST_F(ViewerPanels, AThemeChangesThePictureAndIsRemembered) {
    open_pyramids();
    click("sidebar_tab_view");
    for (const auto theme : {"Studio", "Grid", "Gradient", "Blueprint"})
        EXPECT_TRUE(click_changes_viewport(theme)) << theme;
    EXPECT_EQ(UserSettings::load().theme, "blueprint");
}

TEST_F(ViewerPanels, TheLightingPanelChangesThePicture) {
    open_pyramids();
    EXPECT_FALSE(click_changes_viewport("sidebar_tab_lighting"));
    EXPECT_TRUE(click_changes_viewport_at(find("sun_dial"), {0.5f, 0.1f}));
    // The rectangles are found once, before the first click, so these clicks must not move the
    // tracks.
    for (const auto& track : find_all("lighting_panel.intensity"))
        EXPECT_TRUE(click_changes_viewport_at(track, {0.3f, 0.5f}));
    for (const auto target : {"lighting_panel.rotation", "Show as Background", "Solid Color"})
        EXPECT_TRUE(click_changes_viewport(target)) << target;
    click("ambient_color");
    EXPECT_TRUE(click_changes_viewport("shade"));
    press(ui::Key::Escape);
    for (const auto& light : find_all("Enabled")) EXPECT_TRUE(click_changes_viewport_at(light));
    EXPECT_EQ(UserSettings::load().ambient_source, "color");
}

TEST_F(ViewerPanels, TheModelInfoPanelChangesThePicture) {
    open_pyramids();
    const auto untouched = viewport_pixels();
    // The first click must change the picture and the second must bring back exactly the pixels of
    // the start, so no target leaves a trace for the next.
    for (const auto target : {"base_color", "Vertex Color", "visibility", "Right"}) {
        EXPECT_TRUE(click_changes_viewport(target)) << target;
        click(target);
        EXPECT_TRUE(viewport_pixels() == untouched) << target;
    }
    EXPECT_TRUE(shows("Plain"));
}

TEST_F(ViewerPanels, TheModelInfoPanelShowsTheSkeletonAndPlaysAClip) {
    SKIP_WITHOUT_SAMPLES();
    auto& app = open(test::sample_path("fbx/blender_279_sausage/blender_279_sausage_7400_binary.fbx"));
    // A running clip could change the picture without any click, and "Playing" at the end would
    // then not show that the click on the clip started it.
    perform(action::StopAnimation{});
    // Scrolling acts at the pointer, so the pointer must first be over the panel.
    hover("Vertices");
    scroll(-500);
    EXPECT_TRUE(click_changes_viewport("Skeletons"));
    click("Count");
    scroll(-500);
    click(app.gui.playback.clip_names.at(1));
    EXPECT_EQ(app.model.scene_graphs().front().playback, PlaybackState::Playing);
    EXPECT_EQ(app.model.scene_graphs().front().clip, 1);
}

}  // namespace
}  // namespace kestrune
