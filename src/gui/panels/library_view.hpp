#pragma once

#include "base/file.hpp"
#include "gui/ui_action.hpp"
#include "model/library.hpp"
#include "model/library_actions.hpp"
#include "model/thumbnail_board.hpp"

namespace kestrune {

/// The rename dialog, which takes the place of its entry's card.
struct RenameState {
    std::string target;
    std::string base_name;
    /// The dot and the extension, which the user cannot change.
    std::string suffix;
    bool has_taken_focus = false;
};

/// The selected entry's file as it was when the selection came to it.
struct EntryDetails {
    std::string path;
    /// The library's revision when it was last seen to have the entry.
    std::uint64_t revision = 0;
    /// Absent when the file cannot be examined, and then `place` says why.
    std::optional<FileStatus> status;
    FilePlace place = FilePlace::Present;
    std::optional<WallTime> created;
};

/// What the library drawer remembers between frames.
struct LibraryView {
    std::optional<RenameState> rename;
    std::optional<EntryDetails> details;
    std::string new_tag_text;
    /// The file that the delete confirmation asks about.
    std::optional<std::string> pending_delete_path;

    bool was_open = false;
    /// Raised by whatever changes tags; the library is saved when the frame ends.
    bool library_save_requested = false;
};

/// What the parts of the library drawer work on.
struct LibraryPanel {
    ModelLibrary& library;
    LibraryView& view;
    ThumbnailBoard& thumbnails;
    /// The `file_path` of the model that is open.
    const std::optional<std::string>& open_entry_path;
    UiActions& actions;
};

}  // namespace kestrune
