/*
 * Drives a generation from prompt or image to a model file on disk, with a local server as the API
 * and as the download host. `start_generation` hands the work to a worker, whose events
 * `poll_generation_events` applies to the status; `generate` wraps both and returns the path or
 * the failure message. The fixture sets up a run that succeeds, and a test replaces the reply of
 * the step it is about. Other tests call the worker's task directly, or watch cancelling, quitting
 * and a worker that is gone.
 */
#include "online/generation.hpp"

#include <gmock/gmock.h>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/scratch_file.hpp"
#include "support/files.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using test::WebReply;

// Doubled braces are literal ones for the formatter, so members `"task_id":"t"` give
// `{"code":0,"data":{"task_id":"t"}}`. Empty members give an empty `data`, a reply without a
// status.
WebReply api_reply(std::string_view members) { return {fmt::format(R"({{"code":0,"data":{{{}}}}})", members)}; }

// `model_url` is a number here, so each successful run also shows that an address of the wrong
// type is passed over for `pbr_model`.
WebReply success(std::string_view url) {
    return api_reply(fmt::format(R"("status":"success","output":{{"model_url":7,"pbr_model":"{}"}})", url));
}

// `services` reads `server` and `generation` reads `folder`, so both must be declared first. The
// key is stored with its prefix, which is cut off before sending: `Molvar-K secret` goes out as
// `Bearer secret`. The zero interval keeps the polling from slowing the tests.
struct GenerationTest : Test {
    test::WebServer server;
    test::TempDir folder;
    ServicesConfig services{.api_host = server.host(), .api_key_prefix = "Molvar-K "};
    ApiConfig api{.profiles = {{.api_key = "Molvar-K secret"}}};
    Generation generation{.output_folder = folder / "Models", .pacing = {.poll_interval = 0ms}};
    GenerationRequest prompt{.model = GenerationModel::Q1, .text = "a \"red\" fox"};

    // One task id serves all three kinds of generation, so a single task route and a single file
    // complete any of them.
    GenerationTest() {
        for (const auto* kind : {"text-to-model", "image-to-model", "image-to-splat"}) {
            server.on(fmt::format("/v3/generation/{}", kind), {api_reply(R"("task_id":"t")")});
        }
        server.on("/v3/files", {api_reply(R"("file_token":"token")")});
        server.on("/v3/tasks/t", {success(server.url("/result.glb"))});
        server.serve("/result.glb", "model bytes");
    }

    /// The path of the model, or the failure.
    std::string generate(const GenerationRequest& request) {
        // A request that is refused at once has set the failure by the time this returns; the loop
        // then ends after its first poll.
        start_generation(generation, api, services, request);
        std::optional<std::string> path;
        test::poll_until([&] {
            path = poll_generation_events(generation);
            return !generation.is_running();
        });
        // A run that ends with neither a path nor a failure makes `std::get` throw, which fails
        // the test.
        return path ? *path : std::get<generation_status::Failed>(generation.status).message;
    }
};

TEST_F(GenerationTest, APromptBecomesAFileAndTheKeyGoesToTheApiAlone) {
    // An id with a slash, a space and a question mark must stay a single path segment, or it would
    // address another route. The first answer for the task has no status, which means asking again
    // and not failing.
    server.on("/v3/generation/text-to-model", {api_reply(R"("task_id":"../a b?")")});
    server.on("/v3/tasks/../a b?", {api_reply(""), success(server.url("/result.glb"))});

    const auto path = generate(prompt);
    EXPECT_THAT(path, MatchesRegex(".*/Models/molvar_[0-9]+\\.glb"));
    EXPECT_EQ(test::file_text(path), "model bytes");
    EXPECT_THAT(generation.generated_models, ElementsAre(path));

    auto requests = server.take_requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].body, R"({"model":"Q1-20240625","pbr":true,"prompt":"a \"red\" fox","texture":true})");
    EXPECT_EQ(requests[0].headers["Content-Type"], "application/json");
    EXPECT_EQ(requests[1].target, "/v3/tasks/..%2Fa%20b%3F");
    // Submitting and the two polls carry the key. The fourth request is the download, whose
    // address came from a reply, so it must not.
    for (int i : {0, 1, 2}) EXPECT_EQ(requests[i].headers["Authorization"], "Bearer secret");
    EXPECT_FALSE(requests[3].headers.contains("Authorization"));
}

