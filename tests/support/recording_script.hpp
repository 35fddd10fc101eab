#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.hpp"
#include "support/files.hpp"

namespace kestrune::test {

/// Stands in for a program: reports its arguments, prints `output` and ends with `exit_code`.
class RecordingScript {
public:
    explicit RecordingScript(std::string_view name = "program", std::string_view output = "", int exit_code = 0) {
        mkfifo((folder_ / "calls").c_str(), 0600);
        calls_ = open((folder_ / "calls").c_str(), O_RDWR | O_CLOEXEC);
        folder_.write("output", output);
        path_ = folder_.write(name, "#!/bin/sh\ncd '" + folder_.path() +
                                        "'\ncat output\nprintf '%s\\0' \"$#\" \"$@\" > calls\nexit " +
                                        std::to_string(exit_code) + "\n");
        chmod(path_.c_str(), 0700);
    }
    ~RecordingScript() { close(calls_); }

    const std::string& path() const { return path_; }

    /// The arguments of the next call. Waits for it, since a program that is only started runs in its own time.
    std::vector<std::string> next_call() const {
        std::vector<std::string> arguments(parse_int<std::size_t>(next_field()).value());
        for (auto& argument : arguments) argument = next_field();
        return arguments;
    }

private:
    std::string next_field() const {
        std::string field;
        for (char c; read(calls_, &c, 1) == 1 && c != '\0';) field += c;
        return field;
    }

    TempDir folder_;
    std::string path_;
    int calls_;
};

}  // namespace kestrune::test
