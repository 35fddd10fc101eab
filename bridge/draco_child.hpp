#pragma once

// The decoder's side: Draco believes counts deep inside a stream that nothing before them bounds, and spends seconds
// and hundreds of megabytes on false ones, so streams are decoded in a process of their own that keeps to the limits
// that each request sets, and that the system stops when it does not.

namespace kestrune::bridge {

/// Answers requests from `input` on `output` until `input` ends. Returns the process's exit status.
int serve_draco_requests(int input, int output);

}  // namespace kestrune::bridge
