#pragma once

#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "online/hdr_download.hpp"

namespace kestrune {

/// Fetches panoramas on worker threads, at most one to a preset. For the main thread only.
struct EnvironmentLibrary {
    ServicesConfig services;
    std::optional<std::string> cache_folder;
    HdrPresetStatuses statuses;
    Channel<HdrEvent> channel = make_channel<HdrEvent>();
};

/// Without a home folder the cache lies in the temporary one, and there is none when that place is not private.
std::optional<std::string> hdr_cache_dir();

/// Looks up what is cached.
EnvironmentLibrary open_environment_library(ServicesConfig services,
                                            std::optional<std::string> cache_folder = hdr_cache_dir());

/// Does nothing while the preset is on its way, nor for the studio, which is the renderer's own.
void request_hdr_environment(EnvironmentLibrary& library, EnvironmentPreset preset);

/// Applies what the workers have reported and returns the image of `wanted` if it has arrived. Other images are
/// dropped: by then they are in the cache.
std::optional<HdrImage> poll_hdr_events(EnvironmentLibrary& library, EnvironmentPreset wanted);

}  // namespace kestrune
