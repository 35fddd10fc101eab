#include "online/update_jobs.hpp"

#include <algorithm>

#include "base/digest.hpp"
#include "base/encoding.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "online/address.hpp"
#include "online/version.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace updater_event;
using Kind = UpdateError::Kind;
using Events = Sender<UpdaterEvent>;

constexpr std::size_t hash_chunk_size = 64 << 10;
constexpr auto progress_interval = std::chrono::milliseconds(150);

void log_try_next(const Events& events, std::string_view url, const UpdateError& error) {
    events.send(Log{tr("updater.log_try_next_endpoint", {{"url", url}, {"message", update_error_message(error)}})});
}

CheckFinished check_manifest_url(const std::string& url, const UpdateContext& context) {
    const auto manifest = TRY(fetch_update_manifest(url, context));
    const auto running = TRY(parse_lenient_version(current_version));
    if (TRY(parse_lenient_version(manifest.version)) <= running) return std::nullopt;
    auto asset = TRY(find_platform_asset(manifest, context));
    return AvailableUpdate{manifest.version, manifest.notes, manifest.published_at, std::move(asset)};
}

std::string update_file_name(std::string_view version, std::string_view url) {
    const auto name = last_segment(url);
    return name.empty() ? fmt::format("molvar-kestrune-{}.bin", version) : std::string(name);
}

std::string sanitize_file_name(std::string_view name) {
    std::string safe;
    while (!name.empty()) {
        const char first = name.front();
        safe += is_ascii_letter(first) || is_ascii_digit(first) || first == '-' || first == '.' ? first : '_';
        take_code_point(name);
    }
    return safe;
}

DownloadedUpdate installer_for(const std::string& version, const PlatformAsset& asset, const UpdateContext& context) {
    const auto name = sanitize_file_name(update_file_name(version, asset.url));
    return {version, join_path(context.download_folder, name), to_ascii_lower(asset.sha256)};
}

Result<Sha256Digest> hash_file(const std::string& path) {
    const auto file = TRY(File::open(path));
    Sha256 hash;
    Bytes chunk;
    for (std::uint64_t offset = 0; offset < file.size(); offset += chunk.size()) {
        chunk.resize(std::min<std::uint64_t>(hash_chunk_size, file.size() - offset));
        TRY(file.read_at(offset, chunk));
        hash.update(chunk);
    }
    return hash.finish();
}

UpdateResult<> check_digest(const Sha256Digest& digest, std::string_view expected) {
    const auto actual = encode_hex(digest);
    if (actual == expected) return {};
    return fail_update(Kind::HashMismatch, fmt::format("expected {}, got {}", expected, actual));
}

Result<> remove_files_in(const std::string& folder) {
    const auto names = TRY(list_directory(folder));
    for (const auto& name : names) {
        if (const auto path = join_path(folder, name); is_regular_file(path)) remove_file(path);
    }
    return {};
}

Result<Sha256Digest> save_body(HttpResponse& response, File& file, const std::string& version, const Events& events) {
    DownloadProgress progress{.version = version, .total = response.content_length()};
    Sha256 hash;
    for (auto next_report = Clock::now();;) {
        const auto piece = TRY(response.read());
        if (piece.empty()) break;
        TRY(file.write(piece));
        hash.update(piece);
        progress.downloaded += piece.size();
        if (Clock::now() >= next_report) {
            events.send(progress);
            next_report = Clock::now() + progress_interval;
        }
    }
    TRY(file.finish());
    events.send(progress);
    return hash.finish();
}

DownloadFinished download_asset(const std::string& version, const PlatformAsset& asset, const UpdateContext& context,
                                const Events& events) {
    auto installer = installer_for(version, asset, context);
    TRY(failing_as(Kind::Io, remove_files_in(context.download_folder)));

    const HttpRequest request{.url = asset.url, .timeouts = context.timeouts};
    auto response = TRY(failing_as(Kind::Download, http_fetch(request)));
    auto file = TRY(failing_as(Kind::Io, File::create(installer.path, File::IfPresent::Fail)));
    events.send(Log{tr("updater.log_download_start", {{"url", asset.url}})});

    const auto saved = failing_as(Kind::Io, save_body(response, file, version, events)).and_then([&](auto digest) {
        return check_digest(digest, installer.sha256);
    });
    if (saved) return installer;
    remove_file(installer.path);
    return fail_with(saved.error());
}

/// Nothing when the manifest announces another version.
UpdateResult<std::optional<PlatformAsset>> find_other_source(const std::string& manifest_url, std::string_view version,
                                                             const UpdateContext& context) {
    const auto manifest = TRY(fetch_update_manifest(manifest_url, context));
    const auto announced = TRY(parse_lenient_version(manifest.version));
    if (announced != TRY(parse_lenient_version(version))) return std::nullopt;
    return TRY(find_platform_asset(manifest, context));
}

/// Goes on after the announced asset has failed with `error`.
DownloadFinished download_from_other_sources(const AvailableUpdate& update, UpdateError error,
                                             const UpdateContext& context, const Events& events) {
    std::vector tried{update.asset.url};
    for (const auto& manifest_url : update.manifest_urls) {
        const bool is_last = &manifest_url == &update.manifest_urls.back();
        const auto source = find_other_source(manifest_url, update.version, context);
        if (!source && !is_last) log_try_next(events, manifest_url, error = source.error());

        const auto asset = source.value_or(std::nullopt);
        if (!asset || std::ranges::count(tried, asset->url) > 0) continue;
        tried.push_back(asset->url);

        auto downloaded = download_asset(update.version, *asset, context, events);
        if (downloaded || is_last) return downloaded;
        log_try_next(events, asset->url, error = downloaded.error());
    }
    return fail_with(std::move(error));
}

}  // namespace

float DownloadProgress::fraction() const {
    if (total.value_or(0) == 0) return 0.0f;
    return std::min(static_cast<float>(downloaded) / static_cast<float>(*total), 1.0f);
}

CheckFinished update_check_job(const std::vector<std::string>& manifest_urls, const UpdateContext& context,
                               const Events& events) {
    for (auto url = manifest_urls.begin(); url != manifest_urls.end(); ++url) {
        auto outcome = check_manifest_url(*url, context);
        if (outcome && *outcome) (*outcome)->manifest_urls.assign(url + 1, manifest_urls.end());
        if (outcome || url + 1 == manifest_urls.end()) return outcome;
        log_try_next(events, *url, outcome.error());
    }
    return fail_update(Kind::Network, "all manifest URLs failed");
}

DownloadFinished download_update(const AvailableUpdate& update, const UpdateContext& context, const Events& events) {
    // The folder has a fixed name in a place where others may write.
    TRY(failing_as(Kind::Io, ensure_private_directory(context.download_folder)));
    if (auto earlier = installer_for(update.version, update.asset, context); verify_installer(earlier)) return earlier;

    auto downloaded = download_asset(update.version, update.asset, context, events);
    if (downloaded || update.manifest_urls.empty()) return downloaded;
    log_try_next(events, update.asset.url, downloaded.error());
    return download_from_other_sources(update, downloaded.error(), context, events);
}

UpdateResult<> verify_installer(const DownloadedUpdate& update) {
    return check_digest(TRY(failing_as(Kind::Io, hash_file(update.path))), update.sha256);
}

}  // namespace kestrune
