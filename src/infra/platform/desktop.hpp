#pragma once

#include "infra/platform/platform.hpp"

namespace kestrune {

/// Hands an address to the user's browser or mail program, without waiting.
Result<> open_url(const Platform& platform, const std::string& url);

/// Leaves a shell behind that waits for this process to end and then hands `path` to `open_program`.
Result<> open_after_exit(std::string_view open_program, const std::string& path);

/// Shows a file in the file manager, without waiting.
Result<> reveal_file(const Platform& platform, const std::string& path);

/// The locale of the interface for a language setting: the setting itself, or for "auto" the user's system language
/// where we have it, and else "en".
std::string detect_ui_locale(const Platform& platform, std::string_view language);

/// Lets a downloaded model that the desktop asked us to open be opened again without a warning.
void remove_quarantine(const Platform& platform, const std::string& path);

/// Makes us the viewer of model files, once: a marker in `settings_folder` remembers it. Blocks.
void register_file_handlers_once(const Platform& platform, const std::string& settings_folder);

}  // namespace kestrune
