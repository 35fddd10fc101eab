#pragma once

#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "infra/http/http.hpp"
#include "online/json_reply.hpp"

// The calls of the generation web API. Each blocks, and none is ever retried.

namespace kestrune {

/// A generated model is some tens of megabytes; a reply far beyond that is refused rather than written to disk.
inline constexpr std::uint64_t max_generated_model_size = std::uint64_t{512} << 20;

struct GenerationClient {
    ServicesConfig services;
    std::string api_key;
    HttpTimeouts timeouts{.connect = std::chrono::seconds(15), .idle = std::chrono::seconds(120)};
    std::uint64_t max_download_size = max_generated_model_size;
};

/// Creates a task and returns its id.
Result<std::string> post_api_json(const GenerationClient& client, std::string_view path, std::string_view body);

/// Returns the token by which a task can name the image.
Result<std::string> upload_image_file(const GenerationClient& client, const std::string& path);

/// The whole reply on a task, whose "data" holds its status.
Result<JsonReply> get_task(const GenerationClient& client, std::string_view task_id);

/// The download address in a finished task's "output", empty when there is none.
std::string model_url_from_output(const JsonReply& output);

/// Fetches a result over HTTPS, without the key, into a file that must not exist yet. A reply larger than
/// `max_download_size` fails, and what it left in the file is for the caller to remove.
Result<> download_to_file(const GenerationClient& client, const std::string& url, const std::string& path);

}  // namespace kestrune
