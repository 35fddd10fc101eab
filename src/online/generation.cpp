/*
 * Keeps the main thread's picture of a generation in step with a worker thread that does the
 * blocking work. Starting checks the profile and key, builds a job and spawns the worker; after
 * that the two sides share a channel of events and an atomic cancel flag. Nothing the worker
 * reports shows in `Generation` until it is polled, so polling has to go on while one runs. The
 * remaining functions answer from the configuration which key, models and names go with the active
 * profile.
 */
#include "online/generation.hpp"

#include <array>

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/thread.hpp"
#include "config/folders.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace generation_status;

constexpr std::string_view own_provider = "molvar";

// The index comes from the configuration, so one past the end, which includes index 0 of an empty
// list, gives null instead of a bad read. The pointer aims into `api.profiles` and holds only
// while that list is unchanged.
const ApiProfile* active_profile(const ApiConfig& api) {
    return api.active_profile < api.profiles.size() ? &api.profiles[api.active_profile] : nullptr;
}

// A profile of another provider is turned away before its key is looked at. `has_api_key` also
// fails when there is no active profile, which is what makes `profile->api_key` valid in the last
// line.
Result<std::string> usable_api_key(const ApiConfig& api) {
    const auto* profile = active_profile(api);
    if (profile && profile->provider != own_provider) return fail("{} provider coming soon", profile->provider);
    if (!has_api_key(api)) return fail("{}", tr("molvar_api.err_no_api_key"));
    return profile->api_key;
}

Result<> start_worker(Generation& generation, const ApiConfig& api, const ServicesConfig& services,
                      GenerationRequest request) {
    auto api_key = TRY(usable_api_key(api));
    auto channel = make_channel<GenerationEvent>();
    // Every run gets a flag of its own, so a new run cannot undo the cancellation of an old worker
    // that is still winding down.
    auto cancel_flag = std::make_shared<std::atomic<bool>>(false);
    GenerationJob job{
        .client = {.services = services, .api_key = std::move(api_key), .max_download_size = generation.max_model_size},
        .request = std::move(request),
        .output_folder = generation.output_folder,
        .pacing = generation.pacing,
        .events = channel.sender.for_job(),
        .cancelled = cancel_flag};
    TRY(spawn_thread("generation-worker", [job = std::move(job)] { run_generation_task(job); }));

    // Stored only after the thread has been spawned, so that a failed start leaves the receiver
    // and the flag as they were.
    generation.events = std::move(channel.receiver);
    generation.cancel_flag = std::move(cancel_flag);
    return {};
}

// Dropping the receiver parts `Generation` from its worker: what that one sends later is no longer
// read. The flag stays until the next start replaces it.
void finish(Generation& generation, GenerationStatus status) {
    generation.events.reset();
    generation.status = std::move(status);
}

}  // namespace

std::string generated_models_folder() {
    const auto program_folder = executable_directory();
    auto root = find_project_root(working_directory());
    if (!root) root = find_project_root(program_folder);
    return join_path(root.value_or(program_folder.value_or(".")), "Models");
}

void start_generation(Generation& generation, const ApiConfig& api, const ServicesConfig& services,
                      GenerationRequest request) {
    if (generation.is_running()) return;
    if (const auto started = start_worker(generation, api, services, std::move(request))) {
        generation.status = Running{std::string(tr("molvar_api.status_submitting"))};
    } else {
        generation.status = Failed{started.error().message};
    }
}

// Does not wait for the worker, which looks at the flag only between polls and may still complete
// a download already under way. The status is `Idle` at once, so a new generation can start
// meanwhile.
void cancel_generation(Generation& generation) {
    if (generation.cancel_flag) *generation.cancel_flag = true;
    finish(generation, Idle{});
}

// `Completed` and `Failed` reset the receiver from inside the loop, which is why the loop tests
// `generation.events` anew on each turn.
std::optional<std::string> poll_generation_events(Generation& generation) {
    std::optional<std::string> arrived;
    const Overloaded apply{
        [&](generation_event::TaskCreated& event) {
            generation.status = Running{polling_text(0.0f), std::move(event.task_id)};
        },
        [&](generation_event::Progress& event) {
            // Changes the fields in place, because a fresh `Running` would lose the task id that
            // `TaskCreated` brought.
            if (auto* running = std::get_if<Running>(&generation.status)) {
                running->status_text = std::move(event.status_text);
                running->progress = event.fraction;
            }
        },
        [&](generation_event::Completed& event) {
            arrived = generation.generated_models.emplace_back(std::move(event.path));
            finish(generation, Idle{});
        },
        [&](generation_event::Failed& event) { finish(generation, Failed{std::move(event.message)}); },
    };

    while (auto event = generation.events ? generation.events->try_receive() : std::nullopt) std::visit(apply, *event);
    if (generation.events && generation.events->is_closed()) {
        // Still running on a closed channel means that no last event was applied. Left like that,
        // the status would make `start_generation` refuse until someone cancels.
        if (generation.is_running()) generation.status = Failed{"The generation worker ended unexpectedly"};
        generation.events.reset();
    }
    return arrived;
}

std::optional<std::string> take_generated_model(Generation& generation, std::size_t index) {
    auto& models = generation.generated_models;
    if (index >= models.size()) return std::nullopt;
    auto path = std::move(models[index]);
    models.erase(models.begin() + static_cast<std::ptrdiff_t>(index));
    return path;
}

bool has_api_key(const ApiConfig& api) {
    const auto* profile = active_profile(api);
    return profile && !profile->api_key.empty();
}

std::span<const GenerationModel> offered_generation_models(const ApiConfig& api, const ServicesConfig& services) {
    using enum GenerationModel;
    static constexpr std::array own_models{V5_2, V5_1, V4_6, Q1};
    static constexpr std::array second_provider_models{SecondProvider};

    const auto* profile = active_profile(api);
    // An empty provider is ruled out first, or it would match a `second_provider` that is empty as
    // well.
    if (profile && !profile->provider.empty() && profile->provider == services.second_provider) {
        return second_provider_models;
    }
    return own_models;
}

// `SecondProvider` is 255 and must be answered before the lookup, which has five names. The others
// index it by enum value, 0 to 4, so its order has to follow the enum.
std::string_view generation_model_name(GenerationModel model, const ServicesConfig& services) {
    constexpr std::array names{"Molvar 5.2", "Molvar 5.1", "Molvar 4.6", "Molvar Q1", "Gaussian Splat"};
    if (model == GenerationModel::SecondProvider) return services.second_provider_model;
    return names[static_cast<std::size_t>(model)];
}

}  // namespace kestrune
