#pragma once

#include "model-import/animation_curve.hpp"
#include "model-import/fbx/node.hpp"

namespace kestrune::fbx {

/// The bits of a key's "KeyAttrFlags" entry that the curve reads.
enum KeyFlag : std::uint32_t {
    IsConstant = 0x2,
    IsLinear = 0x4,
    IsCubic = 0x8,
    /// Of a constant key.
    TakesNextValue = 0x100,
    HasTcbTangents = 0x200,
    HasUserTangents = 0x400,
    HasBrokenTangents = 0x800,
    IsClamped = 0x1000,
    IsTimeIndependent = 0x2000,
    IsProgressivelyClamped = 0x4000,
    HasRightWeight = 0x0100'0000,
    HasNextWeight = 0x0200'0000,
};

/// Ticks to a second.
inline constexpr double fbx_ticks_per_second = 46'186'158'000.0;

/// The time of the first key, in ticks; nothing without keys.
std::optional<std::int64_t> first_key_time(const FbxNode& record);

/// With times counted from `start`, in ticks, and the slopes that the keys leave to their neighbours solved. Nothing
/// for an AnimationCurve without keys.
std::optional<AnimationCurve> read_fbx_curve(const FbxNode& record, std::int64_t start = 0);

}  // namespace kestrune::fbx
