/*
 * Carries out file operations on library models and then brings the entries into line with the
 * disk. A rename runs within the call, while deletions and the search for missing files run as
 * pending jobs that get copies of the paths and return results without touching the library.
 * `collect_library_jobs` applies those results, so entries change only in calls that are given the
 * library. Where a missing file matters, `model_file_place` decides: only `Gone` costs an entry
 * its place, so a drive that is away does not empty the library. `LibraryActivity` carries what
 * one call must remember for the next.
 */
#include "model/library_actions.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "model/library_file.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

// Counted from the last open that was let through, not from the last click that was ignored.
constexpr std::chrono::milliseconds repeated_open_interval{1200};

/// A folder that is empty tells nothing either: it may be where a drive that is away is mounted.
bool folder_tells_of_its_files(const std::string& folder) {
    // Listing a folder needs read permission, and looking up a file in it needs search permission.
    // A listing that fails counts as empty, and so tells nothing.
    return is_directory(folder) && access(folder.c_str(), R_OK | X_OK) == 0 &&
           !is_empty_directory(folder).value_or(true);
}

/// The stem alone would pass "a/b.glb", and so move the file into another folder.
bool is_valid_new_name(std::string_view name) {
    // A NUL has to be refused here, because system calls would end the path at it and use a
    // shorter name than the one checked.
    const bool is_one_component = name.find('/') == name.npos && name.find('\0') == name.npos;
    return is_one_component && is_valid_model_file_name(file_stem(name).value_or(name));
}

/// Returns the new path.
Result<std::string> rename_model_file(const std::string& path, const std::string& new_name) {
    if (is_default_model_path(path)) return fail("内置默认模型不可重命名");
    if (!is_valid_new_name(new_name)) return fail("非法文件名: {}", new_name);
    if (!file_name(path)) return fail("无法获取父目录");

    auto new_path = join_path(parent_path(path), new_name);
    // There is no check beforehand whether the target exists. The rename itself refuses with
    // EEXIST, so a file that appears at the last moment is not overwritten either.
    const auto renamed = rename_without_replacing(path, new_path);
    if (renamed) return new_path;
    if (renamed.error().system_code == EEXIST) return fail("目标文件已存在: {}", new_path);
    return fail("重命名失败: {}", renamed.error().message);
}

// Moves the entry, the selection and the thumbnail over to the new path once the file has been
// renamed. The leftover entry is removed before the lookup, because removing can shift the entries
// and would leave an earlier pointer on the wrong one.
void follow_rename(ModelLibrary& library, const std::string& old_path, const std::string& new_path) {
    // An entry can be left over from a file that once had the new name, and no path may have two.
    remove_library_entry(library, new_path);
    if (auto* entry = find_library_entry(library, old_path)) {
        entry->file_path = new_path;
        entry->display_name = *file_stem(new_path);
        library.thumbnail_events.push_back(thumbnail_event::Rename{old_path, new_path});
    }
    // The selection holds a path and not a position, so it would otherwise name an entry that no
    // longer exists.
    if (library.selected == old_path) library.selected = new_path;
    mark_library_changed(library);
}

// Having no such folder is the ordinary case and stays silent. Other failures are only logged,
// since the model file itself is gone by now and its deletion still counts as done.
void delete_fbm_sidecar(const std::string& sidecar) {
    const auto removed = link_status(sidecar).and_then([&](const FileStatus&) { return remove_tree(sidecar); });
    if (removed || removed.error().is_not_found()) return;
    log_warn("Failed to delete FBX .fbm sidecar: {}: {}", sidecar, removed.error().message);
}

// The texture folder goes only after the model file has, so a deletion that fails leaves the model
// with its textures.
DeletedModel delete_model_files_job(const std::string& path) {
    auto removed = remove_file(path);
    if (const auto sidecar = fbm_sidecar_path(path); removed && sidecar) delete_fbm_sidecar(*sidecar);
    return {path, std::move(removed)};
}

// Returns the paths that are gone, not those that exist. Unreachable ones are dropped from the
// list too, which keeps their entries.
std::vector<std::string> check_paths_exist_job(std::vector<std::string> paths) {
    std::erase_if(paths, [](const std::string& path) { return model_file_place(path) != FilePlace::Gone; });
    return paths;
}

// The entry follows the file: when the file could not be deleted, the entry stays and nothing is
// saved.
void finish_deletion(ModelLibrary& library, const DeletedModel& deleted) {
    if (!deleted.outcome) return log_error("删除失败: {}", deleted.outcome.error().message);
    remove_library_entry(library, deleted.path);
    save_library_or_log(library);
    log_info("已删除文件: {}", deleted.path);
}

