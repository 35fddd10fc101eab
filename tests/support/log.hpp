#pragma once

#include <string>

#include "utils/logger.hpp"

namespace kestrune::test {

/// What was logged since the last call, a "[LEVEL] message" line to a record.
inline std::string take_log() {
    std::string text;
    for (const auto& entry : drain_log_entries()) {
        text += fmt::format("[{}] {}\n", log_level_name(entry.level), entry.message);
    }
    return text;
}

}  // namespace kestrune::test
