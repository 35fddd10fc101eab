/*
 * Tests the application as a whole: start-up with a model, loading and failing to load, the log
 * and drawers, saving, preferences, playback, and when the window may rest. The tests share the
 * fixture's off-screen window and temporary home folder, and change the program through actions,
 * commands, SDL events or its state directly. An action takes effect only in a later update, so
 * frames are run before a result is checked. Settings and the library live in the home folder and
 * outlast a second `start` within a test, while the locale and SDL's modifier keys belong to the
 * process and are put back by hand.
 */
#include <SDL.h>

#include <gmock/gmock.h>
#include <thread>

#include "base/file.hpp"
#include "base/path.hpp"
#include "model/library_file.hpp"
#include "state/application.hpp"
#include "state/command_line.hpp"
#include "state/event_loop.hpp"
#include "support/recording_script.hpp"
#include "support/web_server.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using test::Application;
using testing::Contains;
using testing::HasSubstr;

const std::string figurine = test::project_path("assets/Quennow.glb");

TEST(CommandLine, TellsAModelFromThePreviewMode) {
    using Preview = CommandLine::Preview;
    // Without `--preview` the first path is the model and further ones are ignored. With it, the
    // file belongs to the preview and `model_path` stays empty; a `--file` with no value after it
    // makes the request incomplete.
    const struct {
        std::vector<std::string> arguments;
        Preview preview;
        std::optional<std::string> model;
    } cases[] = {
        {{}, Preview::NotAsked, {}},
        {{"a.glb", "b.glb"}, Preview::NotAsked, "a.glb"},
        {{"--preview", "--parent-hwnd", "7", "--file", "a.glb"}, Preview::Asked, {}},
        {{"--preview", "--parent-hwnd", "7", "--file"}, Preview::Incomplete, {}},
    };
    for (const auto& c : cases) {
        const auto line = parse_command_line(c.arguments);
        EXPECT_EQ(line.preview, c.preview);
        EXPECT_EQ(line.model_path, c.model);
    }
}

TEST_F(Application, LoadsTheCommandLinesModelBehindTheSplash) {
    auto& app = start({}, figurine);
    // A frame stands for 0.25 s. The first one already loads the model, with the splash still up;
    // after four, one second in, the splash has gone.
    run_frames(1);
    EXPECT_TRUE(app.gui.splash);
    EXPECT_EQ(window->title(), "Molvar Kestrune - Quennow.glb");
    run_frames(3);
    EXPECT_FALSE(app.gui.splash);
    EXPECT_EQ(app.camera.orbit.yaw, Camera::home_yaw);
}

TEST_F(Application, TheCommandLinesModelIsReadBeforeTheFirstFrame) {
    const auto model = home.write("early.glb", test::file_text(figurine));
    auto& app = start({}, model);
    ASSERT_TRUE(app.startup.early_model);
    // The reader works in the background, so it has to finish before the file is deleted, or the
    // deletion could overtake it.
    app.startup.early_model->model.wait();
    // With the file gone, the load can succeed only from what was read early.
    ASSERT_TRUE(remove_file(model));
    run_frames(2);
    EXPECT_TRUE(app.model.runtime);
    EXPECT_EQ(window->title(), "Molvar Kestrune - early.glb");
    EXPECT_FALSE(app.thumbnail_scheduler.thumbnail_import_paused->load());
}

TEST_F(Application, AnErrorFromTheStartIsStillShownAfterTheFirstLoad) {
    auto& app = start({}, figurine);
    // Logged after `start`, which takes the log at its end, and before the first frame, which
    // loads the model. A successful load closes the log panel, and must not do so over this error.
    log_error("Failed to load model library: damaged");
    run_frames(4);
    EXPECT_TRUE(app.model.runtime);
    EXPECT_TRUE(app.gui.drawers.log_panel_open);
}