TEST_F(GenerationTest, AnImageIsUploadedAndNamedByItsToken) {
    const std::string boundary = "----SjxrrkAehiopJiltzrav8CR7QUmjFwEw2fR";
    // The upload takes the extension from the file's name in lower case, but not the name itself:
    // `a.WebP` is sent as `image.webp`. The token that comes back is then the `input` of the
    // second request.
    generate({true, GenerationModel::V5_2, folder.write("a.WebP", "pixels")});
    auto requests = server.take_requests();
    EXPECT_EQ(requests.at(0).headers["Content-Type"], "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(requests.at(0).body, "--" + boundary +
                                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.webp\"\r\n"
                                       "Content-Type: image/webp\r\n\r\npixels\r\n--" +
                                       boundary + "--\r\n");
    EXPECT_EQ(requests.at(1).target, "/v3/generation/image-to-model");
    EXPECT_EQ(requests.at(1).body, R"({"input":"token","model":"v5.2-20240917","pbr":true,"texture":true})");

    // Without an extension the image is declared a JPEG. This model also takes no `pbr`, `texture`
    // or model name, so the body is the token alone.
    generate({true, GenerationModel::GaussianSplat, folder.write("photo", "pixels")});
    requests = server.take_requests();
    EXPECT_THAT(requests.at(0).body, HasSubstr("\"image.jpg\"\r\nContent-Type: image/jpeg"));
    EXPECT_EQ(requests.at(1).target, "/v3/generation/image-to-splat");
    EXPECT_EQ(requests.at(1).body, R"({"input":"token"})");
}

TEST_F(GenerationTest, ResultsKeepTheirFormatAndNeverReplaceOneAnother) {
    // The extension must come from the path: the `.obj` in the first query, slash included, has no
    // say. An unknown or missing extension becomes `glb`, so three of the six results compete for
    // names of the same kind.
    const std::array<std::string, 3> cases[] = {
        {"/r.FBX", "?sig=a/b.obj", "fbx"}, {"/r.ply", "#x", "ply"}, {"/a.tar.usdz", "", "usdz"},
        {"/download", "", "glb"},          {"/r.exe", "", "glb"},   {"/r.glb", "", "glb"},
    };
    for (const auto& [path, query, extension] : cases) {
        server.on("/v3/tasks/t", {success(server.url(path + query))});
        // Each file contains its own path, by which the second loop recognises it.
        server.serve(path, path);
        EXPECT_EQ(lower_extension(generate(prompt)), extension) << path;
    }
    for (const auto& [path, query, extension] : cases) {
        // Taking index 0 removes it, so six takes return the results in the order they were made
        // and a seventh finds nothing. The texts would repeat if one file had replaced another.
        EXPECT_EQ(test::file_text(take_generated_model(generation, 0).value()), path);
    }
    EXPECT_EQ(take_generated_model(generation, 0), std::nullopt);
}

TEST_F(GenerationTest, ProgressIsReportedAsAFractionWhicheverWayItIsGiven) {
    // Both scales occur: 57 is a percentage and becomes 0.57, while 0.999 is a fraction already
    // and is kept. The text rounds down, so 99.9 percent reads 99%. The progress of a waiting task
    // is not reported.
    server.on("/v3/tasks/t",
              {api_reply(R"("status":"waiting","progress":9)"), api_reply(R"("status":"running","progress":57)"),
               api_reply(R"("status":"running","progress":0.999)"), success("")});
    auto channel = make_channel<GenerationEvent>();
    // Called on this thread rather than through a worker, so all events are in the channel when it
    // returns and the loop below can read until it is empty.
    run_generation_task({{services, "key"},
                         prompt,
                         folder.path(),
                         generation.pacing,
                         channel.sender,
                         std::make_shared<std::atomic<bool>>()});

    std::vector<std::pair<std::string, float>> reports;
    while (const auto event = channel.receiver.try_receive()) {
        if (const auto* progress = std::get_if<generation_event::Progress>(&*event)) {
            reports.emplace_back(progress->status_text, progress->fraction);
        }
    }
    EXPECT_THAT(reports, ElementsAre(Pair("Submitting task...", 0.0f), Pair("Generating 57%...", 0.57f),
                                     Pair("Generating 99%...", 0.999f), Pair("Downloading model...", 1.0f)));
}

