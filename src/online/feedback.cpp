/*
 * Sends a user's report, and the model it concerns if there is one, to object storage.
 * `submit_feedback` fetches temporary credentials, uploads the model, and then uploads a JSON
 * report that names the model's object. That order matters: the report needs the key, and a failed
 * model upload ends the submission before a report is sent. Both uploads go through
 * `put_object_signed`, which signs each request with the fetched secret.
 */
#include "online/feedback.hpp"

#include <thread>

#include "base/digest.hpp"
#include "base/encoding.hpp"
#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/json_writer.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "infra/http/http.hpp"
#include "online/address.hpp"
#include "online/json_reply.hpp"

namespace kestrune {
namespace {

/// The version of the report, which is not the application's.
constexpr std::string_view report_version = "0.0.5";

// The fields of one reply belong together: the token goes with the key and secret it was issued
// with, and the prefix is put before object names as it is, with no separator added.
struct StsCredentials {
    std::string access_key_id;
    std::string access_key_secret;
    std::string security_token;
    std::string region;
    std::string bucket;
    std::string upload_prefix;
};

/// A member that becomes part of a host name, where any other character could send the upload elsewhere.
Result<std::string> host_label_field(const JsonReply& json, std::string_view name) {
    auto label = TRY(json.text_field(name));
    // Dots, slashes and capitals are refused along with the empty label: "a-1" passes, "a.b" and
    // "A1" do not.
    if (label.empty() || label.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != label.npos) {
        return fail("invalid value in the field `{}`", name);
    }
    return label;
}

Result<StsCredentials> read_credentials(const JsonReply& json) {
    StsCredentials credentials;
    credentials.access_key_id = TRY(json.text_field("accessKeyId"));
    credentials.access_key_secret = TRY(json.text_field("accessKeySecret"));
    credentials.security_token = TRY(json.text_field("securityToken"));
    // The field must be present, or the reply is rejected, but its value is not kept. Credentials
    // are fetched anew for each submission.
    TRY(json.text_field("expiration"));
    credentials.region = TRY(host_label_field(json, "region"));
    credentials.bucket = TRY(host_label_field(json, "bucket"));
    credentials.upload_prefix = TRY(json.text_field("uploadPrefix"));
    return credentials;
}

Result<StsCredentials> request_credentials(std::string_view token_host) {
    auto response = http_fetch({.url = fmt::format("https://{}/sts/token", token_host)});
    // The request and the parsing put different words before their errors, so the message tells
    // which step failed.
    if (!response) return fail("获取 STS 凭证失败: {}", response.error().message);
    auto credentials = parse_json_record(TRY(response->read_text()), read_credentials);
    if (!credentials) return fail("解析 STS 凭证失败: {}", credentials.error().message);
    return credentials;
}

Result<> put_object_signed(const StsCredentials& credentials, std::string_view endpoint, std::string_view key,
                           ByteSpan body, const std::string& content_type) {
    // Formatted once, because the signed text and the Date header must hold the same string; two
    // calls could fall into different seconds.
    const auto date = format_utc_time(WallClock::now(), "%a, %d %b %Y %H:%M:%S GMT");
    // The empty line stands for the content digest, which is not sent.
    const auto to_sign = fmt::format("PUT\n\n{}\n{}\nx-oss-security-token:{}\n/{}/{}", content_type, date,
                                     credentials.security_token, credentials.bucket, key);
    // The signature covers method, content type, date, token, bucket and key, so a change to one
    // of these headers must be made in the signed text as well. The bucket is part of the signed
    // path but not of the URL's: bucket "b" and key "p/x" sign "/b/p/x", while the URL's path is
    // "/p/x". The key is signed as it is and percent-encoded only in the URL.
    const auto signature = encode_base64(hmac_sha1(as_bytes(credentials.access_key_secret), as_bytes(to_sign)));

    const HttpRequest request{
        .method = HttpMethod::Put,
        .url = fmt::format("{}/{}", endpoint, percent_encode(key, "/")),
        .headers = {{"Authorization", fmt::format("OSS {}:{}", credentials.access_key_id, signature)},
                    {"Content-Type", content_type},
                    {"Date", date},
                    {"x-oss-security-token", credentials.security_token}},
        .body = body};
    // Only success matters here; the reply's content is not used.
    TRY(http_fetch(request));
    return {};
}

// Expects the extension in lower case and without its dot; "GLB" would fall through to the general
// type.
std::string model_content_type(std::string_view extension) {
    if (extension == "glb" || extension == "gltf") return "model/gltf-binary";
    if (extension == "obj") return "text/plain";
    if (extension == "stl") return "application/vnd.ms-pki.stl";
    return "application/octet-stream";
}

/// Returns the key of the new object.
Result<std::string> upload_model(const StsCredentials& credentials, std::string_view endpoint,
                                 const std::string& path) {
    const auto status = file_status(path);
    if (!status) return fail("读取模型文件信息失败: {}", status.error().message);
    // Checked before the file is read, so that an oversized one does not fill the memory. A file
    // of exactly the limit passes.
    if (in_mib(status->size) > max_feedback_model_mib) {
        return fail("模型文件过大（{:.1f} MB），限制 {} MB", in_mib(status->size), max_feedback_model_mib);
    }
    const auto bytes = read_file(path);
    if (!bytes) return fail("读取模型文件失败: {}", bytes.error().message);

    const auto extension = file_extension(path).value_or("bin");
    // The file's own name does not go into the key, only its extension: prefix "p/" and
    // "robot.obj" give "p/model.obj". An extension that is not valid UTF-8 becomes "bin", since
    // the key is also written into the JSON report.
    auto key = fmt::format("{}model.{}", credentials.upload_prefix, is_valid_utf8(extension) ? extension : "bin");
    TRY(put_object_signed(credentials, endpoint, key, *bytes, model_content_type(lower_extension(path))));
    return key;
}

void write_system_info(JsonWriter& json, const FeedbackSystemInfo& info) {
    json.object([&] {
        json.member("os", info.os);
        json.member("cpu", info.cpu);
        json.member("gpu", info.gpu);
        json.member("total_memory_gb", info.total_memory_gb);
    });
}

void write_log_entry(JsonWriter& json, const LogEntry& entry) {
    json.object([&] {
        json.member("timestamp", entry.time);
        json.member("level", log_level_name(entry.level));
        json.member("message", entry.message);
    });
}

// `logs` is written even when there are no entries, whereas `system_info` and `model_file_key` are
// left out when absent, so a reader must not count on those two.
std::string report_json(const Feedback& feedback, const std::optional<std::string>& model_file_key) {
    JsonWriter json(JsonWriter::Layout::Compact);
    json.object([&] {
        json.member("app_version", report_version);
        json.member("submitted_at", format_utc_time(WallClock::now(), "%Y-%m-%dT%H:%M:%SZ"));
        json.member("description", feedback.description);
        // The key has to be written before the object that is its value, which is why it is passed
        // in as the argument.
        if (feedback.system_info) write_system_info(json.key("system_info"), *feedback.system_info);
        json.key("logs").array([&] {
            for (const auto& entry : feedback.logs) write_log_entry(json, entry);
        });
        if (model_file_key) json.member("model_file_key", *model_file_key);
    });
    return json.finish();
}

}  // namespace

// Describes the processor by its number of cores only and does not set `gpu`. Memory goes from
// bytes to MiB and then to GiB: 16384 MiB become 16.
FeedbackSystemInfo describe_system(const Platform& platform) {
    const auto cores = std::thread::hardware_concurrency();
    // The standard lets `hardware_concurrency` return 0 when the number cannot be found, hence the
    // "unknown".
    return {.os = fmt::format("{} {}", platform.os_name, platform.architecture),
            .cpu = cores > 0 ? fmt::format("{} cores", cores) : "unknown",
            .total_memory_gb = static_cast<float>(in_mib(installed_memory()) / 1024)};
}

Result<> submit_feedback(const Feedback& feedback, const ServicesConfig& services) {
    // Both settings are checked before the first request, so an incomplete configuration fails
    // without any network traffic.
    const auto token_host = TRY(required_service(services.token_host, "token_host"));
    const auto storage_domain = TRY(required_service(services.storage_domain, "storage_domain"));
    const auto credentials = TRY(request_credentials(token_host));
    // The bucket is part of the host name: bucket "b", region "r" and domain "d" give the host
    // "b.oss-r.d". Both labels were checked when the credentials were read.
    const auto endpoint = fmt::format("https://{}.oss-{}.{}", credentials.bucket, credentials.region, storage_domain);

    std::optional<std::string> model_file_key;
    if (feedback.model_path) model_file_key = TRY(upload_model(credentials, endpoint, *feedback.model_path));
    // Uses the same prefix as the model, so the two objects of a submission lie side by side.
    return put_object_signed(credentials, endpoint, credentials.upload_prefix + "feedback.json",
                             as_bytes(report_json(feedback, model_file_key)), "application/json");
}

}  // namespace kestrune
