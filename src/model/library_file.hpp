#pragma once

#include "base/result.hpp"
#include "model/library.hpp"

namespace kestrune {

/// "model_library.json" in the user's settings folder.
std::string model_library_path();

/// Never fails: without a usable file the library is empty but for the built-in tags. A file that is there and cannot
/// be read is reported in the log, and no later save overwrites it.
ModelLibrary load_model_library(std::string path);

/// Applies this process's changes to what the file holds, which another process may have saved meanwhile, and writes
/// that; the library then holds it too. However that ends, the file holds either the earlier library or the new one.
/// Processes that save at once take turns; one that holds the file longer than `lock_patience` fails the save, and the
/// changes stay for the next.
Result<> save_model_library(ModelLibrary& library);

/// Takes in what other processes have saved, keeping the changes that this one has not saved yet. A file that cannot
/// be read changes nothing.
void refresh_model_library(ModelLibrary& library);

/// The same, for callers that can do no more about a failure than to log it. While another process holds the file,
/// the save is due again a little later.
void save_library_or_log(ModelLibrary& library);
/// Once a frame: the save that another process kept from finishing, when it is due.
void save_library_when_due(ModelLibrary& library, Instant now);

}  // namespace kestrune
