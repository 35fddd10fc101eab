#pragma once

#include <string_view>

#include "base/bytes.hpp"
#include "base/function.hpp"
#include "base/result.hpp"

namespace kestrune::threedmf {

/// Unpacks the entries of a ZIP archive whose names end in ".model", one at a time and in archive order. Stops at the
/// first failure, and before the entries together expand beyond what any real model needs.
Result<> for_each_model_part(ByteSpan package, FunctionRef<Result<>(std::string_view xml)> read);

}  // namespace kestrune::threedmf
