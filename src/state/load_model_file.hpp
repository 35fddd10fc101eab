#pragma once

#include <optional>
#include <string>

namespace kestrune {

struct AppConfig;
struct EarlyModel;
struct State;

/// Makes a file the model in the viewport, in place of the last one. A failure leaves no model, an error in the log
/// and the log panel open. `source` says in a warning where an unsupported file came from.
void load_model_file(State& state, const std::string& path, std::string_view source);

/// The program's name, and the file's after a dash once a model has loaded.
std::string window_title(const std::optional<std::string>& model_path);

/// Starts reading the command line's model before the window is made, so that the window and the interface are made
/// meanwhile. Nothing for a file whose kind is not read.
std::optional<EarlyModel> start_reading_startup_model(const std::optional<std::string>& path, const AppConfig& config);

/// Gives the application the command line's model and its read, if one was started; thumbnails wait for it.
void hand_over_startup_model(State& state, std::optional<std::string> path, std::optional<EarlyModel> early);

/// The first time only: shows the command line's model, or else loads the default one, and lets the splash fade.
void load_startup_model(State& state);

}  // namespace kestrune
