#pragma once

#include <string>

namespace kestrune {

/// The path of a file in the making. Whatever has not been renamed away from it is removed with this object.
class ScratchFile {
public:
    explicit ScratchFile(std::string path);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// For a process that ends without waiting for its workers: removes the files that they are still writing.
void remove_scratch_files();

}  // namespace kestrune
