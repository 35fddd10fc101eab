#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "config/app_config.hpp"
#include "online/generation_task.hpp"

// The main thread's side of generation: one at a time.

namespace kestrune {

namespace generation_status {

struct Idle {};
struct Running {
    std::string status_text;
    std::optional<std::string> task_id;
    float progress = 0.0f;
};
struct Failed {
    std::string message;
};

using Any = std::variant<Idle, Running, Failed>;

}  // namespace generation_status

using GenerationStatus = generation_status::Any;

/// The "Models" folder of the project, or else beside the program.
std::string generated_models_folder();

struct Generation {
    GenerationStatus status;
    /// Downloaded in this run and not opened yet, oldest first.
    std::vector<std::string> generated_models;

    std::string output_folder = generated_models_folder();
    GenerationPacing pacing;
    std::uint64_t max_model_size = max_generated_model_size;

    /// Of the worker that is being followed.
    std::optional<Receiver<GenerationEvent>> events;
    std::shared_ptr<std::atomic<bool>> cancel_flag;

    bool is_running() const { return std::holds_alternative<generation_status::Running>(status); }
};

/// Does nothing while a generation runs. One that cannot start is `Failed` at once.
void start_generation(Generation& generation, const ApiConfig& api, const ServicesConfig& services,
                      GenerationRequest request);

void cancel_generation(Generation& generation);

/// Applies what the worker has reported. Returns the path of a model that has just arrived.
std::optional<std::string> poll_generation_events(Generation& generation);

/// Removes an entry of `generated_models` in order to open it.
std::optional<std::string> take_generated_model(Generation& generation, std::size_t index);

bool has_api_key(const ApiConfig& api);

/// The models of the active profile's provider; never empty.
std::span<const GenerationModel> offered_generation_models(const ApiConfig& api, const ServicesConfig& services);

std::string_view generation_model_name(GenerationModel model, const ServicesConfig& services);

}  // namespace kestrune
