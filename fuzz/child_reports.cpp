#include "fuzz/child_reports.hpp"

#include <cstdlib>
#include <string_view>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune::fuzz {
namespace {

/// A sanitizer adds the process's number to this, which keeps the reports of two children apart.
constexpr std::string_view report_name = "report";

bool tells_of_memory_limit(std::string_view report) {
    // What the allocator says when it is refused memory, or is asked for more than it could ever give.
    constexpr std::string_view limit_summaries[] = {"AddressSanitizer: out-of-memory",
                                                    "AddressSanitizer: allocation-size-too-big"};
    // The system refused to map memory for the allocator itself (ENOMEM).
    constexpr std::string_view refused_mapping = "(error code: 12)";

    if (report.find(refused_mapping) != report.npos) return true;
    for (const auto summary : limit_summaries)
        if (report.find(summary) != report.npos) return true;
    return false;
}

}  // namespace

void send_child_reports_to(const std::string& folder) {
    const auto path = join_path(folder, report_name);
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const auto before = environment_variable(variable);
        // The last value of an option is the one that counts.
        const auto options = (before ? *before + ":" : std::string()) + "log_path=" + path;
        setenv(variable, options.c_str(), 1);
    }
}

Result<> check_child_reports(const std::string& folder) {
    std::string fault;
    for (const auto& name : TRY(list_directory(folder))) {
        if (!name.starts_with(report_name)) continue;
        const auto path = join_path(folder, name);
        auto report = TRY(read_text_file(path));
        TRY(remove_file(path));
        if (fault.empty() && !tells_of_memory_limit(report)) fault = std::move(report);
    }
    if (!fault.empty()) return fail("a program that the load started reported a fault:\n{}", fault);
    return {};
}

}  // namespace kestrune::fuzz
