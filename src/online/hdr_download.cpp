/*
 * Obtains a panorama for a preset, from the cache file if that decodes and otherwise from the
 * first address that delivers a usable one. Each address gets several attempts, which share one
 * `Download` so that a broken transfer can go on where it stopped. Bytes are decoded before they
 * are cached, and a failed address leaves a message and a reason for the final report. Progress
 * events go out on the way, and the job ends by sending either the image or the failure.
 */
#include "online/hdr_download.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "image/decode.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

constexpr int attempts_per_address = 8;
constexpr std::uint64_t max_download_size = std::uint64_t{64} << 20;
// Keeps the events to about a hundred per address, however small the pieces are.
constexpr float progress_step = 0.01f;
constexpr int partial_content = 206;

/// What the attempts on one address have brought so far.
struct Download {
    std::string bytes;
    std::optional<std::uint64_t> total;
    float reported_fraction = 0.0f;
};

using Kind = HdrFailureReason::Kind;

struct AddressError {
    std::string message;
    HdrFailureReason reason;
};

// The flag matters only to `download_with_resume`, which strips it off by converting to the base
// before passing the error on.
struct AttemptError : AddressError {
    bool is_worth_retrying;
};

// For failures of the connection, where the bytes received so far stay useful and another attempt
// may succeed.
tl::unexpected<AttemptError> interrupted(std::string message) {
    return fail_with(AttemptError{{std::move(message), {Kind::NoConnection}}, true});
}

// For answers that another attempt would hardly change, so the next address is tried at once.
tl::unexpected<AttemptError> refused(std::string message, HdrFailureReason reason = {Kind::BadFile}) {
    return fail_with(AttemptError{{std::move(message), reason}, false});
}

/// A file that is no panorama tells more than a status, and that more than a source that could not be reached.
HdrFailureReason overall_reason(std::span<const AddressError> errors) {
    HdrFailureReason reason{Kind::NoConnection};
    for (const auto& error : errors) {
        if (error.reason.kind == Kind::BadFile) return error.reason;
        // Only the first error status is kept: 404 followed by 500 reports 404, unless a bad file
        // turns up at any address.
        if (error.reason.kind == Kind::ErrorStatus && reason.kind == Kind::NoConnection) reason = error.reason;
    }
    return reason;
}

/// A server that ignores the range starts over.
void take_head(Download& download, const HttpResponse& response) {
    const auto length = response.content_length();
    // Without status 206 the body starts from byte 0, and appending it to what is held would
    // corrupt the file. A length of 0 is taken as unknown.
    if (response.status() != partial_content) {
        download.bytes.clear();
        download.total = length.value_or(0) > 0 ? length : std::nullopt;
    } else if (!download.total && length) {
        // The length of a partial reply covers the remainder only: 400 bytes held and 600 to come
        // make 1000.
        download.total = download.bytes.size() + *length;
    }
}

void report_progress(const HdrJob& job, Download& download) {
    if (!download.total) return;
    const auto fraction =
        std::min(static_cast<float>(download.bytes.size()) / static_cast<float>(*download.total), 1.0f);
    // After a restart from byte 0 the reported fraction stays, so the progress shown never moves
    // back. The last step can be too small to report, so 1.0 may not be sent.
    if (fraction - download.reported_fraction < progress_step) return;
    download.reported_fraction = fraction;
    job.events.send({job.preset, HdrEvent::Progress{fraction}});
}

Result<void, AttemptError> attempt(const HdrJob& job, const std::string& url, Download& download) {
    HttpRequest request{.url = url, .timeouts = job.timeouts};
    // Asks for the rest only: with 400 bytes held, the first one missing has offset 400, hence
    // `bytes=400-`.
    if (!download.bytes.empty()) request.headers = {{"Range", fmt::format("bytes={}-", download.bytes.size())}};
    auto response = http_exchange(request);
    if (!response) return interrupted(response.error().message);
    if (!response->is_success()) {
        return refused(fmt::format("status code {}", response->status()), {Kind::ErrorStatus, response->status()});
    }

    take_head(download, *response);
    // An unknown total compares as less than the limit, so the check inside the loop has to catch
    // an oversized body.
    if (download.total > max_download_size) return refused("response too large");
    for (;;) {
        const auto piece = response->read();
        if (!piece) return interrupted(piece.error().message);
        if (piece->empty()) break;
        download.bytes += as_text(*piece);
        if (download.bytes.size() > max_download_size) return refused("response too large");
        report_progress(job, download);
    }
    // An early end can look like a normal one, and only the total tells them apart. With no total
    // the comparison is false, and the end of the body counts as completion.
    if (download.bytes.size() < download.total) {
        return interrupted(fmt::format("connection closed at {}/{} bytes", download.bytes.size(), *download.total));
    }
    return {};
}

