#pragma once

#include <optional>
#include <string>

namespace kestrune {

struct State;

/// Makes a file the model in the viewport, in place of the last one. A failure leaves no model, an error in the log
/// and the log panel open. `source` says in a warning where an unsupported file came from.
void load_model_file(State& state, const std::string& path, std::string_view source);

/// The program's name, and the file's after a dash once a model has loaded.
std::string window_title(const std::optional<std::string>& model_path);

/// The first time only: loads the command line's model, or else the default one, and lets the splash fade.
void load_startup_model(State& state);

}  // namespace kestrune