TEST_F(Application, AnErrorRaisesTheLogAndLeavesTheDrawersInUseOpen) {
    auto& app = start({}, figurine);
    run_frames(1);
    auto& drawers = app.gui.drawers;
    for (const auto kind : {DrawerKind::Library, DrawerKind::View}) open_drawer(drawers, kind);
    // A copy, whereas `drawers` refers to the live state. Comparing the whole value at the end
    // shows that nothing but the log panel changed.
    const auto before = drawers;

    log_error("Failed to save model library: disk full");
    run_frames(1);
    perform(action::LoadModel{home.write("broken.glb", "glTF")});
    EXPECT_TRUE(drawers.log_panel_open);
    auto expected = before;
    expected.log_panel_open = true;
    EXPECT_EQ(drawers, expected);
}

TEST_F(Application, SavesTheDocumentsOfTheLoadedModel) {
    const test::RecordingScript dialog("zenity", home / "out.json");
    // Set before `start`, which hands the platform to the state.
    platform.dialog_program = dialog.path();
    const auto& dialogs = start({}, figurine).gui.dialogs;
    run_frames(1);
    const auto saved_by = [&](UiAction action) {
        perform(std::move(action));
        // A save has two stages, the dialog and then the writing, each with a pending value of its
        // own. All four must be empty, or the file could be read before it is complete.
        const auto is_done = [&] {
            return !dialogs.report_save_pending && !dialogs.raw_export_pending && !dialogs.report_saving &&
                   !dialogs.raw_export_saving;
        };
        // Both saves go to the same file, so a timeout returns an empty text rather than what an
        // earlier save left there.
        if (!run_frames_until(is_done)) return std::string();
        return test::file_text(home / "out.json");
    };
    EXPECT_THAT(saved_by(action::SaveInspectionReport{}), HasSubstr(R"("label": "GLTF mesh")"));
    EXPECT_THAT(saved_by(action::ExportRawData{}), HasSubstr(R"("bufferViews": [)"));
}

TEST_F(Application, TheTitleKeepsTheModelsNameThroughAChangeOfLanguage) {
    start({}, figurine);
    run_frames(1);
    // This load fails, so the title still names the figurine; the change of language then has to
    // make the title again from that name.
    perform(action::LoadModel{home.write("broken.glb", "glTF")});
    perform(action::SetLanguage{"ja"});
    EXPECT_EQ(window->title(), "Molvar Kestrune - Quennow.glb");
    // The locale outlives the fixture, so later tests would otherwise run in Japanese.
    set_locale("en");
}

TEST_F(Application, AFileNameThatIsNotUtf8IsJudgedAsItIs) {
    const test::RecordingScript dialog("zenity", home / "out.json");
    platform.dialog_program = dialog.path();
    // The byte 0xFF occurs nowhere in valid UTF-8. The file still opens by its real path, but its
    // name is given as "unknown" in the title and the report.
    const auto model = home.write("Quennow\xFF.glb", test::file_text(figurine));
    const auto& dialogs = start({}, model).gui.dialogs;
    run_frames(1);
    EXPECT_EQ(window->title(), "Molvar Kestrune - unknown");

    perform(action::SaveInspectionReport{});
    ASSERT_TRUE(run_frames_until([&] { return !dialogs.report_save_pending && !dialogs.report_saving; }));
    // With no usable model name, the dialog suggests a plain file name, still in the model's own
    // folder.
    EXPECT_THAT(dialog.next_call(), Contains("--filename=" + home / "model_inspection.json"));
    EXPECT_THAT(test::file_text(home / "out.json"), HasSubstr(R"("file_name": "unknown")"));
}

TEST_F(Application, AModelDroppedBeforeTheFirstFrameWins) {
    auto& app = start({}, "never-opened.glb");
    SDL_Event drop{.drop = {.type = SDL_DROPFILE, .file = const_cast<char*>(figurine.c_str())}};
    // Arrives before any frame has run, while the command line's model is still waiting to be
    // loaded.
    app.handle_event(drop);
    run_frames(2);
    EXPECT_TRUE(app.model.runtime);
    // The path does not exist, so an attempt to open it would have left an error that names it.
    EXPECT_THAT(shown_log(), Not(HasSubstr("never-opened")));
}