TEST_F(GenerationTest, EachFailureNamesItsStepAndLeavesNoFile) {
    // The 2000-byte body comes with and without its length, as the limit must hold both when it
    // can be checked beforehand and when the bytes have to be counted. An empty `model_url` ends
    // the search, although `model` has a value. A code of `0.0` is not the integer 0 and counts as
    // an error, shown as -1.
    const std::string submit = "/v3/generation/text-to-model";
    // Later steps first, as each case leaves its reply in place.
    const std::tuple<std::string, WebReply, std::string> cases[] = {
        {"/result.glb", {.body = "model bytes", .cut_after = 3}, "Download failed: "},
        {"/result.glb",
         {.body = std::string(2000, 'm'), .announces_length = false},
         "Download failed: the model is larger than the limit of 1024 bytes"},
        {"/result.glb", {std::string(2000, 'm')}, "Download failed: the model is larger than the limit of 1024 bytes"},
        {"/v3/tasks/t", success("http://" + server.host() + "/result.glb"),
         "Download failed: the model address is not HTTPS"},
        {"/v3/tasks/t", success("file:///etc/passwd"), "Download failed: the model address is not HTTPS"},
        {"/v3/tasks/t", api_reply(R"("status":"success","output":{"model_url":"","model":"x"})"), "Model URL is empty"},
        {"/v3/tasks/t", api_reply(R"("status":"banned","message":"no")"), "Generation failed: no"},
        {"/v3/tasks/t", api_reply(R"("status":"expired")"), "Generation failed: unknown error"},
        {"/v3/tasks/t", {"busy", 503}, "Poll failed: HTTP 503: busy"},
        {submit, {R"({"code":2001,"message":"quota"})"}, "Submit task failed: [2001] quota"},
        {submit, {R"({"code":0.0})"}, "Submit task failed: [-1] API error"},
        {submit, {R"({"code":0})"}, "Submit task failed: missing task_id in response"},
        {submit, {"\n<html>"}, "Submit task failed: invalid JSON at line 2 column 1"},
        {submit, {std::string(100'000, '[')}, "Submit task failed: recursion limit exceeded"},
    };
    // The 11 bytes of `model bytes` remain below this, so the other rows are not affected.
    generation.max_model_size = 1024;
    for (const auto& [path, reply, message] : cases) {
        server.on(path, {reply});
        EXPECT_THAT(generate(prompt), StartsWith(message));
    }
    // Listing has to succeed, so the folder exists: it was made for the downloads, and what they
    // had begun to write is gone.
    EXPECT_THAT(test::must(list_directory(generation.output_folder)), IsEmpty());
}

TEST_F(GenerationTest, QuittingInTheMiddleOfADownloadLeavesNoFile) {
    // After three bytes the connection stays open, so the worker is still in the download when the
    // files are removed.
    server.on("/result.glb", {{.body = "model bytes", .cut_after = 3, .stalls = true}});
    // The folder may not exist during the first polls, which counts as having no files.
    const auto files = [&] { return list_directory(generation.output_folder).value_or(std::vector<std::string>()); };
    start_generation(generation, api, services, prompt);
    test::poll_until([&] { return !files().empty(); });

    remove_scratch_files();
    EXPECT_THAT(files(), IsEmpty());
}

TEST_F(GenerationTest, WhatCannotWorkIsRefusedBeforeAnythingIsSent) {
    // Each change below stays in place for the next, which fixes the order of the checks. With
    // host and key both empty the key is reported; with another provider as well, the provider is.
    // An index past the last profile reads as a missing key.
    EXPECT_EQ(generate({.model = GenerationModel::GaussianSplat}), "Gaussian Splat only supports image input");
    services.api_host.clear();
    EXPECT_THAT(generate(prompt), HasSubstr("services.api_host"));
    api.profiles[0].api_key.clear();
    EXPECT_EQ(generate(prompt), "Open API Key not configured");
    api.profiles[0].provider = "other";
    EXPECT_EQ(generate(prompt), "other provider coming soon");
    api.active_profile = 5;
    EXPECT_EQ(generate(prompt), "Open API Key not configured");
    EXPECT_THAT(server.take_targets(), IsEmpty());
}

TEST_F(GenerationTest, ATaskThatNeverEndsIsCancelledOrTimesOut) {
    server.on("/v3/tasks/t", {api_reply(R"("status":"running","progress":50)")});
    start_generation(generation, api, services, prompt);
    test::poll_until([&] {
        // The worker's events reach the status through this call, so without it the progress would
        // stay where it was. 50 percent is exactly 0.5, which makes the comparison exact.
        poll_generation_events(generation);
        return std::get<generation_status::Running>(generation.status).progress == 0.5f;
    });
    cancel_generation(generation);
    EXPECT_FALSE(generation.is_running());
    // Cancelling ends the run for the caller at once, while the worker stops later. Once the count
    // is back to 1, it has let go of the flag and sends nothing into the next run.
    test::poll_until([&] { return generation.cancel_flag.use_count() == 1; });

    generation.pacing.time_limit = 0ms;
    EXPECT_EQ(generate(prompt), "Generation timed out");
}

TEST(Generation, AWorkerThatDiesIsAFailure) {
    // The channel's sender dies with the temporary at the end of this statement. A poll must take
    // the closed channel for a failure, or the status would stay Running for good.
    Generation generation{.status = generation_status::Running{}, .events = make_channel<GenerationEvent>().receiver};
    poll_generation_events(generation);
    EXPECT_TRUE(std::holds_alternative<generation_status::Failed>(generation.status));
}

}  // namespace
}  // namespace kestrune
