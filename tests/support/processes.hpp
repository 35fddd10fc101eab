#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "support/files.hpp"

namespace kestrune::test {

#ifdef __linux__
/// The processes that this one has started and not yet reaped: each thread lists its own, a space after each.
inline std::vector<pid_t> live_children() {
    std::vector<pid_t> children;
    for (const auto& thread : must(list_directory("/proc/self/task"))) {
        // The system gives the list no size, so it is read to its end.
        std::string listed;
        const int file = open(("/proc/self/task/" + thread + "/children").c_str(), O_RDONLY | O_CLOEXEC);
        char piece[4096];
        for (ssize_t got = 0; file >= 0 && (got = read(file, piece, sizeof piece)) > 0;) listed.append(piece, got);
        if (file >= 0) close(file);
        for (const char* at = listed.data(); at < listed.data() + listed.size();) {
            pid_t child = 0;
            at = std::from_chars(at, listed.data() + listed.size(), child).ptr + 1;
            children.push_back(child);
        }
    }
    return children;
}
#endif

}  // namespace kestrune::test
