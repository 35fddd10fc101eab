#pragma once

#include <string>
#include <utility>

#include "base/function.hpp"
#include "base/math.hpp"
#include "base/result.hpp"
#include "bridge/usd_bridge.hpp"

// The loader's side of the USD bridge: results as values, and owners for what the bridge hands out.

namespace kestrune {

enum class UsdBridgeStatus : std::int32_t {
    Ok = USD_OK,
    ErrFileNotFound = USD_ERR_FILE_NOT_FOUND,
    ErrInvalidStage = USD_ERR_INVALID_STAGE,
    ErrInvalidPrim = USD_ERR_INVALID_PRIM,
    ErrAllocFailed = USD_ERR_ALLOC_FAILED,
    ErrNoData = USD_ERR_NO_DATA,
    ErrUnknown = USD_ERR_UNKNOWN,
};

Error usd_model_load_error(std::string reason);
Result<> usd_status_to_result(std::int32_t code);

/// A zeroed record for the bridge to fill, released when it goes out of scope.
template <class Record, void (*release)(Record*)>
struct BridgeRecord : Record {
    BridgeRecord() : Record{} {}
    ~BridgeRecord() { release(this); }
    BridgeRecord(BridgeRecord&& other) noexcept : Record(std::exchange<Record>(other, {})) {}
};

using UsdStage = Owned<usd_stage, usd_stage_close>;
using UsdMesh = Owned<usd_mesh, usd_mesh_close>;
using UsdSkeleton = Owned<usd_skeleton, usd_skeleton_close>;

/// Empty for null. The bytes stay as they are, since paths go back to the bridge: make them valid text to show them.
inline std::string copy_usd_string(const char* text) { return text ? text : ""; }

/// Copies a string and releases it.
std::string take_usd_string(char*& text);

Mat4 copy_usd_matrix(const float (&values)[16]);

/// For the log: `Some("text")` with escapes, or `None` for null.
std::string describe_usd_string(const char* text);

}  // namespace kestrune
