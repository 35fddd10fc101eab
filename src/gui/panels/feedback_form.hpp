#pragma once

#include <optional>
#include <span>
#include <string>

#include "framework/pending.hpp"
#include "online/feedback.hpp"

namespace kestrune {

struct FeedbackFormState {
    std::string description;
    bool include_logs = true;
    bool include_system_info = true;
    bool include_model = false;
    FeedbackSystemInfo system_info;

    std::optional<Pending<Result<>>> upload;
    /// Of the last upload since the drawer was opened.
    std::optional<Result<>> outcome;
};

/// What the form can attach, and where it sends.
struct FeedbackSurroundings {
    std::span<const LogEntry> logs;
    const std::optional<std::string>& model_path;
    const ServicesConfig& services;
    const Platform& platform;
};

/// For when the drawer opens. The switches stay; an upload that still runs goes on, but its result is discarded.
void reset_feedback_form(FeedbackFormState& form);

/// Also collects the result of an upload that has ended.
void show_feedback_form(FeedbackFormState& form, const FeedbackSurroundings& around);

}  // namespace kestrune
