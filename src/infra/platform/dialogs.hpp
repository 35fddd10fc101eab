#pragma once

#include "infra/platform/platform.hpp"

namespace kestrune {

struct FileDialog {
    enum class Purpose { Open, Save };

    Purpose purpose = Purpose::Open;
    std::string title;
    std::string filter_name;
    /// Without dots. An empty one admits files that have none.
    std::vector<std::string> extensions;
    std::string start_folder;
    /// What a save dialog suggests.
    std::string file_name;
};

/// Blocks until the user answers, so it belongs on a worker. Nothing means cancelled; a dialog that cannot be shown
/// is logged as an error and counts as that.
std::optional<std::string> pick_file(const Platform& platform, const FileDialog& dialog);

}  // namespace kestrune
