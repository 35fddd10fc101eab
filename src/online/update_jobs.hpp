#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "online/update_manifest.hpp"

// The blocking halves of the updater, which run on its worker threads.

namespace kestrune {

struct AvailableUpdate {
    std::string version;
    std::string notes;
    std::string published_at;
    PlatformAsset asset;
    /// The manifests after the one that answered, which may name other sources of the installer.
    std::vector<std::string> manifest_urls;
};

struct DownloadProgress {
    std::string version;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;

    /// 0 to 1, and 0 without a total.
    float fraction() const;
};

struct DownloadedUpdate {
    std::string version;
    std::string path;
    /// What the file must still hash to when it is installed.
    std::string sha256;
};

namespace updater_event {

struct Log {
    std::string line;
};
/// Without an update, this build is the latest.
using CheckFinished = UpdateResult<std::optional<AvailableUpdate>>;
using DownloadFinished = UpdateResult<DownloadedUpdate>;

using Any = std::variant<Log, CheckFinished, DownloadProgress, DownloadFinished>;

}  // namespace updater_event

using UpdaterEvent = updater_event::Any;

/// The answer of the first manifest that gives one, or the error of the last.
updater_event::CheckFinished update_check_job(const std::vector<std::string>& manifest_urls,
                                              const UpdateContext& context, const Sender<UpdaterEvent>& events);

/// Reuses a verified installer, or else downloads one from the first source that delivers it with the right hash.
updater_event::DownloadFinished download_update(const AvailableUpdate& update, const UpdateContext& context,
                                                const Sender<UpdaterEvent>& events);

UpdateResult<> verify_installer(const DownloadedUpdate& update);

}  // namespace kestrune