Result<std::string, AddressError> download_with_resume(const HdrJob& job, const std::string& url) {
    Download download;
    for (int attempts = 1;; ++attempts) {
        auto result = attempt(job, url, download);
        if (result) return std::move(download.bytes);
        // The eighth attempt is the last, and its error is the one reported. Attempts follow each
        // other without a pause.
        if (!result.error().is_worth_retrying || attempts == attempts_per_address) {
            return fail_with(AddressError(std::move(result.error())));
        }
    }
}

std::string hdr_part_path(const std::string& cache_path) { return cache_path + ".part"; }

// Writes beside the target and renames, so that an interrupted write leaves no half file under the
// name `read_cache` looks for.
Result<> write_cache(const std::string& path, ByteSpan bytes) {
    TRY(create_directories(std::string(parent_path(path))));
    TRY(write_file(hdr_part_path(path), bytes));
    return rename_file(hdr_part_path(path), path);
}

std::optional<HdrImage> read_cache(const std::string& path) {
    // A missing file is the normal first run and earns no warning.
    if (!is_regular_file(path)) return std::nullopt;
    auto image = read_file(path).and_then(decode_hdr_image);
    if (image) return *std::move(image);
    log_warn("discard broken HDR cache {}: {}", path, image.error().message);
    // Removed so that the next run does not stumble over it again; the caller goes on to download.
    remove_file(path);
    return std::nullopt;
}

Result<HdrImage, AddressError> download_and_cache(const HdrJob& job, const std::string& url) {
    const auto bytes = TRY(download_with_resume(job, url));
    auto image = decode_hdr_image(as_bytes(bytes));
    if (!image) return fail_with(AddressError{image.error().message, {Kind::BadFile}});
    log_info("HDR preset {} downloaded from {}", environment_preset_id(job.preset), url);
    if (job.cache_path) {
        const auto cached = write_cache(*job.cache_path, as_bytes(bytes));
        // The image is already in memory, so a cache that cannot be written costs only a new
        // download next time.
        if (!cached) log_warn("cache HDR {}: {}", *job.cache_path, cached.error().message);
    }
    return *std::move(image);
}

Result<HdrImage, HdrFailure> obtain_image(const HdrJob& job) {
    // Comes before the check for addresses, so a cached preset works even with none configured.
    if (auto cached = job.cache_path ? read_cache(*job.cache_path) : std::nullopt) return *std::move(cached);
    if (job.urls.empty()) {
        return fail_with(HdrFailure{{Kind::NoSource}, "services.hdri_library_host is not set in the configuration"});
    }

    std::vector<AddressError> errors;
    std::vector<std::string> messages;
    for (const auto& url : job.urls) {
        auto image = download_and_cache(job, url);
        if (image) return *std::move(image);
        messages.push_back(fmt::format("{}: {}", url, image.error().message));
        errors.push_back(std::move(image.error()));
    }
    return fail_with(HdrFailure{overall_reason(errors), join(messages, "; ")});
}

}  // namespace

void hdr_download_job(const HdrJob& job) {
    if (auto image = obtain_image(job)) {
        job.events.send({job.preset, *std::move(image)});
    } else {
        job.events.send({job.preset, image.error()});
    }
}

Result<HdrImage> decode_hdr_image(ByteSpan bytes) {
    auto image = TRY(decode_radiance(bytes));
    // A width of 0 needs its own test, because 0x0 would satisfy the ratio. The 64-bit factor
    // keeps the doubling of a large height from wrapping; 2048x1024 passes, 1024x1024 does not.
    if (image.width == 0 || image.width != std::uint64_t{2} * image.height) {
        return fail("expected 2:1 equirect, got {}x{}", image.width, image.height);
    }
    return image;
}

}  // namespace kestrune
