#include "online/updater.hpp"

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"
#include "infra/platform/desktop.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace updater_state;
using Kind = UpdateError::Kind;

constexpr std::string_view update_dir_name = "molvar-kestrune-updater";

/// Passes a result on, and shows its error to the user.
UpdateResult<> shown(Updater& updater, UpdateResult<> result) {
    if (!result) updater.state = Failed{result.error()};
    return result;
}

/// Runs `job` on a thread and reports its outcome as the last event. A job that dies has failed with `fatal`.
template <class Outcome, class Input>
UpdateResult<> start_worker(Updater& updater, std::string name, Kind fatal,
                            Outcome (*job)(const Input&, const UpdateContext&, const Sender<UpdaterEvent>&),
                            Input input) {
    const auto& sender = updater.channel.sender;
    auto work = [job, input = std::move(input), context = updater.context, events = sender.for_job()] {
        events.send(job(input, context, events));
    };
    const auto report = [fatal, events = sender](const Error& error) {
        events.send(Outcome(fail_update(fatal, error.message)));
    };
    return shown(updater, failing_as(Kind::ThreadSpawn, spawn_thread(std::move(name), std::move(work), report)));
}

std::vector<std::string> manifest_urls(const UpdaterConfig& config) {
    const auto first = trim(config.manifest_url);
    const auto fallback = trim(config.fallback_manifest_url);
    std::vector<std::string> urls;
    if (!first.empty()) urls.emplace_back(first);
    if (!fallback.empty() && fallback != first) urls.emplace_back(fallback);
    return urls;
}

UpdateResult<> start_update_check(Updater& updater) {
    if (!updater.config.enabled) return fail_update(Kind::Disabled);
    if (is_busy(updater.state)) return fail_update(Kind::Busy);
    updater.state = Checking{};
    return start_worker(updater, "update-check", Kind::Network, update_check_job, manifest_urls(updater.config));
}

UpdateResult<> start_update_download(Updater& updater, AvailableUpdate update) {
    updater.state = Downloading{.version = update.version, .total = update.asset.size};
    return start_worker(updater, "update-download", Kind::Download, download_update, std::move(update));
}

UpdateResult<> install_downloaded_update(Updater& updater, DownloadedUpdate update) {
    if (TRY(installer_kind_from_path(update.path)) != InstallerKind::Dmg) return fail_update(Kind::UnsupportedPlatform);
    // The file may have lain there for days since it was verified.
    TRY(shown(updater, verify_installer(update)));
    TRY(failing_as(Kind::Installer, open_after_exit(updater.open_program, update.path)));

    updater.exit_after_installer = true;
    updater.state = InstallerStarted{update.version, "updater.installer_dmg_notice"};
    return {};
}

UpdateResult<> install(Updater& updater) {
    if (!updater.config.enabled) return fail_update(Kind::Disabled);
    if (const auto* found = std::get_if<UpdateAvailable>(&updater.state)) return start_update_download(updater, *found);
    if (const auto* ready = std::get_if<Downloaded>(&updater.state)) return install_downloaded_update(updater, *ready);
    return fail_update(Kind::NoUpdateAvailable);
}

void report_failure(Updater& updater, std::string_view log_key, const UpdateError& error, std::string advice = {}) {
    log_info("{}", tr(log_key, {{"message", update_error_message(error)}}));
    updater.state = Failed{error, std::move(advice)};
}

void log_refusal(std::string_view log_key, const UpdateResult<>& result) {
    if (!result) log_error("{}", tr(log_key, {{"message", fmt_update_error(result.error())}}));
}

void finish_check(Updater& updater, const updater_event::CheckFinished& outcome) {
    if (!outcome) {
        const bool has_address = !manifest_urls(updater.config).empty();
        report_failure(updater, "updater.log_check_failed", outcome.error(),
                       has_address ? "" : "updater.manifest_url is not set in the configuration");
    } else if (const auto& update = *outcome) {
        log_info("{}", tr("updater.log_update_available", {{"latest", update->version}}));
        const auto started = start_update_download(updater, *update);
        if (!started) report_failure(updater, "updater.log_download_failed", started.error());
    } else {
        log_info("{}", tr("updater.log_already_latest"));
        updater.state = UpToDate{};
    }
}

void finish_download(Updater& updater, const updater_event::DownloadFinished& outcome) {
    if (!outcome) return report_failure(updater, "updater.log_download_failed", outcome.error());
    log_info("{}", tr("updater.log_download_complete"));
    updater.state = *outcome;
}

}  // namespace

bool is_busy(const UpdaterState& state) {
    return std::holds_alternative<Checking>(state) || std::holds_alternative<Downloading>(state) ||
           std::holds_alternative<InstallerStarted>(state);
}

Updater make_updater(UpdaterConfig config, ServicesConfig services, const Platform& platform) {
    return {.config = std::move(config),
            .context = {platform.update_key, std::move(services), join_path(temporary_directory(), update_dir_name)},
            .open_program = platform.open_program};
}

void poll_updater_events(Updater& updater) {
    const Overloaded apply{
        [&](const updater_event::Log& log) { log_info("{}", log.line); },
        [&](const updater_event::CheckFinished& outcome) { finish_check(updater, outcome); },
        [&](const DownloadProgress& progress) { updater.state = progress; },
        [&](const updater_event::DownloadFinished& outcome) { finish_download(updater, outcome); },
    };
    while (const auto event = updater.channel.receiver.try_receive()) std::visit(apply, *event);

    const bool wants_startup_check = updater.config.enabled && updater.config.check_on_startup;
    if (wants_startup_check && !std::exchange(updater.startup_check_started, true)) {
        log_refusal("updater.log_startup_check_failed", start_update_check(updater));
    }
}

void run_update_action(Updater& updater, UpdateAction action) {
    switch (action) {
        case UpdateAction::Check:
            log_info("{}", tr("updater.log_checking"));
            return log_refusal("updater.log_action_failed", start_update_check(updater));
        case UpdateAction::Install:
            log_info("{}", tr("updater.log_starting_update"));
            return log_refusal("updater.log_action_failed", install(updater));
        case UpdateAction::Dismiss:
            if (std::holds_alternative<Failed>(updater.state)) updater.state = Idle{};
            return;
    }
}

}  // namespace kestrune
