/*
 * Reads the program's arguments into a preview request and a model to open.
 */
#include "state/command_line.hpp"

#include <algorithm>

namespace kestrune {

CommandLine parse_command_line(std::span<const std::string> arguments) {
    const auto has_value = [&](std::string_view option) {
        // The distance is 0 for an absent option and 1 for a last one, so only above 1 does
        // something follow it.
        return arguments.end() - std::ranges::find(arguments, option) > 1;
    };

    CommandLine line;
    if (std::ranges::count(arguments, "--preview") > 0) {
        const bool is_complete = has_value("--parent-hwnd") && has_value("--file");
        line.preview = is_complete ? CommandLine::Preview::Asked : CommandLine::Preview::Incomplete;
    }
    if (!arguments.empty() && !arguments.front().starts_with("--")) line.model_path = arguments.front();
    return line;
}

}  // namespace kestrune
