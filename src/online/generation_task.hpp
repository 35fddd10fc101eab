#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "base/channel.hpp"
#include "online/generation_client.hpp"
#include "online/generation_request.hpp"

namespace kestrune {

namespace generation_event {

struct TaskCreated {
    std::string task_id;
};
struct Progress {
    std::string status_text;
    float fraction;
};
struct Completed {
    std::string path;
};
struct Failed {
    std::string message;
};

using Any = std::variant<TaskCreated, Progress, Completed, Failed>;

}  // namespace generation_event

using GenerationEvent = generation_event::Any;

struct GenerationPacing {
    std::chrono::milliseconds poll_interval = std::chrono::seconds(2);
    std::chrono::milliseconds time_limit = std::chrono::seconds(600);
};

struct GenerationJob {
    GenerationClient client;
    GenerationRequest request;
    std::string output_folder;
    GenerationPacing pacing;
    Sender<GenerationEvent> events;
    /// Looked at before each poll.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

/// Submits the request, polls the task and downloads its result, blocking all the while. The last event is `Completed`
/// or `Failed`, unless the job was cancelled.
void run_generation_task(const GenerationJob& job);

/// "Generating 57%..." in the current locale.
std::string polling_text(float fraction);

}  // namespace kestrune