TEST_F(Application, AnUnsupportedFileChangesNothingAndABrokenOneOpensTheLog) {
    auto& app = start({}, figurine);
    run_frames(1);
    perform(action::SetShadingMode{ShadingMode::Solid});
    perform(action::SetMatcap{Matcap::Brass});

    // Turned away for its extension alone, before the loaded model is touched; no such file
    // exists.
    perform(action::LoadModel{"notes.txt"});
    EXPECT_TRUE(app.model.runtime);
    EXPECT_EQ(app.gui.view.matcap, Matcap::Brass);

    const auto broken = home.write("broken.glb", "glTF");
    perform(action::LoadModel{broken});
    // The extension is supported, so the load goes ahead and releases the old model together with
    // its inspection and matcap before the content proves unreadable.
    EXPECT_FALSE(app.model.runtime || app.gui.model.model_inspection || app.gui.view.matcap);
    EXPECT_TRUE(app.gui.drawers.log_panel_open);
    EXPECT_EQ(app.gui.model.current_model_path, broken);
    // The title changes only with a successful load, whereas `current_model_path` already names
    // the broken file.
    EXPECT_EQ(window->title(), "Molvar Kestrune - Quennow.glb");

    run_frames(1);
    EXPECT_THAT(shown_log(), HasSubstr("Ignored file picker file with unsupported format: notes.txt (supported: .obj, "
                                       ".glb, .gltf, .fbx, .ply, .stl, .3mf, .pmx, .usd, .usda, .usdc, .usdz)"));
    perform(action::LoadModel{figurine});
    EXPECT_FALSE(app.gui.drawers.log_panel_open);
}

TEST_F(Application, AClickBesideADockedDrawerIsMappedThroughTheViewport) {
    auto& app = start({}, figurine);
    run_frames(4);
    // Narrows the viewport to the left 200 of the window's 640 pixels. The actions are then
    // processed directly, because a frame in between could lay the interface out again and replace
    // this rectangle.
    app.gui.viewport_rect = {0, 0, 200, 400};
    // 100 is the middle of the narrowed viewport and hits the model. 320 is the middle of the
    // whole window but lies outside the viewport, so the click clears the selection; mapped
    // through the window instead, the two results would be swapped.
    for (const auto& [x, stays_selected] : {std::pair{100.0f, true}, {320.0f, false}}) {
        app.model.selection = {0};
        app.commands.push_back(action::ViewportClick{{x, 200}});
        app.process_actions();
        EXPECT_EQ(!app.model.selection.empty(), stays_selected) << x;
    }
}

TEST_F(Application, ShiftAndTheRightButtonTurnTheEnvironmentAndNotTheCamera) {
    auto& app = start({}, figurine);
    run_frames(4);
    const auto target = app.camera.target;
    // The mouse events carry no modifier keys, so Shift is set in SDL's own state, and it must be
    // down when the button is pressed.
    SDL_SetModState(KMOD_LSHIFT);
    app.handle_event({.button = {.type = SDL_MOUSEBUTTONDOWN, .button = SDL_BUTTON_RIGHT, .x = 200, .y = 200}});
    app.handle_event({.motion = {.type = SDL_MOUSEMOTION, .x = 180, .y = 200}});
    SDL_SetModState(KMOD_NONE);
    run_frames(1);
    // Starting from 0, 20 pixels to the left at half a degree each give -10, which is wrapped to
    // 350.
    EXPECT_EQ(app.gui.lighting.environment_rotation, 350.0f);
    EXPECT_EQ(app.camera.target, target);
}

TEST_F(Application, PreferencesComeBackAtTheNextStart) {
    start({}, figurine);
    perform(action::SetTheme{"grid"});
    perform(action::SetAmbientSource{AmbientSource::Color});
    perform(action::SetLanguage{"de"});
    EXPECT_EQ(current_locale(), "de");
    // Puts back only the locale of the process. The saved preference remains "de", and the next
    // start has to read it from the settings.
    set_locale("en");

    const auto& app = start();
    EXPECT_EQ(app.config.language, "de");
    EXPECT_EQ(app.gui.theme.sky_palette.style, SkyStyle::Grid);
    EXPECT_EQ(app.gui.lighting.ambient_source, AmbientSource::Color);
}

