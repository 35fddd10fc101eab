#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "image/image.hpp"
#include "infra/http/http.hpp"
#include "online/environment_preset.hpp"

namespace kestrune {

struct HdrFailure {
    HdrFailureReason reason;
    /// Every source with what went wrong there.
    std::string message;
};

struct HdrEvent {
    struct Progress {
        float fraction;
    };

    EnvironmentPreset preset;
    /// Any number of `Progress`, then the image or why there is none.
    std::variant<Progress, HdrImage, HdrFailure> news;
};

struct HdrJob {
    EnvironmentPreset preset;
    std::optional<std::string> cache_path;
    /// Tried in order.
    std::vector<std::string> urls;
    HttpTimeouts timeouts{.connect = std::chrono::seconds(10), .idle = std::chrono::seconds(30)};
    Sender<HdrEvent> events;
};

/// Delivers the preset from the cache, or else downloads and caches it. An interrupted transfer is resumed.
void hdr_download_job(const HdrJob& job);

/// A Radiance file that is twice as wide as it is high.
Result<HdrImage> decode_hdr_image(ByteSpan bytes);

}  // namespace kestrune
