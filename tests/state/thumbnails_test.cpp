/*
 * Tests how the library's cards get their pictures: from the model that is open, from the cache on
 * disk, or from a background worker that imports files which are not open. Each test closes off
 * the other sources, by ending the worker or by opening a different model, so that a picture can
 * have come from one place only. Results are taken in by frames, so a test runs frames until the
 * card's status is final and then looks at its pixels or the log.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "application.hpp"
#include "state/load_model_file.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Status = ThumbnailStatus;

constexpr std::string_view tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

class Thumbnails : public test::Application {
protected:
    // Returns the path in the library's form, since the cards are looked up by it.
    std::string write_model(std::string_view name, std::string_view text) const {
        return library_path_of(home.write(name, text));
    }

    /// Runs frames, with the drawer open, until the workers have done with the path.
    const ThumbnailState& settled(const std::string& path) {
        state->gui.drawers.library_drawer_open = true;
        const auto& thumbnail = thumbnail_state(state->gui.thumbnails, path);
        constexpr Status busy[] = {Status::NeedsLookup, Status::LookingUp, Status::NeedsRender, Status::Rendering};
        // The bound keeps a stuck worker from hanging the test: the card is then returned still
        // busy, and the caller's check of its status fails. The reference to the card is held
        // across all these frames.
        for (int frame = 0; frame < 5000 && std::ranges::count(busy, thumbnail.status); ++frame) run_frames(1);
        return thumbnail;
    }
};

TEST_F(Thumbnails, AnOpenedModelGetsAPictureThatSurvivesARestart) {
    const auto path = write_model("opened.obj", tetrahedron);
    // Without the worker, only the renderer that shows the opened model can draw this picture.
    start({}, path).thumbnail_scheduler.worker.reset();
    ASSERT_EQ(settled(path).status, Status::Ready);
    EXPECT_TRUE(state->gui.preview.preview_texture);

    // The cache answers in order, so the picture has been stored by now.
    auto& cache = *state->gui.thumbnails.cache;
    cache.requests.send(thumbnail_io::Lookup{path});
    cache.results.receive();

    // Now another model is open and the worker is gone again, so the first model's picture can
    // come only from the cache.
    start({}, write_model("other.obj", tetrahedron)).thumbnail_scheduler.worker.reset();
    const auto& thumbnail = settled(path);
    ASSERT_EQ(thumbnail.status, Status::Ready);
    const auto& pixels = thumbnail.texture.pixels()->bytes;
    EXPECT_EQ(pixels[3], 0) << "the ground is transparent";
    // Row 50, column 40 of a picture 80 pixels wide: pixel 50 * 80 + 40 = 4040, whose alpha is
    // byte 4040 * 4 + 3 = 16163.
    EXPECT_EQ(pixels[(50 * 80 + 40) * 4 + 3], 255) << "the model lies below the centre";
}

TEST_F(Thumbnails, AFailedLoadDoesNotDrawTheModelItReleased) {
    const auto path = write_model("opened.obj", tetrahedron);
    start({}, path).thumbnail_scheduler.worker.reset();
    // One frame loads the model and leaves its picture waiting; more could draw it before the
    // failed load.
    run_frames(1);
    ASSERT_TRUE(state->thumbnail_scheduler.of_loaded_model) << "the opened model's picture waits for the renderer";
    // A weak pointer, so that the test itself does not keep the model alive.
    const std::weak_ptr<const RuntimeModel> released = state->model.runtime;

    // Called directly rather than as an action, which would run frames first and let the waiting
    // picture be drawn.
    load_model_file(*state, home.write("broken.glb", "glTF junk"), "test");
    run_frames(20);
    // Drawing it would upload it again, and decode on this thread the textures that it had let go.
    EXPECT_TRUE(released.expired());
    EXPECT_NE(thumbnail_state(state->gui.thumbnails, path).status, Status::Ready);
}

TEST_F(Thumbnails, AMalformedModelCostsOnlyItsOwnPicture) {
    const auto broken = write_model("broken.glb", "glTF junk"), sound = write_model("sound.obj", tetrahedron);
    auto& gui = start({}, write_model("open.obj", tetrahedron)).gui;
    // Added to the library without being opened, so these pictures are left to the worker.
    for (const auto& path : {broken, sound}) add_model_to_library(gui.library, path);
    // Moves the recorded start three seconds back, so that a delay counted from it has that much
    // less to run.
    gui.thumbnails.started -= 3s;

    // The broken file is settled first, which shows that the worker goes on to the sound one after
    // a failure.
    EXPECT_EQ(settled(broken).status, Status::Failed);
    EXPECT_EQ(settled(sound).status, Status::Ready);
}

struct SampleCard {
    const char* name;
    Status status;
};

class SampleThumbnails : public Thumbnails, public testing::WithParamInterface<SampleCard> {};

TEST_P(SampleThumbnails, GetAPictureOrSayWhyNot) {
    SKIP_WITHOUT_SAMPLES();
    const auto [name, status] = GetParam();
    const auto path = library_path_of(test::sample_path(name));
    // A different model is opened, so that the sample is drawn as a card that is not open; a
    // skinned one is then unsupported.
    auto& gui = start({}, test::sample_path("3mf/cube_gears.3mf")).gui;
    add_model_to_library(gui.library, path);
    gui.thumbnails.started -= 3s;

    const auto& thumbnail = settled(path);
    ASSERT_EQ(thumbnail.status, status);
    if (status == Status::Ready) {
        const auto& pixels = thumbnail.texture.pixels()->bytes;
        bool is_drawn = false;
        // Steps through the alpha bytes, the fourth of each pixel. The background is transparent,
        // so one value above 0 means that something was drawn.
        for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4) is_drawn |= pixels[alpha] != 0;
        EXPECT_TRUE(is_drawn) << "the model is in the picture";
    } else {
        // The reason is logged as the card settles, and a further frame brings it into the panel.
        run_frames(1);
        EXPECT_THAT(shown_log(), testing::HasSubstr("Thumbnail not drawn for " + path));
    }
}

// Clips that move nodes or morph weights without a skin, compressed geometry, and a skinned model, which is drawn only
// once it is opened.
INSTANTIATE_TEST_SUITE_P(Gltf, SampleThumbnails,
                         testing::Values(SampleCard{"gltf/InterpolationTest.glb", Status::Ready},
                                         SampleCard{"gltf/AnimatedMorphCubeQuantized/AnimatedMorphCube.gltf",
                                                    Status::Ready},
                                         SampleCard{"gltf/carbon_sphere_draco.glb", Status::Ready},
                                         SampleCard{"gltf/Fox.glb", Status::Unsupported}));

}  // namespace
}  // namespace kestrune
