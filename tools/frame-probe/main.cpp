// Times the application's frames off screen, for the benchmark, and prints the seconds. It keeps a library and a cache
// like the application, so give it a HOME of its own.

#include "base/bulk.hpp"
#include "base/text.hpp"
#include "frames.hpp"
#include "utils/logger.hpp"

namespace kestrune::probe {
namespace {

Result<Seconds> measure(std::string_view what, const std::optional<std::string>& argument) {
    const auto entries = parse_int<std::size_t>(argument.value_or(""));
    if (what == "library" && entries) return library_frame_cost(*entries);
    if (what == "still" && argument) return window_frame_cost(*argument, Motion::Still);
    if (what == "orbit" && argument) return window_frame_cost(*argument, Motion::Orbit);
    if (what == "idle" && argument) return idle_cost(*argument);
    if (what == "launch") return launch_cost(argument);
    if (what == "bare-window") return bare_window_cost();
    return fail(
        "usage: frame-probe library ENTRIES | still MODEL | orbit MODEL | idle MODEL | launch [MODEL] | bare-window");
}

}  // namespace
}  // namespace kestrune::probe

int main(int argc, char** argv) {
    using namespace kestrune;
    return_large_blocks_when_freed();
    silence_log_output();
    const auto cost =
        probe::measure(argc > 1 ? argv[1] : "", argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt);
    if (!cost) {
        fmt::print(stderr, "{}\n", cost.error().message);
        return 1;
    }
    fmt::print("{}\n", cost->count());
}
