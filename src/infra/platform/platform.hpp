#pragma once

#include <optional>
#include <string>
#include <vector>

#include "infra/platform/font_lookup.hpp"
#include "infra/platform/process.hpp"

namespace kestrune {

enum class DialogKind { AppleScript, Zenity };

/// Where a system keeps one face.
struct SystemFont {
    /// Tried first, in order.
    std::vector<std::string> paths;
    /// Asked of the system's font configuration when none of `paths` is there. Not on a system that has none.
    std::optional<FontQuery> query;
};

struct FontFiles {
    SystemFont latin;
    SystemFont latin_bold;
    SystemFont cjk;
    SystemFont cjk_bold;
    SystemFont korean;
    SystemFont korean_bold;
    SystemFont symbols;
};

/// All that differs between the systems we run on. Tests put recording scripts in place of the programs. A command
/// is empty where the system has no such thing.
struct Platform {
    std::string os_name;
    std::string architecture;
    /// Our entry in the update manifest.
    std::string update_key;

    /// Opens an address or a file, an installer too, with what the user has chosen for it.
    std::string open_program;
    /// Shows a file selected in the file manager. Without it, its folder is opened.
    Command reveal_command;
    DialogKind dialog_kind = DialogKind::Zenity;
    std::string dialog_program;
    /// Prints the user's locale. Without it, the environment tells.
    Command locale_command;
    /// Clears the mark that a download leaves on a file.
    Command unquarantine_command;
    /// Makes us the program that opens model files.
    Command register_handlers_command;

    /// A path, or a bare name to look for on the PATH.
    std::string default_blender;
    std::string blender_file_name;

    FontFiles fonts;
};

Platform macos_platform();
Platform linux_platform();

/// The system that this build is for.
Platform host_platform();

}  // namespace kestrune
