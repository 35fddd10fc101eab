#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "config/app_config.hpp"
#include "infra/platform/platform.hpp"
#include "utils/logger.hpp"

namespace kestrune {

inline constexpr std::uint64_t max_feedback_model_mib = 100;

inline double in_mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct FeedbackSystemInfo {
    std::string os;
    std::string cpu;
    std::string gpu;
    float total_memory_gb = 0.0f;
};

/// All but `gpu`, which only the renderer knows.
FeedbackSystemInfo describe_system(const Platform& platform);

/// What the user chose to send.
struct Feedback {
    std::string description;
    std::optional<FeedbackSystemInfo> system_info;
    std::vector<LogEntry> logs;
    std::optional<std::string> model_path;
};

/// Asks the token service for short-lived credentials and with them uploads the model, if any, and then the report.
/// Blocks, and stops at the first failure.
Result<> submit_feedback(const Feedback& feedback, const ServicesConfig& services);

}  // namespace kestrune
