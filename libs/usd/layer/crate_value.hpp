#pragma once

#include "usd/layer/crate_file.hpp"

namespace kestrune::usd {

/// Decodes a number, text, vector, quaternion or matrix, or an array of them. Any other type is `Scalar::Other`.
Result<Value> read_crate_value(const CrateFile& file, ValueRep rep);

/// The times, ascending, each with the rep of its value.
Result<std::vector<TimeSample>> read_crate_time_samples(const CrateFile& file, ValueRep rep);

}  // namespace kestrune::usd
