#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/time.hpp"

namespace kestrune::probe {

/// Builds frames of the interface while the pointer scrolls through a library of that size. Returns the cost of one.
Seconds library_frame_cost(std::size_t entries);

enum class Motion { Still, Orbit };

/// The cost of one finished frame of the whole application with the model in view.
Result<Seconds> window_frame_cost(const std::string& model_path, Motion motion);

/// The processor time that the application's own loop spends in one second with the model in view and no input.
Result<Seconds> idle_cost(const std::string& model_path);

/// The time until the application has finished its first frame or, with a model, the first frame that shows it.
Result<Seconds> launch_cost(const std::optional<std::string>& model_path);

/// The least that any program with a window costs: opens one, and clears it.
Result<Seconds> bare_window_cost();

}  // namespace kestrune::probe
