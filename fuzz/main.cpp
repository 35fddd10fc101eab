// model-fuzzer --target=NAME --folder=SCRATCH --reports=FOLDER [libFuzzer's options] [corpus folders or inputs]

#include <oneapi/tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/child_reports.hpp"
#include "fuzz/exercise.hpp"
#include "fuzz/mutate.hpp"
#include "fuzz/targets.hpp"
#include "utils/logger.hpp"

// libFuzzer defines this one. It changes the first `size` bytes in place and returns the new
// length, at most `max_size`.
extern "C" std::size_t LLVMFuzzerMutate(char* data, std::size_t size, std::size_t max_size);

namespace kestrune::fuzz {
namespace {

// These three are set once in LLVMFuzzerInitialize and only read afterwards. `target` is not null
// once that returns.
const Target* target;
std::string folder;
std::string reports;

// libFuzzer takes the abort for a crash and keeps the input that led to it.
[[noreturn]] void stop(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::abort();
}

/// libFuzzer passes over options that begin with two dashes.
std::string_view option(std::span<char*> arguments, std::string_view prefix) {
    for (const std::string_view argument : arguments)
        if (argument.starts_with(prefix)) return argument.substr(prefix.size());
    stop(fmt::format("{} is missing", prefix));
}

bool is_text(std::string_view input) {
    constexpr std::size_t looked_at = 100;
    // Short inputs are searched whole, and an empty one counts as text.
    return input.substr(0, looked_at).find('\0') == input.npos;
}

}  // namespace

void mutate_bytes(std::string& bytes) {
    constexpr std::size_t growth = 16;

    const auto size = bytes.size();
    // Leaves room to insert: 5 bytes become a buffer of 21 of which 5 are input, and the next
    // resize keeps as many as the mutation reports.
    bytes.resize(size + growth);
    bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Coverage is repeatable only on one thread.
    static const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);

    const std::span arguments(*argv, static_cast<std::size_t>(*argc));
    folder = option(arguments, "--folder=");
    reports = option(arguments, "--reports=");
    send_child_reports_to(reports);
    target = find_target(option(arguments, "--target="));
    if (!target) stop("there is no such target");
    silence_log_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
    // Each step runs only if the one before succeeded. A refused model counts as success, so what
    // stops the run is a broken invariant, a child's fault or trouble with the files.
    const auto outcome = write_input(*target, {data, size}, folder).and_then(exercise_model).and_then([] {
        return check_child_reports(reports);
    });
    if (!outcome) stop(outcome.error().message);
    drain_log_entries();
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(char* data, std::size_t size, std::size_t max_size, unsigned seed) {
    Dice dice(seed);
    std::string input(data, size);
    // Three times in four a mutation that knows the format is tried. The rest, and results that
    // are too long or unchanged, go to libFuzzer's own, so a turn is not spent on the same input.
    if (dice.below(4) > 0) (is_text(input) ? mutate_text : mutate_fbx)(input, dice);
    if (input.size() > max_size || input == std::string_view(data, size)) return LLVMFuzzerMutate(data, size, max_size);
    return input.copy(data, max_size);
}

}  // namespace kestrune::fuzz
