// Takes a model file through the viewer's own code, as far as a stage, and prints what came of it as one line of JSON.

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "base/bulk.hpp"
#include "base/json_writer.hpp"
#include "base/text.hpp"
#include "probe.hpp"

namespace kestrune::probe {
namespace {

constexpr std::string_view usage =
    "usage: model-probe [--stage load] [--report OUT] [--raw OUT] FILE\n"
    "       model-probe --stage import FILE\n"
    "       model-probe --stage draw [--png OUT] [--clip N] [--time SECONDS] FILE";
constexpr std::string_view default_stage = "load";

// These become the process's exit status: 0, 1 and 2 in this order.
enum ExitCode { Read, Refused, BadUsage };

struct Stage {
    std::string_view name;
    Result<Counts> (*run)(const Request&);
};

constexpr Stage stages[] = {
    {"import", import_stage},
    {"load", load_stage},
    {"draw", draw_stage},
};

struct Command {
    // Points into the static stages table, so it stays valid when the command is copied or moved.
    const Stage* stage;
    Request request;
};

// Returns nothing for any command line that can't be run as given, and run then prints the usage.
// Options and the file may come in any order, and a repeated option keeps its last value.
std::optional<Command> parse_arguments(std::span<char*> arguments) {
    auto stage_name = default_stage;
    Request request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // An option given last has no value, so it matches no option branch and ends in the
        // refusal below.
        const bool has_value = i + 1 < arguments.size();
        if (argument == "--stage" && has_value) {
            stage_name = arguments[++i];
        } else if (argument == "--png" && has_value) {
            request.png_path = arguments[++i];
        } else if (argument == "--clip" && has_value) {
            request.clip = parse_int<std::size_t>(arguments[++i]);
            // Refused at once, because an empty clip would later look as if the option had not
            // been given.
            if (!request.clip) return std::nullopt;
        } else if (argument == "--time" && has_value) {
            request.seconds = parse_float(arguments[++i]);
            if (!request.seconds) return std::nullopt;
        } else if (argument == "--report" && has_value) {
            request.report_path = arguments[++i];
        } else if (argument == "--raw" && has_value) {
            request.raw_path = arguments[++i];
        } else if (!argument.starts_with("--") && request.path.empty()) {
            // Only the first bare argument is the file; a second one is refused.
            request.path = argument;
        } else {
            return std::nullopt;
        }
    }
    const auto* stage = std::ranges::find(stages, stage_name, &Stage::name);
    if (stage == std::end(stages) || request.path.empty()) return std::nullopt;
    const bool poses = request.clip || request.seconds;
    // Options are checked against the stage only after the loop, since --stage may follow them.
    // For example, --png with the default load stage is refused rather than ignored.
    if ((!request.png_path.empty() || poses) && stage->run != draw_stage) return std::nullopt;
    if (!(request.report_path.empty() && request.raw_path.empty()) && stage->run != load_stage) return std::nullopt;
    return Command{stage, std::move(request)};
}

std::string outcome_json(const Result<Counts>& outcome) {
    // A failed outcome has no counts, so zeros stand in and the line keeps the same members either
    // way.
    const auto counts = outcome.value_or(Counts());
    JsonWriter json(JsonWriter::Layout::OneLine);
    json.object([&] {
        json.member("ok", outcome.has_value());
        json.member("error", outcome ? std::nullopt : std::optional(outcome.error().message));
        json.member("vertices", counts.vertices);
        json.member("triangles", counts.triangles);
        json.member("clips", counts.clips);
    });
    return json.finish();
}

// A stage's failure is still printed as JSON on standard output, with the reason in "error". Only
// bad usage goes to standard error and prints no JSON.
ExitCode run(std::span<char*> arguments) {
    const auto command = parse_arguments(arguments);
    if (!command) {
        fmt::print(stderr, "{}\n", usage);
        return BadUsage;
    }
    const auto outcome = command->stage->run(command->request);
    fmt::print("{}\n", outcome_json(outcome));
    return outcome ? Read : Refused;
}

}  // namespace
}  // namespace kestrune::probe

int main(int argc, char** argv) {
    kestrune::return_large_blocks_when_freed();
    // Skips the program name, so that it isn't taken for the model file.
    return kestrune::probe::run({argv + 1, argv + argc});
}
