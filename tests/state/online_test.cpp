/*
 * Runs the application against a local web server that plays the online services: model
 * generation, the environment library and the update manifest. Each test first scripts the
 * server's replies, then starts the application with a configuration that points at it, and drives
 * it by actions or by changing the interface state. The work goes on in the background, so the
 * tests poll with updates until a condition holds, and then check the state, the requests received
 * or the pixels of the window.
 */
#include <gmock/gmock.h>

#include "base/path.hpp"
#include "model/library_file.hpp"
#include "render/gpu/readback.hpp"
#include "state/application.hpp"
#include "support/recording_script.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

using namespace testing;

struct OnlineServices : test::Application {
    test::WebServer server;
    // Must stay below `server`: members are built in the order of declaration, and this
    // initialiser asks the server for its host.
    AppConfig config{.updater = {.check_on_startup = false}, .services = {.hdri_library_host = server.host()}};

    void update_until(FunctionRef<bool()> is_done) {
        // Only updates run here, with no time passing and nothing drawn, which is enough to take
        // in what the background work has finished.
        test::poll_until([&] {
            state->update(Seconds(0));
            return is_done();
        });
    }

    /// How far red outweighs green, over the whole window.
    double redness() {
        state->renderer.wait_for_environments();
        run_frames(3);
        const auto size = window->size();
        const auto image = gpu::read_pixels(gpu::Framebuffer::window({size.width, size.height}));
        double sum = 0;
        // Pixels are four bytes each, red first. The bytes are widened to int before the
        // subtraction, so a greener pixel counts as negative; the mean lies between -255 and 255,
        // and grey gives 0.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) sum += image.pixels[i] - image.pixels[i + 1];
        return sum / static_cast<double>(image.pixel_count());
    }
};

TEST_F(OnlineServices, APickedImageBecomesAModelInTheLibraryThatCanBeOpened) {
    // The replies form a chain: the upload yields token "f", the generation yields task "t", and
    // that task reports success with the address of a one-triangle model on this same server.
    server.serve("/v3/files", R"({"code":0,"data":{"file_token":"f"}})");
    server.serve("/v3/generation/image-to-model", R"({"code":0,"data":{"task_id":"t"}})");
    server.serve("/v3/tasks/t",
                 R"({"code":0,"data":{"status":"success","output":{"model":")" + server.url("/r.obj") + R"("}}})");
    server.serve("/r.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const test::RecordingScript dialog("dialog", home.write("photo.png", "pixels") + "\n");
    platform.dialog_program = dialog.path();
    config.services.api_host = server.host();

    // The key is entered and saved in a first run. The second start builds a new state from the
    // same `config`, which holds no key, so the bearer token checked below has to come from the
    // saved settings.
    start(config).gui.api.profiles[0].api_key = "secret";
    perform(action::SaveApiConfig{});
    auto& gui = start(config).gui;
    gui.generation = {.output_folder = home / "Models", .pacing = {.poll_interval = {}}};

    perform(action::PickGenerationImage{});
    // The comma runs a frame before each check, because the dialog's answer is taken in by a
    // frame.
    test::poll_until([&] { return run_frames(1), gui.generate_form.image.has_value(); });
    perform(action::StartGeneration{{true, GenerationModel::V5_2, gui.generate_form.image->path}});
    update_until([&] { return !gui.generation.is_running(); });

    // Copied, because opening the generated model below empties the list.
    const auto path = gui.generation.generated_models.at(0);
    EXPECT_EQ(server.take_requests().at(0).headers["Authorization"], "Bearer secret");
    EXPECT_THAT(library_entry_paths(load_model_library(model_library_path())), Contains(library_path_of(path)));
    EXPECT_NE(gui.model.current_model_path, path);

    perform(action::OpenGeneratedModel{0});
    EXPECT_EQ(gui.model.current_model_path, path);
    EXPECT_THAT(gui.generation.generated_models, IsEmpty());
    EXPECT_THAT(shown_log(), Not(HasSubstr("secret")));
}

TEST_F(OnlineServices, AChosenEnvironmentIsFetchedOnRetryAndThenLightsTheScene) {
    std::string red_sky = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n";
    for (int i = 0; i < 8; ++i) red_sky += "\xF0\x08\x08\x80";
    // The replies are given in turn: the first request fails with 503 and the retry gets the
    // image.
    server.on("/file/ph-assets/HDRIs/hdr/2k/lebombo_2k.hdr", {{"down", 503}, {red_sky}});

    auto& gui = start(config).gui;
    gui.view.hdri_background = true;
    auto& choice = gui.environment;
    const auto reaches = [&](HdrPresetStatus::Stage stage) {
        // The preset is looked up anew at each check, so the wait follows whichever one is chosen
        // at the time.
        update_until([&] { return choice.statuses[index_of(choice.preset)].stage == stage; });
    };
    choice.preset = EnvironmentPreset::Apartment;
    reaches(HdrPresetStatus::Stage::Failed);
    EXPECT_LT(redness(), 20);
    EXPECT_EQ(choice.in_use, EnvironmentPreset::Studio);

    choice.retry = true;
    reaches(HdrPresetStatus::Stage::Available);
    EXPECT_GT(redness(), 40);
    EXPECT_EQ(choice.in_use, EnvironmentPreset::Apartment);

    choice.preset = EnvironmentPreset::Studio;
    EXPECT_LT(redness(), 20);
    choice.preset = EnvironmentPreset::Apartment;
    EXPECT_GT(redness(), 40);
    // One request failed and one succeeded; going to Studio and back fetched nothing more.
    EXPECT_EQ(server.take_targets().size(), 2u);
}

TEST_F(OnlineServices, AnUpdateFoundAtStartUpEndsTheApplicationWhenItIsInstalled) {
    // Belongs to the body "abc" served below; change one and the other must follow.
    constexpr auto sha256_of_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    server.serve("/a.dmg", "abc");
    server.serve("/latest", fmt::format(R"({{"version":"9.0.0","platforms":{{"{}":{{"url":"{}","sha256":"{}"}}}}}})",
                                        platform.update_key, server.url("/a.dmg"), sha256_of_abc));
    const test::RecordingScript shell("sh");
    // The script's folder comes first in the search path, so that a call of `sh` finds the
    // recording script before the system's shell.
    const test::ScopedVariable search_path("PATH", fmt::format("{}:{}", parent_path(shell.path()), getenv("PATH")));
    // The installer is downloaded below the temporary folder, which is why its path is expected
    // under `home` at the end.
    const test::ScopedVariable temporary("TMPDIR", home.path());
    config.updater = {.manifest_url = server.url("/latest")};

    auto& gui = start(config).gui;
    update_until([&] { return std::holds_alternative<updater_state::Downloaded>(gui.updater.state); });
    EXPECT_FALSE(gui.quit_requested);

    perform(action::UpdaterStep{UpdateAction::Install});
    ASSERT_TRUE(gui.quit_requested);
    EXPECT_THAT(shell.next_call(), ElementsAre("-c", HasSubstr("exec " + platform.open_program), "sh",
                                               home / "molvar-kestrune-updater/a.dmg"));
}

}  // namespace
}  // namespace kestrune
