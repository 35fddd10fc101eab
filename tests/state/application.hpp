#pragma once

#include <chrono>
#include <functional>

#include "state/load_model_file.hpp"
#include "state/state.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune::test {

/// The whole application in an off-screen window, with a home folder of its own.
class Application : public testing::Test {
protected:
    State& start(AppConfig config = {}, std::optional<std::string> model_path = std::nullopt) {
        state.reset();
        const auto settings = UserSettings::load();
        settings.apply_to(config);
        // As the program starts: the model is read while the window and the interface are made.
        auto early_model = start_reading_startup_model(model_path, config);
        state.emplace(*window, std::move(config), settings, platform);
        hand_over_startup_model(*state, std::move(model_path), std::move(early_model));
        take_log();
        return *state;
    }

    void run_frames(int count) {
        for (int i = 0; i < count; ++i) must(state->run_frame(Seconds(0.25f)));
    }

    /// Runs frames until `is_done` holds, or fails the test once the bound has passed rather than wait for ever on a
    /// worker or a dialog that never ends.
    bool run_frames_until(const std::function<bool()>& is_done, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!is_done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "still waiting after " << bound.count() << " s";
                return false;
            }
            run_frames(1);
        }
        return true;
    }

    /// As if a panel had asked for it, up to the update that carries it out.
    void perform(UiAction action) {
        state->gui.actions.push_back(std::move(action));
        run_frames(2);
    }

    std::string shown_log() const {
        std::string text;
        for (const auto& entry : state->gui.log.entries) text += entry.message + "\n";
        return text;
    }

    TempDir home;
    ScopedVariable home_variable{"HOME", home.path()};
    Platform platform = host_platform();
    std::unique_ptr<Window> window = must(Window::create({.width = 640, .height = 400, .offscreen = true}));
    std::optional<State> state;
};

}  // namespace kestrune::test