TEST_F(Application, ASkinnedModelPlaysAndCostsNothingWhilePaused) {
    SKIP_WITHOUT_SAMPLES();
    auto& app = start({}, test::sample_path("gltf/Fox.glb"));
    app.renderer.wait_for_environments();
    run_frames(4);
    EXPECT_EQ(app.gui.playback.state, PlaybackState::Playing);
    EXPECT_THAT(app.gui.playback.clip_names, testing::ElementsAre("Survey", "Walk", "Run"));

    perform(action::PlayClip{2});
    perform(action::PauseAnimation{});
    // Counted after `perform` has run its two frames, so the pause is already in force and any
    // further draw would be a needless one.
    const auto draws = app.renderer.scene_draw_count();
    run_frames(3);
    EXPECT_EQ(app.gui.playback.selected_clip, 2u);
    EXPECT_EQ(app.renderer.scene_draw_count(), draws);
}

/// Runs frames until the window may rest; false when it still may not after `most` of them.
bool comes_to_rest(State& app, int most) {
    // The demand is asked before each frame, so a window already at rest runs none. At 0.05 s a
    // frame, a bound of 50 covers 2.5 s of the application's time.
    for (int i = 0; i < most; ++i) {
        if (!frame_demand(app, Clock::now()).moving) return true;
        test::must(app.run_frame(Seconds(0.05f)));
    }
    // The loop ends on a frame, whose effect has yet to be judged.
    return !frame_demand(app, Clock::now()).moving;
}

TEST_F(Application,
       AStillModelLetsTheWindowRestAndASlidingDrawerADocumentBeingWrittenANewLogRecordOrAPlayingClipDoesNot) {
    SKIP_WITHOUT_SAMPLES();
    auto& app = start({}, figurine);
    app.renderer.wait_for_environments();
    ASSERT_TRUE(comes_to_rest(app, 200));
    const auto draws = app.renderer.scene_draw_count();

    app.gui.drawers.view_drawer_open = true;
    test::must(app.run_frame(Seconds(0.05f)));
    EXPECT_TRUE(frame_demand(app, Clock::now()).moving) << "the drawer slides";
    EXPECT_TRUE(comes_to_rest(app, 50));
    // The sliding drawer redraws the interface alone; the scene's picture is used again.
    EXPECT_EQ(app.renderer.scene_draw_count(), draws);

    // A document being written says so in the log once it is done, which only a frame can take in.
    spawn_pending(app.gui.dialogs.report_saving, [] { return SavedDocument{.path = "report.json", .written = {}}; });
    EXPECT_TRUE(frame_demand(app, Clock::now()).moving) << "a report is being written";
    EXPECT_TRUE(comes_to_rest(app, 50));
    EXPECT_FALSE(app.gui.dialogs.report_saving.has_value());

    // Logged from another thread, as a worker would, and joined so that the record is certain to
    // be there when the demand is asked.
    std::thread([] { log_error("a worker failed"); }).join();
    EXPECT_TRUE(frame_demand(app, Clock::now()).moving) << "a record waits to be shown";
    EXPECT_TRUE(comes_to_rest(app, 50));
    EXPECT_TRUE(app.gui.drawers.log_panel_open);

    // Queued without running a frame, so that the load itself falls within the frames counted
    // next.
    app.commands.push_back(LoadModelFile{test::sample_path("gltf/Fox.glb")});
    ASSERT_FALSE(comes_to_rest(app, 50)) << "the clip plays";
    perform(action::PauseAnimation{});
    EXPECT_TRUE(comes_to_rest(app, 200));
}

