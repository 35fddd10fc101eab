#pragma once

#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "infra/http/http.hpp"
#include "online/json_reply.hpp"

// The calls of the generation web API. Each blocks, and none is ever retried.

namespace kestrune {

struct GenerationClient {
    ServicesConfig services;
    std::string api_key;
    HttpTimeouts timeouts{.connect = std::chrono::seconds(15), .idle = std::chrono::seconds(120)};
};

/// Creates a task and returns its id.
Result<std::string> post_api_json(const GenerationClient& client, std::string_view path, std::string_view body);

/// Returns the token by which a task can name the image.
Result<std::string> upload_image_file(const GenerationClient& client, const std::string& path);

/// The whole reply on a task, whose "data" holds its status.
Result<JsonReply> get_task(const GenerationClient& client, std::string_view task_id);

/// The download address in a finished task's "output", empty when there is none.
std::string model_url_from_output(const JsonReply& output);

/// Fetches a result, without the key, into a file that must not exist yet.
Result<> download_to_file(const GenerationClient& client, const std::string& url, const std::string& path);

}  // namespace kestrune
