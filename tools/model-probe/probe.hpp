#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune::probe {

struct Request {
    std::string path;
    /// Where the draw stage saves its frame, if anywhere.
    std::string png_path;
    /// Where the load stage saves the inspection report and the raw data, if anywhere.
    std::string report_path;
    std::string raw_path;
    /// The draw stage poses the model at this time of this clip (0 and 0 unless told), or else draws it at rest.
    std::optional<std::size_t> clip;
    std::optional<float> seconds;
};

/// What a stage made of the file.
struct Counts {
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    std::uint64_t clips = 0;
};

/// Runs `import_model`. `vertices` is the file's own number, and `triangles` has the polygons cut up.
Result<Counts> import_stage(const Request& request);

/// What would be drawn and played.
Counts counts_of(const RuntimeModel& model);

/// Runs `load_runtime_model`, and saves the documents that were asked for.
Result<Counts> load_stage(const Request& request);

/// Also installs the model and draws one finished frame off screen, from the home view.
Result<Counts> draw_stage(const Request& request);

}  // namespace kestrune::probe
