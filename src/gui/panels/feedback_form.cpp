/*
 * Draws the feedback form and sends its contents in the background. A finished upload is collected
 * into `outcome` before anything is drawn, so the send area already shows the result in that
 * frame. `upload` and `outcome` together decide what that area offers: a spinner, a success line,
 * or the send button with the last error above it. Resetting the form clears both.
 */
#include "gui/panels/feedback_form.hpp"

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/shared/widgets.hpp"
#include "infra/platform/desktop.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

constexpr ui::Themed success_text{{90, 180, 110}, {40, 145, 70}};

void poll_upload(FeedbackFormState& form) {
    if (!form.upload) return;
    form.outcome = collect_pending(form.upload);
    // An emptied `upload` with no outcome means that the task ended without leaving a result. A
    // failure is put in its place, or the send button would come back with no word of what
    // happened.
    if (!form.upload && !form.outcome) form.outcome.emplace(fail("上传线程意外终止"));
}

void spawn_feedback_submit(FeedbackFormState& form, const FeedbackSurroundings& around) {
    Feedback feedback{.description = form.description};
    if (form.include_logs) feedback.logs.assign(around.logs.begin(), around.logs.end());
    if (form.include_system_info) feedback.system_info = form.system_info;
    if (form.include_model) feedback.model_path = around.model_path;
    // The task owns all it needs: the logs and the description were copied above, and `services`
    // is copied here. `around` only refers to the caller's data, and the form can be edited or
    // reset while the upload runs.
    spawn_pending(form.upload, [feedback = std::move(feedback), services = around.services] {
        return submit_feedback(feedback, services);
    });
}

void show_system_info(const FeedbackSystemInfo& info) {
    info_row(tr("feedback.os"), info.os);
    info_row(tr("feedback.cpu"), info.cpu);
    if (info.total_memory_gb > 0) info_row(tr("feedback.memory"), fmt::format("{:.1f} GB", info.total_memory_gb));
    info_row(tr("feedback.gpu"), info.gpu);
}

void show_model_line(const std::string& path) {
    const auto name = file_name(path).value_or("unknown");
    const auto status = file_status(path);
    // A file that cannot be examined counts as 0 bytes and is listed as 0.0 MB.
    const auto size = in_mib(status ? status->size : 0);
    const auto line =
        fmt::format("{}  ({:.1f} / {} MB)", is_valid_utf8(name) ? name : "unknown", size, max_feedback_model_mib);
    size > max_feedback_model_mib ? error_label(line) : info_row("", line);
}

void show_attachments(FeedbackFormState& form, const FeedbackSurroundings& around) {
    muted_section_heading(tr("feedback.attachments"));

    toggle_row(tr("feedback.include_logs"), form.include_logs);
    if (form.include_logs) {
        hint_label(fmt::format("{} {} {}", tr("feedback.log_count"), around.logs.size(), tr("feedback.entries")));
    }

    toggle_row(tr("feedback.system_info"), form.include_system_info);
    if (form.include_system_info) show_system_info(form.system_info);

    // With no model open, the switch is turned off again in the same frame, before show_send_area
    // counts it as content.
    toggle_row(tr("feedback.include_model"), form.include_model);
    if (form.include_model && around.model_path) {
        show_model_line(*around.model_path);
    } else if (std::exchange(form.include_model, false)) {
        hint_label(tr("feedback.model_none"));
    }
}

// The order of the checks matters. A running upload hides the rest, and a success ends the area
// without a button, so nothing can be sent again until reset_feedback_form clears `outcome`. After
// a failure the button stays for another try.
void show_send_area(FeedbackFormState& form, const FeedbackSurroundings& around) {
    if (form.upload) return spinner_label(tr("feedback.uploading"));
    if (form.outcome && *form.outcome) {
        ui::label(tr("feedback.upload_success"), {.size = 11, .color = success_text});
        return;
    }
    if (form.outcome) {
        error_label(fmt::format("{}{}", tr("feedback.upload_failed"), form.outcome->error().message));
        ui::space(6);
    }

    // One attachment or a description is enough; a description of blanks alone does not count.
    const bool has_content =
        form.include_logs || form.include_system_info || form.include_model || !trim(form.description).empty();
    if (wide_button(tr("feedback.send"), has_content).clicked) spawn_feedback_submit(form, around);
}

void show_feedback_email_hint(const std::string& address, const Platform& platform) {
    hint_label(tr("feedback.email_hint"));
    if (!link_label(address).clicked) return;
    const auto opened = open_url(platform, "mailto:" + address);
    if (!opened) log_error("Failed to open the mail program: {}", opened.error().message);
}

}  // namespace

void reset_feedback_form(FeedbackFormState& form) {
    form.description.clear();
    form.upload.reset();
    form.outcome.reset();
}

void show_feedback_form(FeedbackFormState& form, const FeedbackSurroundings& around) {
    poll_upload(form);

    show_attachments(form, around);
    section_separator();
    muted_section_heading(tr("feedback.description_label"));
    multiline_text_edit(form.description, tr("feedback.description_hint"));
    ui::space(8);
    ui::separator();
    ui::space(6);
    show_send_area(form, around);

    if (around.services.support_address.empty()) return;
    ui::space(6);
    show_feedback_email_hint(around.services.support_address, around.platform);
}

}  // namespace kestrune
