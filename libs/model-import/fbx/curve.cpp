#include "model-import/fbx/curve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kestrune::fbx {
namespace {

constexpr float shortest_segment = std::numeric_limits<float>::epsilon();
constexpr float default_weight = 1.0f / 3.0f;
constexpr float weight_unit = 0.0001f;
constexpr int newton_steps = 6;
constexpr float flattest_slope = 1e-12f;

enum KeyFlag : std::uint32_t {
    IsConstant = 0x2,
    IsCubic = 0x8,
    TakesNextValue = 0x100,
    HasUserTangents = 0x400,
    HasBrokenTangents = 0x800,
    HasRightWeight = 0x0100'0000,
    HasNextWeight = 0x0200'0000,
};

struct KeyAttribute {
    std::uint32_t flags;
    float right_slope;
    float next_slope;
    /// The right weight in the low half, the next key's left weight in the high half.
    std::uint32_t weights;
};

/// Hands out one attribute per key from lists in which a run of keys shares an entry.
class KeyAttributes {
public:
    KeyAttributes(const FbxNode& curve, std::span<const std::int32_t> flags, std::span<const std::int32_t> run_lengths)
        : flags_(flags),
          run_lengths_(run_lengths),
          real_data_(child_real_array(curve, "KeyAttrDataFloat").value_or(RealArray())),
          bit_data_(child_i32_array(curve, "KeyAttrDataFloat").value_or(std::span<const std::int32_t>())) {}

    KeyAttribute next() {
        const KeyAttribute attribute{static_cast<std::uint32_t>(flags_[std::min(entry_, flags_.size() - 1)]), data(0),
                                     data(1), std::bit_cast<std::uint32_t>(data(2))};
        if (entry_ >= run_lengths_.size() || ++used_ >= run_lengths_[entry_]) {
            ++entry_;
            used_ = 0;
        }
        return attribute;
    }

private:
    float data(std::size_t component) const {
        const auto i = 4 * entry_ + component;
        if (i < real_data_.size()) return real_data_[i];
        return i < bit_data_.size() ? std::bit_cast<float>(bit_data_[i]) : 0.0f;
    }

    std::span<const std::int32_t> flags_;
    std::span<const std::int32_t> run_lengths_;
    RealArray real_data_;
    std::span<const std::int32_t> bit_data_;
    std::size_t entry_ = 0;
    std::int32_t used_ = 0;
};

SegmentMode segment_mode(std::uint32_t flags) {
    if (flags & IsConstant) return flags & TakesNextValue ? SegmentMode::ConstantNext : SegmentMode::Constant;
    return flags & IsCubic ? SegmentMode::Cubic : SegmentMode::Linear;
}

CurveHandle make_handle(float duration, float slope, bool is_weighted, std::uint32_t weight) {
    const float time = (is_weighted ? static_cast<float>(weight) * weight_unit : default_weight) * duration;
    return {time, slope * time};
}

/// A key's attribute describes both ends of the segment that follows it.
void shape_segment(FbxCurve& curve, std::size_t key, KeyAttribute attribute) {
    curve.keys[key].mode = segment_mode(attribute.flags);
    const float duration = curve.times[key + 1] - curve.times[key];
    if (!(duration > 0.0f)) return;

    float right_slope = (curve.values[key + 1] - curve.values[key]) / duration;
    float next_slope = right_slope;
    if (attribute.flags & HasUserTangents) {
        right_slope = attribute.right_slope;
        next_slope = attribute.flags & HasBrokenTangents ? attribute.next_slope : right_slope;
    }
    if (!std::isfinite(right_slope)) right_slope = 0.0f;

    curve.keys[key].right =
        make_handle(duration, right_slope, attribute.flags & HasRightWeight, attribute.weights & 0xFFFF);
    curve.keys[key + 1].left =
        make_handle(duration, next_slope, attribute.flags & HasNextWeight, attribute.weights >> 16);
}

float unit_range(float value) { return std::clamp(value, 0.0f, 1.0f); }

/// The parameter at which the Bezier curve through 0, `p1`, `p2` and 1 has the value `u`.
float solve_bezier_parameter(float p1, float p2, float u) {
    const float a = 3.0f * p1 - 3.0f * p2 + 1.0f;
    const float b = 3.0f * p2 - 6.0f * p1;
    const float c = 3.0f * p1;
    float s = u;
    for (int step = 0; step < newton_steps; ++step) {
        const float slope = (3.0f * a * s + 2.0f * b) * s + c;
        if (std::abs(slope) <= flattest_slope) break;
        s = unit_range(s - (((a * s + b) * s + c) * s - u) / slope);
    }
    return s;
}

float eval_cubic_segment(float u, float duration, float from, CurveHandle right, float to, CurveHandle left) {
    if (duration <= shortest_segment) return from;
    const float s =
        solve_bezier_parameter(unit_range(right.time / duration), unit_range(1.0f - left.time / duration), u);
    const float w = 1.0f - s;
    return from * w * w * w + (from + right.value) * 3.0f * s * w * w + (to - left.value) * 3.0f * s * s * w +
           to * s * s * s;
}

}  // namespace

std::optional<std::int64_t> first_key_time(const FbxNode& record) {
    const auto ticks = child_i64_array(record, "KeyTime");
    const auto values = child_real_array(record, "KeyValueFloat");
    if (!ticks || ticks->empty() || !values || values->size() == 0) return std::nullopt;
    return ticks->front();
}

std::optional<FbxCurve> read_fbx_curve(const FbxNode& record, std::int64_t start) {
    const auto ticks = child_i64_array(record, "KeyTime");
    const auto values = child_real_array(record, "KeyValueFloat");
    const auto count = ticks && values ? std::min(ticks->size(), values->size()) : 0;
    if (count == 0) return std::nullopt;

    FbxCurve curve{std::vector<float>(count), std::vector<float>(count), std::vector<FbxKeySegment>(count)};
    for (std::size_t key = 0; key < count; ++key) {
        const auto since_start = static_cast<double>((*ticks)[key]) - static_cast<double>(start);
        curve.times[key] = static_cast<float>(since_start / fbx_ticks_per_second);
        curve.values[key] = (*values)[key];
    }

    const auto flags = child_i32_array(record, "KeyAttrFlags");
    const auto run_lengths = child_i32_array(record, "KeyAttrRefCount");
    if (flags && !flags->empty() && run_lengths) {
        KeyAttributes attributes(record, *flags, *run_lengths);
        for (std::size_t key = 0; key + 1 < count; ++key) shape_segment(curve, key, attributes.next());
    }
    return curve;
}

float eval_fbx_bezier(const FbxCurve& curve, float time) {
    const auto& [times, values, keys] = curve;
    if (time <= times.front()) return values.front();
    if (time >= times.back()) return values.back();

    // Searching the inner keys alone finds a segment even when a file's times are out of order.
    const std::size_t to = std::upper_bound(times.begin() + 1, times.end() - 1, time) - times.begin();
    const std::size_t from = to - 1;
    const float duration = times[to] - times[from];
    const float u = unit_range((time - times[from]) / std::max(duration, shortest_segment));
    switch (keys[from].mode) {
        case SegmentMode::Constant: return values[from];
        case SegmentMode::ConstantNext: return values[to];
        case SegmentMode::Linear: return values[from] + u * (values[to] - values[from]);
        case SegmentMode::Cubic: break;
    }
    return eval_cubic_segment(u, duration, values[from], keys[from].right, values[to], keys[to].left);
}

}  // namespace kestrune::fbx