TEST_F(Application, AModelOpenedWhileAnotherWindowHoldsTheLibraryIsEnteredOnceItLetsGo) {
    auto& app = start();
    app.renderer.wait_for_environments();
    auto& library = app.gui.library;
    // With no patience, a save that finds the lock taken gives up at once and sets `save_due`,
    // instead of holding up the frame.
    library.lock_patience = Clock::duration::zero();
    // The lock file lies beside the library, so its folder must exist before the lock can be
    // taken.
    test::must(create_directories(std::string(parent_path(library.path))));
    std::optional held{test::must(FileLock::take(library.path + ".lock", Clock::duration::zero()))};

    app.commands.push_back(LoadModelFile{figurine});
    ASSERT_TRUE(comes_to_rest(app, 200));
    EXPECT_TRUE(app.model.runtime);
    EXPECT_TRUE(load_model_library(library.path).entries.empty());
    ASSERT_TRUE(library.save_due);
    // One reading serves both the demand and the comparison; a second reading would be later and
    // could make the timer look too long.
    const auto now = Clock::now();
    const auto timer = frame_demand(app, now).timer;
    ASSERT_TRUE(timer) << "the retry wakes the window";
    EXPECT_LE(*timer, *library.save_due - now);

    held.reset();
    // Brings the retry forward so that the test need not wait for it.
    library.save_due = Clock::now();
    run_frames(1);
    EXPECT_THAT(library_entry_paths(load_model_library(library.path)), testing::ElementsAre(library_path_of(figurine)));
    EXPECT_FALSE(library.save_due);

    // Quitting before the retry is due still saves what is owed.
    held.emplace(test::must(FileLock::take(library.path + ".lock", Clock::duration::zero())));
    const auto other = library_path_of(home.write("other.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    app.commands.push_back(LoadModelFile{other});
    ASSERT_TRUE(comes_to_rest(app, 200));
    ASSERT_TRUE(library.save_due);
    held.reset();
    // Set before the loop is entered, so that it ends without waiting for the retry; the save that
    // is owed has to be made on the way out.
    app.gui.quit_requested = true;
    test::must(run_event_loop(app));
    EXPECT_THAT(library_entry_paths(load_model_library(library.path)), testing::Contains(other));
}

TEST_F(Application, OnlyWhatAWorkerADialogADownloadAThumbnailOrALogRecordHasToShowWakesTheRestingWindow) {
    // The update check is off and the library's host refuses connections, so that nothing but the
    // case at hand gives the window a reason to wake.
    auto& app = start({.updater = {.check_on_startup = false}, .services = {.hdri_library_host = test::refusing_host}});
    app.renderer.wait_for_environments();
    ASSERT_TRUE(comes_to_rest(app, 200));

    // The cases share one application. Each must come to rest again before the next begins, or its
    // movement would be taken for that of its successor.
    const struct {
        const char* what;
        std::function<void()> begin;
        bool wakes;
    } cases[] = {
        {"a worker finishing",
         [&] {
             spawn_pending(app.gui.dialogs.report_saving,
                           [] { return SavedDocument{.path = "report.json", .written = {}}; });
         },
         true},
        {"a dialog returning", [&] { spawn_pending(app.gui.dialogs.open_model_pending, [] { return std::nullopt; }); },
         true},
        {"a download", [&] { request_hdr_environment(app.environment.library, EnvironmentPreset::Apartment); }, true},
        {"a thumbnail", [&] { app.thumbnail_scheduler.worker->jobs.send({.path = figurine}); }, true},
        {"a log record", [] { std::thread([] { log_error("a worker failed"); }).join(); }, true},
        {"an installer that has started",
         [&] {
             // Set directly, without starting an installer. This state has no result still to
             // come, so it must not keep the window awake.
             app.gui.updater.state = updater_state::InstallerStarted{"2.0.0", "notice"};
         },
         false},
    };
    for (const auto& c : cases) {
        c.begin();
        EXPECT_EQ(frame_demand(app, Clock::now()).moving, c.wakes) << c.what;
        EXPECT_TRUE(comes_to_rest(app, 200)) << c.what;
    }
}

TEST_F(Application, ClipsThatMoveNodesWithoutASkinPlayInTheWindow) {
    SKIP_WITHOUT_SAMPLES();
    auto& app = start({}, test::sample_path("gltf/InterpolationTest.glb"));
    app.renderer.wait_for_environments();
    run_frames(4);
    EXPECT_EQ(app.gui.playback.state, PlaybackState::Playing);
    EXPECT_EQ(app.gui.playback.clip_names.size(), 9u);

    const auto draws = app.renderer.scene_draw_count();
    run_frames(3);
    // Unlike a paused clip, a playing one has to draw the scene again, even where it moves only
    // nodes.
    EXPECT_GT(app.renderer.scene_draw_count(), draws);
}

}  // namespace
}  // namespace kestrune
