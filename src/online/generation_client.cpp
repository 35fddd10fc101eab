/*
 * Turns the steps of a generation into web requests and checked replies. JSON posts, image uploads
 * and task queries go through `call_api`, which adds the address, key and time limits and passes a
 * reply on only if the exchange, the HTTP status and the service's own code all report success.
 * Downloading a result bypasses it and streams the body to disk under a size limit. No state is
 * kept between calls; what they need comes with the client passed in.
 */
#include "online/generation_client.hpp"

#include "base/encoding.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "online/address.hpp"

namespace kestrune {
namespace {

// Stands in both the Content-Type header and the body, and the two must agree for the parts to be
// found.
constexpr std::string_view multipart_boundary = "----SjxrrkAehiopJiltzrav8CR7QUmjFwEw2fR";

/// The service prints its keys behind a scheme word, which users copy along with them.
std::string authorization(const GenerationClient& client) {
    std::string_view key = client.api_key;
    if (key.starts_with(client.services.api_key_prefix)) key.remove_prefix(client.services.api_key_prefix.size());
    return fmt::format("Bearer {}", key);
}

// A body that cannot be read counts as empty, so the status is reported in any case.
std::string format_http_error(HttpResponse& response) {
    return fmt::format("HTTP {}: {}", response.status(), response.read_text().value_or(""));
}

Result<HttpResponse> send(const HttpRequest& request) {
    auto response = TRY(http_exchange(request));
    if (!response.is_success()) return fail("{}", format_http_error(response));
    return response;
}

// A reply can carry an error code despite a successful HTTP status. A missing code becomes -1 and
// so counts as a failure, which keeps a reply of unexpected shape from passing as good.
Result<> api_error_from_response(const JsonReply& reply) {
    const auto code = reply["code"].integer().value_or(-1);
    if (code != 0) return fail("[{}] {}", code, reply["message"].text().value_or("API error"));
    return {};
}

Result<std::string> api_base_url(const ServicesConfig& services) {
    const auto host = TRY(required_service(services.api_host, "api_host"));
    return fmt::format("https://{}/v3", host);
}

// `path` must begin with a slash, as it is appended directly to the base: `/files` ends up behind
// `/v3`. Headers already in the request are kept, while its address and time limits are
// overwritten.
Result<JsonReply> call_api(const GenerationClient& client, std::string_view path, HttpRequest request) {
    request.url = TRY(api_base_url(client.services));
    request.url += path;
    request.headers.insert(request.headers.begin(), {"Authorization", authorization(client)});
    request.timeouts = client.timeouts;

    auto response = TRY(send(request));
    auto reply = TRY(parse_json_reply(TRY(response.read_text())));
    TRY(api_error_from_response(reply));
    return reply;
}

/// Posts a body and returns the text that the reply's "data" has under the name `wanted`.
Result<std::string> post(const GenerationClient& client, std::string_view path, std::string content_type,
                         std::string_view body, std::string_view wanted) {
    HttpRequest request{
        .method = HttpMethod::Post, .headers = {{"Content-Type", std::move(content_type)}}, .body = as_bytes(body)};
    const auto reply = TRY(call_api(client, path, std::move(request)));
    if (auto text = reply["data"][wanted].text()) return *std::move(text);
    return fail("missing {} in response", wanted);
}

// Whatever is neither png nor webp is labelled as JPEG, so an extension of `jpeg` or `bmp` gives
// `image.jpg` with the type `image/jpeg`. The bytes go in unescaped, framed by the boundary alone.
std::string multipart_image(std::string_view extension, ByteSpan image) {
    const bool is_jpeg = extension != "png" && extension != "webp";
    return fmt::format(
        "--{0}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.{1}\"\r\n"
        "Content-Type: image/{2}\r\n\r\n{3}\r\n--{0}--\r\n",
        multipart_boundary, is_jpeg ? "jpg" : extension, is_jpeg ? "jpeg" : extension, as_text(image));
}

}  // namespace

Result<std::string> post_api_json(const GenerationClient& client, std::string_view path, std::string_view body) {
    return post(client, path, "application/json", body, "task_id");
}

Result<std::string> upload_image_file(const GenerationClient& client, const std::string& path) {
    const auto image = TRY(read_file(path));
    return post(client, "/files", fmt::format("multipart/form-data; boundary={}", multipart_boundary),
                multipart_image(lower_extension(path), image), "file_token");
}

Result<JsonReply> get_task(const GenerationClient& client, std::string_view task_id) {
    // The id is text from the service; encoding keeps a character such as `?` in it from changing
    // the address.
    return call_api(client, "/tasks/" + percent_encode(task_id), {});
}

std::string model_url_from_output(const JsonReply& output) {
    // The order is the preference: `pbr_model` is used only when neither `model_url` nor `model`
    // holds text.
    for (const auto* name : {"model_url", "model", "pbr_model", "base_model"}) {
        if (auto url = output[name].text()) return *std::move(url);
    }
    return {};
}

Result<> download_to_file(const GenerationClient& client, const std::string& url, const std::string& path) {
    if (!to_ascii_lower(url).starts_with("https://")) return fail("the model address is not HTTPS: {}", url);
    const HttpRequest request{.url = url, .timeouts = client.timeouts};
    auto response = TRY(send(request));
    const auto too_large = [&] {
        return fail("the model is larger than the limit of {} bytes", client.max_download_size);
    };
    // An absent length compares as less than any number, so such a reply passes here and is left
    // to the count in the loop. A declared excess is refused before the file is created.
    if (response.content_length() > client.max_download_size) return too_large();

    auto file = TRY(File::create(path, File::IfPresent::Fail));
    for (std::uint64_t size = 0;;) {
        const auto piece = TRY(response.read());
        // An empty piece marks the end of the body.
        if (piece.empty()) return file.finish();
        size += piece.size();
        // Tested before the write, so the file cannot grow past the limit; a reply of exactly the
        // limit is accepted.
        if (size > client.max_download_size) return too_large();
        TRY(file.write(piece));
    }
}

}  // namespace kestrune
