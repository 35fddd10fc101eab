#pragma once

#include "base/result.hpp"
#include "framework/pending.hpp"
#include "model/library.hpp"

// What the library does to the user's files. Every action here saves what it changed and logs what went wrong.

namespace kestrune {

struct DeletedModel {
    std::string path;
    Result<> outcome;
};

/// What the actions remember between frames.
struct LibraryActivity {
    /// The path, as the loader gave it, whose load was last recorded.
    std::optional<std::string> library_seen_path;
    /// The same as a `file_path`: a model that was opened through a link or a relative path is still its entry's.
    std::optional<std::string> open_entry_path;

    std::optional<std::string> last_opened_path;
    Instant last_opened_at;

    std::optional<Pending<DeletedModel>> delete_pending;
    std::optional<Pending<std::vector<std::string>>> path_check_pending;
};

enum class FilePlace {
    Present,
    /// Its folder can be read, holds other files and does not hold it.
    Gone,
    /// Its folder is missing, as on a drive that is not mounted or a share that is away, cannot be read, or is empty,
    /// as the folder that such a drive is mounted on is while it is away. That says nothing about the file.
    Unreachable,
};

FilePlace model_file_place(const std::string& path);

/// Adds and counts the loaded model, once for each change of its path.
void record_model_load(ModelLibrary& library, LibraryActivity& activity, const std::optional<std::string>& loaded_path);

/// Whether to load an entry that was clicked. Not when its file is gone, which removes the entry, nor when its folder
/// cannot be reached, which is logged as an error, nor on the second click of a double click.
bool open_library_entry(ModelLibrary& library, LibraryActivity& activity, const std::string& path, Instant now);

/// Gives the file another name in its folder. Nothing that has that name already is ever replaced.
void rename_library_entry(ModelLibrary& library, const std::string& path, const std::string& new_name);

/// Starts to delete a file and an FBX model's texture folder, unless it is the open model or a deletion is running.
void delete_library_entry(LibraryActivity& activity, const std::string& path);

/// Starts to look for entries whose file is gone. One whose folder cannot be reached, or is empty, is kept.
void sweep_missing_entries(const ModelLibrary& library, LibraryActivity& activity);

/// Applies the results of a deletion and a sweep that have finished. Never waits.
void collect_library_jobs(ModelLibrary& library, LibraryActivity& activity);

}  // namespace kestrune
