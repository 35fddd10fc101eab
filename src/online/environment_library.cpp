/*
 * Tracks for each lighting panorama how far it has come, while worker threads load or download the
 * images. Opening the library marks the cached ones as available, and `request_hdr_environment`
 * starts a thread for one preset. The thread does not touch the statuses but reports over the
 * library's channel, and `poll_hdr_events` applies the reports on the caller's thread. A preset
 * therefore leaves `Downloading` or `Loading` only when someone polls.
 */
#include "online/environment_library.hpp"

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/thread.hpp"
#include "config/folders.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using Stage = HdrPresetStatus::Stage;

constexpr std::string_view resolution = "2k";

/// The names of the fetched presets in the public HDRI library.
constexpr std::array library_assets{"potsdamer_platz",    "venice_sunset", "kiara_1_dawn", "dikhololo_night",
                                    "empty_warehouse_01", "forest_slope",  "lebombo"};

// The preset "city" gives "city_2k.hdr". The cache and the download addresses share this form, so
// changing it makes files cached earlier go unnoticed.
std::string hdr_file_name(std::string_view name) { return fmt::format("{}_{}.hdr", name, resolution); }

std::optional<std::string> cache_path(const EnvironmentLibrary& library, EnvironmentPreset preset) {
    if (!library.cache_folder) return std::nullopt;
    return join_path(*library.cache_folder, hdr_file_name(environment_preset_id(preset)));
}

void find_cached_hdr_presets(EnvironmentLibrary& library) {
    for (std::size_t i = 0; i < environment_preset_count; ++i) {
        const auto preset = static_cast<EnvironmentPreset>(i);
        const auto path = cache_path(library, preset);
        // The studio needs no file and is available even without a cache folder.
        if (preset == EnvironmentPreset::Studio || (path && is_regular_file(*path))) {
            library.statuses[i].stage = Stage::Available;
        }
    }
}

// Gives the addresses in order of preference. Not to be called for the studio: `library_assets`
// has seven entries, for the presets 0 to 6, and the studio's index 7 would lie past its end.
std::vector<std::string> source_urls(const ServicesConfig& services, EnvironmentPreset preset) {
    struct Source {
        std::string_view host;
        std::string path;
    };
    const auto own_path = "/plugins/molvar-kestrune/hdr/" + hdr_file_name(environment_preset_id(preset));
    Source sources[] = {
        {services.file_host, own_path},
        {services.file_mirror, "/fe-molvar-studio" + own_path},
        {services.hdri_library_host,
         fmt::format("/file/ph-assets/HDRIs/hdr/{}/{}", resolution, hdr_file_name(library_assets[index_of(preset)]))},
    };
    // The mirror stands in mainland China.
    if (current_locale() == "zh-CN") std::swap(sources[0], sources[1]);

    std::vector<std::string> urls;
    for (const auto& [host, path] : sources) {
        // A source without a host is left out and the others keep their order. With no host set at
        // all the list is empty.
        if (!host.empty()) urls.push_back(fmt::format("https://{}{}", host, path));
    }
    return urls;
}

}  // namespace

std::optional<std::string> hdr_cache_dir() {
    const auto folder = cache_directory("hdr");
    if (!home_directory() && !prepare_cache_directory(folder)) return std::nullopt;
    return join_path(folder, resolution);
}

EnvironmentLibrary open_environment_library(ServicesConfig services, std::optional<std::string> cache_folder) {
    EnvironmentLibrary library{std::move(services), std::move(cache_folder)};
    find_cached_hdr_presets(library);
    return library;
}

void request_hdr_environment(EnvironmentLibrary& library, EnvironmentPreset preset) {
    auto& status = library.statuses[index_of(preset)];
    const bool is_under_way = status.stage == Stage::Downloading || status.stage == Stage::Loading;
    // Keeps a second thread from starting for the same preset, and the studio from reaching
    // `source_urls`.
    if (is_under_way || preset == EnvironmentPreset::Studio) return;
    // Replaces the whole status, so progress returns to 0 and an earlier failure is forgotten. A
    // failed preset is downloaded again, an available one only loaded.
    status = {status.stage == Stage::Available ? Stage::Loading : Stage::Downloading};

    HdrJob job{.preset = preset,
               .cache_path = cache_path(library, preset),
               .urls = source_urls(library.services, preset),
               .events = library.channel.sender.for_job()};
    // Takes its own copy of the sender, because the job is moved into the thread below.
    const auto report = [preset, events = job.events](const Error& error) {
        events.send({preset, HdrFailure{{}, error.message}});
    };
    const auto name = fmt::format("hdr-{}", environment_preset_id(preset));
    const auto started = spawn_thread(name, std::bind_front(hdr_download_job, std::move(job)), report);
    // The status already says that work is under way. Without this report it would stay so, and
    // every later request would be turned away.
    if (!started) report(started.error());
}

std::optional<HdrImage> poll_hdr_events(EnvironmentLibrary& library, EnvironmentPreset wanted) {
    std::optional<HdrImage> arrived;
    // Empties the channel in one call, so several reports for a preset are applied in the order
    // received.
    while (auto event = library.channel.receiver.try_receive()) {
        auto& status = library.statuses[index_of(event->preset)];
        const Overloaded apply{
            [&](HdrEvent::Progress progress) {
                // Progress that arrives in another stage is ignored.
                if (status.stage == Stage::Downloading) status.progress = progress.fraction;
            },
            [&](HdrImage& image) {
                status.stage = Stage::Available;
                if (event->preset == wanted) arrived = std::move(image);
            },
            [&](const HdrFailure& failure) {
                status.stage = Stage::Failed;
                status.failure = failure.reason;
                log_warn("HDR preset {} unavailable: {}", environment_preset_id(event->preset), failure.message);
            },
        };
        std::visit(apply, event->news);
    }
    return arrived;
}

}  // namespace kestrune
