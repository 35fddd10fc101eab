/*
 * Carries out one generation from start to end on the thread that calls it. `generate` checks the
 * request, creates the task, polls until it ends, downloads under a temporary name and then gives
 * the file its lasting one. Each step feeds the next, and the first error ends the job and becomes
 * the `Failed` event. The job is only read, and reports leave through its event channel. The
 * cancel flag may be set by another thread meanwhile, and only the polling loop looks at it.
 */
#include "online/generation_task.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>
#include <thread>

#include "base/file.hpp"
#include "base/json_writer.hpp"
#include "base/math.hpp"
#include "base/path.hpp"
#include "base/scratch_file.hpp"
#include "base/text.hpp"
#include "online/address.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace generation_event;

// Indexed by the value of `GenerationModel`, so the order must follow the enum. `GaussianSplat`
// and `SecondProvider` have no entry and must not reach the lookup.
constexpr std::array version_ids{"v5.2-20240917", "v5.1-20240402", "v4.6-20231108", "Q1-20240625"};
constexpr std::array result_extensions{"glb",  "fbx",  "obj",   "stl", "usd", "gltf", "usdz",
                                       "usda", "usdc", "splat", "ply", "3mf", "pmx"};
// A final status missing from this list would be polled until the time limit.
constexpr std::array ended_statuses{"failed", "banned", "cancelled", "expired"};

template <class List>
bool is_one_of(const List& list, std::string_view word) {
    return std::ranges::find(list, word) != list.end();
}

/// Puts the error of a step into the translated text that says which step it was.
template <class T>
Result<T> explained(std::string_view key, Result<T> result) {
    if (!result) return fail("{}", tr(key, {{"msg", result.error().message}}));
    return result;
}

/// `source` is the prompt or the image's token. The members are in the order of their names.
std::string task_body(const GenerationRequest& request, std::string_view source) {
    JsonWriter json(JsonWriter::Layout::Compact);
    json.object([&] {
        if (request.is_image) json.member("input", source);
        // Leaves the lambda, not the function: the body of a splat holds `input` alone, and its
        // enum value 4 stays away from the four version ids.
        if (request.model == GenerationModel::GaussianSplat) return;
        json.member("model", version_ids[static_cast<std::size_t>(request.model)]);
        json.member("pbr", true);
        if (!request.is_image) json.member("prompt", source);
        json.member("texture", true);
    });
    return json.finish();
}

// Has to come before `task_body`: `SecondProvider`, being 255, would index far past `version_ids`,
// and a splat made from a prompt would be sent as an empty object.
Result<> check_request(const GenerationRequest& request, const ServicesConfig& services) {
    if (request.model == GenerationModel::SecondProvider) {
        return fail("The {} provider is not implemented yet", services.second_provider);
    }
    if (request.model == GenerationModel::GaussianSplat && !request.is_image) {
        return fail("Gaussian Splat only supports image input");
    }
    return {};
}

Result<std::string> create_task(const GenerationClient& client, const GenerationRequest& request) {
    if (!request.is_image) return post_api_json(client, "/generation/text-to-model", task_body(request, request.text));

    // For an image the request's text is a local path, which means nothing to the service, so the
    // token from the upload takes its place.
    const auto token = TRY(upload_image_file(client, request.text));
    const bool is_splat = request.model == GenerationModel::GaussianSplat;
    return post_api_json(client, is_splat ? "/generation/image-to-splat" : "/generation/image-to-model",
                         task_body(request, token));
}

/// The service reports either a fraction or per cent.
float progress_fraction(const JsonReply& task) {
    // A missing number counts as 0. Above 1 it is read as per cent: 57 gives 0.57, while 0.57 and
    // 1 stay as they are.
    const auto progress = static_cast<float>(task["progress"].number().value_or(0.0));
    return progress > 1.0f ? progress / 100.0f : progress;
}

