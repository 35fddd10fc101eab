#pragma once

#include <optional>
#include <span>
#include <string>

namespace kestrune {

struct CommandLine {
    enum class Preview {
        NotAsked,
        /// "--preview" without both "--parent-hwnd" and "--file". The program starts normally.
        Incomplete,
        /// A preview inside another program's window, which only Windows has.
        Asked,
    };

    Preview preview = Preview::NotAsked;
    /// Opened after the first frame.
    std::optional<std::string> model_path;
};

/// `arguments` are those after the program's name.
CommandLine parse_command_line(std::span<const std::string> arguments);

}  // namespace kestrune
