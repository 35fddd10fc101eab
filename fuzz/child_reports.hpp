#pragma once

#include <string>

#include "base/result.hpp"

// A load starts programs of its own, such as the Draco decoder, and takes their failures as refusals of the file. Built
// with the sanitizers, they find faults in themselves that would pass unseen that way, so their reports go to files.

namespace kestrune::fuzz {

/// Has the programs that this one starts from now on write their sanitizers' reports to files in `folder`.
void send_child_reports_to(const std::string& folder);

/// Removes the reports in `folder`, and fails with the first that tells of a fault. One that says a program ran out of
/// the memory that it was given tells of its limit at work: sanitised, it cannot throw as it otherwise would.
Result<> check_child_reports(const std::string& folder);

}  // namespace kestrune::fuzz
