/*
 * Draws the current version, a button that checks for updates and whatever belongs to the
 * updater's present state. The updater is only read here: buttons append `UpdaterStep` actions to
 * the list, and the display follows once the updater's state has changed. The state is a variant,
 * and a visitor picks the drawing code for the alternative it holds.
 */
#include "gui/panels/update_section.hpp"

#include "gui/shared/widgets.hpp"
#include "online/version.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace updater_state;

constexpr float gap = 4;

void version_label(std::string_view key, std::string_view version) { ui::label(tr(key, {{"version", version}})); }

void step_button(std::string_view key, UpdateAction step, UiActions& actions, bool enabled = true) {
    if (wide_button(tr(key), enabled).clicked) actions.push_back(action::UpdaterStep{step});
}

void show_download(const Downloading& progress) {
    version_label("about.downloading", progress.version);
    const auto downloaded = format_byte_size(progress.downloaded);
    // Without a total there is no fraction to show, so a spinner with the size so far replaces the
    // bar and the function ends here.
    if (!progress.total) return spinner_label(tr("about.downloaded", {{"size", downloaded}}));

    // The percentage is rounded to a whole number: a fraction of 0.256 reads 26%.
    ui::progress_bar(progress.fraction(), fmt::format("{:.0f}%", progress.fraction() * 100));
    hint_label(fmt::format("{} / {}", downloaded, format_byte_size(*progress.total)));
}

void show_downloaded(const Downloaded& update, UiActions& actions) {
    version_label("about.download_complete", update.version);
    hint_label(tr("about.install_notice"));
    ui::space(gap);
    step_button("about.install_and_exit", UpdateAction::Install, actions);
}

void show_failure(const Failed& failure, UiActions& actions) {
    error_label(update_error_message(failure.error));
    if (!failure.advice.empty()) hint_label(failure.advice);
    ui::space(gap);
    // Retrying starts over with a check, whichever step failed.
    step_button("about.retry", UpdateAction::Check, actions);
    ui::space(gap);
    if (choice_chip(tr("about.dismiss"), false).clicked) actions.push_back(action::UpdaterStep{UpdateAction::Dismiss});
}

void show_updater_state(const UpdaterState& state, UiActions& actions) {
    // One overload for each state; a state that no overload accepts does not compile. Only the
    // handlers that offer buttons capture `actions`.
    const Overloaded show{
        [](Idle) { hint_label(tr("about.click_to_check")); },
        [](Checking) { spinner_label(tr("about.checking")); },
        [](UpToDate) { ui::label(tr("about.up_to_date")); },
        [](const UpdateAvailable& update) {
            version_label("about.latest_ver", update.version);
            spinner_label(tr("about.preparing_download"));
        },
        [](const Downloading& progress) { show_download(progress); },
        [&](const Downloaded& update) { show_downloaded(update, actions); },
        [](const InstallerStarted& installer) {
            version_label("about.installer_started", installer.version);
            hint_label(tr(installer.notice_key));
        },
        [&](const Failed& failure) { show_failure(failure, actions); },
    };
    std::visit(show, state);
}

}  // namespace

void show_update_section(const Updater& updater, UiActions& actions) {
    muted_section_heading(tr("settings_panel.section_update"));
    version_label("about.current_version", current_version);
    ui::space(gap);
    // With the updater turned off the version is still shown, but neither the check button nor the
    // state.
    if (!updater.config.enabled) return hint_label(tr("about.updater_disabled"));

    // The button is drawn in every state and enabled only while the updater is not busy, so a
    // check cannot be requested on top of work in progress.
    step_button("about.check_update", UpdateAction::Check, actions, !is_busy(updater.state));
    ui::space(gap);
    show_updater_state(updater.state, actions);
}

}  // namespace kestrune