/// The download address, or nothing when the job was cancelled.
Result<std::optional<std::string>> await_result(const GenerationJob& job, std::string_view task_id) {
    // The limit also covers the time spent in requests. With the default interval of 2 s and limit
    // of 600 s, there are at most about 300 polls.
    for (const auto created = Clock::now();;) {
        std::this_thread::sleep_for(job.pacing.poll_interval);
        // Read after the sleep, so that a cancellation during the wait spares the next request.
        // One that comes after success goes unnoticed, and the download proceeds.
        if (*job.cancelled) return std::nullopt;
        if (Clock::now() - created > job.pacing.time_limit) return fail("Generation timed out");

        const auto reply = TRY(explained("molvar_api.err_poll_failed", get_task(job.client, task_id)));
        const auto& task = reply["data"];
        // A task without a status is polled on like a waiting one, and so is one with a word that
        // is not handled below.
        const auto status = task["status"].text().value_or("queued");
        if (status == "success") return model_url_from_output(task["output"]);
        if (is_one_of(ended_statuses, status)) {
            const auto reason = task["message"].text().value_or(reply["message"].text().value_or("unknown error"));
            return fail("{}", tr("molvar_api.err_generation_failed", {{"msg", reason}}));
        }

        const auto fraction = progress_fraction(task);
        job.events.send(status == "running" ? Progress{polling_text(fraction), fraction}
                                            : Progress{std::string(tr("molvar_api.status_submitting")), 0.0f});
    }
}

std::string result_extension(std::string_view url) {
    const auto name = last_segment(url);
    // Without a dot `rfind` gives `npos`, and adding 1 wraps to 0, so the whole name is tested.
    auto extension = to_ascii_lower(name.substr(name.rfind('.') + 1));
    // Only listed extensions get into a file name: `FBX` becomes `fbx`, and anything unknown
    // becomes `glb`.
    return is_one_of(result_extensions, extension) ? extension : "glb";
}

/// Names a finished download after the present second, with a number when that name is taken.
Result<std::string> publish(const std::string& download, std::string_view extension) {
    const auto seconds = std::max<std::time_t>(WallClock::to_time_t(WallClock::now()), 0);
    for (int copy = 1;; ++copy) {
        const auto suffix = copy == 1 ? "" : fmt::format("_{}", copy);
        auto path = join_path(parent_path(download), fmt::format("molvar_{}{}.{}", seconds, suffix, extension));
        // Trying the rename instead of asking first leaves no gap in which another file could take
        // the name. In second 1000 the first model becomes `molvar_1000.glb` and the next
        // `molvar_1000_2.glb`.
        const auto renamed = rename_without_replacing(download, path);
        if (renamed) return path;
        // Any other error would most likely return for every number and keep the loop going.
        if (renamed.error().system_code != EEXIST) return fail_with(renamed.error());
    }
}

Result<std::string> download_model(const GenerationJob& job, const std::string& url) {
    // The random name suits `download_to_file`, which insists on a new file. Lying in the output
    // folder, the file can be renamed without crossing file systems, and a model gets its lasting
    // name only once it is complete.
    const ScratchFile download(join_path(job.output_folder, fmt::format(".download-{:08x}", std::random_device()())));
    TRY(download_to_file(job.client, url, download.path()));
    return publish(download.path(), result_extension(url));
}

Result<> generate(const GenerationJob& job) {
    TRY(check_request(job.request, job.client.services));
    const auto task_id = TRY(explained("molvar_api.err_submit_failed", create_task(job.client, job.request)));
    job.events.send(TaskCreated{task_id});

    const auto url = TRY(await_result(job, task_id));
    // Cancelled: this counts as success and sends no last event, since `cancel_generation` has
    // already set the status and dropped the receiver.
    if (!url) return {};

    job.events.send(Progress{std::string(tr("molvar_api.status_downloading")), 1.0f});
    if (url->empty()) return fail("{}", tr("molvar_api.err_empty_model_url"));
    // Must precede the download, whose temporary file lies in this folder.
    TRY(explained("molvar_api.err_create_dir", create_directories(job.output_folder)));
    auto path = TRY(explained("molvar_api.err_download_failed", download_model(job, *url)));
    job.events.send(Completed{std::move(path)});
    return {};
}

}  // namespace

void run_generation_task(const GenerationJob& job) {
    if (const auto result = generate(job); !result) job.events.send(Failed{result.error().message});
}

std::string polling_text(float fraction) {
    // The fraction can stem from the service and is not clamped, and a plain cast of a negative or
    // huge float to an unsigned type is undefined.
    const auto percent = saturating_cast<std::uint32_t>(fraction * 100.0f);
    return tr("molvar_api.status_polling", {{"progress", std::to_string(percent)}});
}

}  // namespace kestrune
