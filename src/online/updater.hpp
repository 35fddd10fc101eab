#pragma once

#include <string>
#include <variant>

#include "config/app_config.hpp"
#include "infra/platform/platform.hpp"
#include "online/update_action.hpp"
#include "online/update_jobs.hpp"

namespace kestrune {

namespace updater_state {

struct Idle {};
struct Checking {};
struct UpToDate {};
using UpdateAvailable = AvailableUpdate;
using Downloading = DownloadProgress;
using Downloaded = DownloadedUpdate;
struct InstallerStarted {
    std::string version;
    /// The key of its translation, which is looked up as it is shown, in the language of the moment.
    std::string_view notice_key;
};
struct Failed {
    /// Shown through `update_error_message`, in the language of the moment.
    UpdateError error;
    /// In English. Names the setting, where one is at fault.
    std::string advice;
};

using Any = std::variant<Idle, Checking, UpToDate, UpdateAvailable, Downloading, Downloaded, InstallerStarted, Failed>;

}  // namespace updater_state

using UpdaterState = updater_state::Any;

/// Whether a check would be refused.
bool is_busy(const UpdaterState& state);

/// Finds a newer build, downloads its installer without asking, and hands over to it when told to. For the main
/// thread only.
struct Updater {
    UpdaterConfig config;
    UpdateContext context;
    /// The program that opens an installer.
    std::string open_program;

    UpdaterState state;
    bool startup_check_started = false;
    /// The installer is waiting for this process to end.
    bool exit_after_installer = false;
    Channel<UpdaterEvent> channel = make_channel<UpdaterEvent>();
};

Updater make_updater(UpdaterConfig config, ServicesConfig services, const Platform& platform);

/// Once a frame: applies and logs what the workers have reported. The first call starts the start-up check.
void poll_updater_events(Updater& updater);

/// A step that is refused is logged.
void run_update_action(Updater& updater, UpdateAction action);

}  // namespace kestrune
