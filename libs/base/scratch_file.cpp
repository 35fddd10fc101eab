/*
 * Lists every living `ScratchFile` in a locked registry, so that one call can remove all their
 * files at exit.
 */
#include "base/scratch_file.hpp"

#include <mutex>
#include <vector>

#include "base/file.hpp"

namespace kestrune {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<const ScratchFile*> files;
};

/// Never destroyed: a worker may outlive the end of `main`.
Registry& registry() {
    static auto& registry = *new Registry;
    return registry;
}

}  // namespace

ScratchFile::ScratchFile(std::string path) : path_(std::move(path)) {
    const std::scoped_lock lock(registry().mutex);
    registry().files.push_back(this);
}

ScratchFile::~ScratchFile() {
    // Held until the entry is gone, so `remove_scratch_files` never reads a path that is being
    // destroyed.
    const std::scoped_lock lock(registry().mutex);
    remove_file(path_);
    std::erase(registry().files, this);
}

void remove_scratch_files() {
    const std::scoped_lock lock(registry().mutex);
    for (const auto* file : registry().files) remove_file(file->path());
}

}  // namespace kestrune