// Entries may have changed since the paths were collected, so the number actually removed decides
// whether to save.
void finish_sweep(ModelLibrary& library, const std::vector<std::string>& missing) {
    const auto removed = remove_library_entries(library, missing);
    if (removed == 0) return;
    save_library_or_log(library);
    log_info("Removed {} missing models from library", removed);
}

}  // namespace

FilePlace model_file_place(const std::string& path) {
    const auto status = file_status(path);
    // A folder or another kind of object under this path is no model, so the entry counts as gone.
    if (status) return status->kind == FileKind::Regular ? FilePlace::Present : FilePlace::Gone;
    // An error such as a denied permission does not show that the file is missing.
    if (!status.error().is_not_found()) return FilePlace::Unreachable;
    // With "/mnt/usb/a.glb" missing, an empty "/mnt/usb" gives `Unreachable`, but one that can be
    // read and holds "b.glb" gives `Gone`.
    return folder_tells_of_its_files(std::string(parent_path(path))) ? FilePlace::Gone : FilePlace::Unreachable;
}

// May be called repeatedly with the current path, as only a change gets past the first test.
// Loading "a.glb" counts once, and a link to the same file after it does not count again. Once the
// path has been empty, `open_entry_path` is cleared too, so loading "a.glb" again counts a second
// time.
void record_model_load(ModelLibrary& library, LibraryActivity& activity,
                       const std::optional<std::string>& loaded_path) {
    if (loaded_path == activity.library_seen_path) return;
    activity.library_seen_path = loaded_path;
    const auto earlier = std::exchange(activity.open_entry_path, std::nullopt);
    if (!loaded_path) return;
    activity.open_entry_path = library_path_of(*loaded_path);
    if (activity.open_entry_path == earlier) return;

    // The result is not needed: false may just mean that the entry exists already. The lookup
    // comes afterwards because adding sorts the entries, and it finds nothing if the file was not
    // accepted.
    add_model_to_library(library, *loaded_path);
    auto* entry = find_library_entry(library, *activity.open_entry_path);
    if (!entry) return;
    entry->last_loaded_at = library_timestamp(WallClock::now());
    // Stays at the maximum instead of wrapping around to 0.
    if (entry->load_count < UINT32_MAX) ++entry->load_count;
    mark_library_changed(library);
    save_library_or_log(library);
}

bool open_library_entry(ModelLibrary& library, LibraryActivity& activity, const std::string& path, Instant now) {
    switch (model_file_place(path)) {
        case FilePlace::Present: break;
        case FilePlace::Gone:
            if (remove_library_entry(library, path)) save_library_or_log(library);
            log_warn("Removed missing library entry: {}", path);
            return false;
        case FilePlace::Unreachable: log_error("{}: {}", tr("model_library.folder_unreachable"), path); return false;
    }
    // An ignored click does not renew the time. Clicks on one entry at 0, 800 and 1300 ms open it
    // at 0 and at 1300. Another entry opens at once.
    if (activity.last_opened_path == path && now - activity.last_opened_at < repeated_open_interval) {
        log_info("Ignored repeated model library load: {}", path);
        return false;
    }
    activity.last_opened_path = path;
    activity.last_opened_at = now;
    return true;
}

// The file is renamed first, and the library follows only if that worked, so a refused name leaves
// the entry as it was.
void rename_library_entry(ModelLibrary& library, const std::string& path, const std::string& new_name) {
    const auto new_path = rename_model_file(path, new_name);
    if (!new_path) return log_error("Rename failed: {}", new_path.error().message);
    follow_rename(library, path, *new_path);
    log_info("Renamed to: {}", new_name);
    save_library_or_log(library);
}

void delete_library_entry(LibraryActivity& activity, const std::string& path) {
    if (activity.open_entry_path && same_model_path(*activity.open_entry_path, path)) {
        return log_warn("{}", tr("model_library.cannot_delete_open"));
    }
    // The path is captured by value, because the job can outlive the caller's string.
    spawn_pending(activity.delete_pending, [path] { return delete_model_files_job(path); });
}

// The paths are copied out now, so the job does not read entries that may change while it runs.
void sweep_missing_entries(const ModelLibrary& library, LibraryActivity& activity) {
    if (library.entries.empty()) return;
    spawn_pending(activity.path_check_pending,
                  [paths = library_entry_paths(library)] { return check_paths_exist_job(paths); });
}

void collect_library_jobs(ModelLibrary& library, LibraryActivity& activity) {
    if (const auto deleted = collect_pending(activity.delete_pending)) finish_deletion(library, *deleted);
    if (const auto missing = collect_pending(activity.path_check_pending)) finish_sweep(library, *missing);
}

}  // namespace kestrune
