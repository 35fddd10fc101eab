#include "model-import/fbx/curve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kestrune::fbx {
namespace {

constexpr float default_weight = 1.0f / 3.0f;
constexpr float weight_unit = 0.0001f;

/// What a key's attribute says of the segment from the key to the next.
struct KeyAttribute {
    std::uint32_t flags;
    /// The key's right slope and the next key's left one, per second; biases in percent of automatic slopes; tension
    /// and continuity of TCB keys.
    float right;
    float next_left;
    /// The right weight in the low half, the next key's left weight in the high half; the bias of TCB keys.
    float weights;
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
                                     data(1), data(2)};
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

CurveInterpolation interpolation(std::uint32_t flags) {
    if (flags & IsConstant) {
        return flags & TakesNextValue ? CurveInterpolation::ConstantNext : CurveInterpolation::Constant;
    }
    return flags & IsCubic ? CurveInterpolation::Bezier : CurveInterpolation::Linear;
}

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

float sign_of(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }

/// A bias beyond five times the automatic slope steepens it further, the more the further.
float overdrive(float bias) {
    constexpr float threshold = 500.0f, gain = 40.0f;
    const float beyond = (std::abs(bias) - threshold) / 100.0f;
    return beyond > 0.0f ? gain * beyond * beyond : 0.0f;
}

/// Solves the slopes that a file leaves to its keys' neighbours: automatic (with a bias), clamped,
/// time-independent and TCB keys.
class SlopeSolver {
public:
    SlopeSolver(const AnimationCurve& curve, std::span<const KeyAttribute> attributes,
                std::span<const float> right_weights, std::span<const float> left_weights)
        : times_(curve.times),
          values_(curve.values),
          attributes_(attributes),
          right_weights_(right_weights),
          left_weights_(left_weights) {}

    /// A key's own flags choose the rule for both its sides; only the stored numbers of its left side lie in the
    /// attribute of the key before it.
    float right_slope(std::size_t key) const {
        const KeyAttribute& own = attributes_[key];
        if (own.flags & HasUserTangents) return finite_or_zero(own.right);
        if (own.flags & HasTcbTangents) return tcb_slope(key, own, Side::Right);
        return automatic_slope(key, own.right, own.flags);
    }

    float left_slope(std::size_t key) const {
        const KeyAttribute& own = attributes_[key];
        const KeyAttribute& before = attributes_[key - 1];
        // A TCB key keeps its own parameters where the next key's left slope or bias would be: that side starts flat.
        const bool stored = !(before.flags & HasTcbTangents);
        if (own.flags & HasUserTangents) return stored ? finite_or_zero(before.next_left) : 0.0f;
        if (own.flags & HasTcbTangents) return tcb_slope(key, own, Side::Left);
        return automatic_slope(key, stored ? left_bias(key, before) : 0.0f, own.flags);
    }

private:
    enum class Side : std::uint8_t { Left, Right };

    /// The left side of a key takes the bias stored before it, unless it is as good as the right side's.
    float left_bias(std::size_t key, const KeyAttribute& before) const {
        constexpr float same_bias = 1e-4f;
        const float left = -before.next_left;
        return std::abs(attributes_[key].right - left) <= same_bias ? attributes_[key].right : left;
    }

    /// The slope of the straight line from key `from` to key `to`.
    float secant(std::size_t from, std::size_t to) const {
        return finite_or_zero((values_[to] - values_[from]) / (times_[to] - times_[from]));
    }

    /// Continuity turns the two sides apart; bias leans both toward the secant before or after the key.
    float tcb_slope(std::size_t key, const KeyAttribute& attribute, Side side) const {
        const float tension = attribute.right, bias = attribute.weights;
        const float continuity = side == Side::Right ? attribute.next_left : -attribute.next_left;
        const bool has_before = key > 0, has_after = key + 1 < times_.size();
        const float before = has_before ? secant(key - 1, key) : 0.0f;
        const float after = has_after ? secant(key, key + 1) : 0.0f;
        const float share = has_before && has_after ? 0.5f : 1.0f;
        return share * (1 - tension) * ((1 + bias) * (1 + continuity) * before + (1 - bias) * (1 - continuity) * after);
    }

    float automatic_slope(std::size_t key, float bias, std::uint32_t flags) const {
        const std::size_t count = times_.size();
        if (count < 2) return 0.0f;
        if (key == 0 || key + 1 == count) return end_slope(key, bias, flags);

        const float before = values_[key] - values_[key - 1], after = values_[key + 1] - values_[key];
        if ((flags & IsClamped) && std::min(std::abs(before), std::abs(after)) <= clamp_distance) return 0.0f;
        float slope = secant(key - 1, key + 1);
        if (!(flags & IsTimeIndependent)) slope = biased_slope(key, bias);
        if (flags & IsProgressivelyClamped) slope = clamp_progressively(key, slope);
        return finite_or_zero(slope);
    }

    float end_slope(std::size_t key, float bias, std::uint32_t flags) const {
        const std::size_t neighbour = key == 0 ? 1 : key - 1;
        const float rise = values_[key] - values_[neighbour];
        const bool flat = (flags & IsProgressivelyClamped) || ((flags & IsClamped) && std::abs(rise) <= clamp_distance);
        return (flat ? 0.0f : secant(std::min(key, neighbour), std::max(key, neighbour))) +
               overdrive(bias) * sign_of(bias);
    }

    /// The mean of the secants, weighted by how near the key lies to each neighbour, leaning to one secant by the bias.
    float biased_slope(std::size_t key, float bias) const {
        constexpr float least_bias = 1e-4f;
        const float t0 = times_[key - 1], t = times_[key], t1 = times_[key + 1];
        const float before = secant(key - 1, key), after = secant(key, key + 1);
        const float nearness = finite_or_zero((t - t0) / (t1 - t0));
        const float plain = 0.5f * secant(key - 1, key + 1) + 0.5f * ((1 - nearness) * before + nearness * after);
        const float lean = std::abs(bias) / 100.0f;
        if (!(lean > least_bias)) return plain;
        const float toward = bias > 0.0f ? after : before;
        float slope = (1 - lean) * plain + lean * toward;
        const float direction = std::abs(toward - plain) > least_bias ? sign_of(toward - plain) : sign_of(bias);
        slope += overdrive(bias) * direction;
        return slope;
    }

    /// No steeper than would carry a handle past the value of the neighbour on its side.
    float clamp_progressively(std::size_t key, float slope) const {
        const float direction = slope < 0.0f ? -1.0f : 1.0f;
        const float left = (times_[key] - times_[key - 1]) * left_weights_[key];
        const float right = (times_[key + 1] - times_[key]) * right_weights_[key];
        const float left_limit = std::max(0.0f, finite_or_zero(direction * (values_[key] - values_[key - 1]) / left));
        const float right_limit = std::max(0.0f, finite_or_zero(direction * (values_[key + 1] - values_[key]) / right));
        return direction * std::min({std::abs(slope), left_limit, right_limit});
    }

    /// Neighbours nearer than this in value flatten a clamped key.
    static constexpr float clamp_distance = 0.0f;

    std::span<const float> times_;
    std::span<const float> values_;
    std::span<const KeyAttribute> attributes_;
    std::span<const float> right_weights_;
    std::span<const float> left_weights_;
};

/// The weights of both ends of every cubic segment: a third of the segment unless the key says otherwise.
void read_weights(std::span<const KeyAttribute> attributes, std::vector<float>& right, std::vector<float>& left) {
    for (std::size_t key = 0; key + 1 < attributes.size(); ++key) {
        const auto& [flags, slope, next_slope, data] = attributes[key];
        if (interpolation(flags) != CurveInterpolation::Bezier || (flags & HasTcbTangents)) continue;
        const auto weights = std::bit_cast<std::uint32_t>(data);
        if (flags & HasRightWeight) right[key] = static_cast<float>(weights & 0xFFFF) * weight_unit;
        if (flags & HasNextWeight) left[key + 1] = static_cast<float>(weights >> 16) * weight_unit;
    }
}

/// One attribute to a key. Key k's describes how the segment from key k to key k + 1 runs.
void shape_segments(AnimationCurve& curve, std::span<const KeyAttribute> attributes) {
    const std::size_t count = curve.times.size();
    std::vector<float> right_weights(count, default_weight);
    std::vector<float> left_weights(count, default_weight);
    read_weights(attributes, right_weights, left_weights);
    const SlopeSolver solver(curve, attributes, right_weights, left_weights);
    curve.keys.assign(count, {});
    curve.slopes.assign(2 * count, 0.0f);
    for (std::size_t key = 0; key + 1 < count; ++key) {
        curve.keys[key].interpolation = interpolation(attributes[key].flags);
        const float duration = curve.times[key + 1] - curve.times[key];
        if (curve.keys[key].interpolation != CurveInterpolation::Bezier || !(duration > 0.0f)) continue;

        curve.keys[key].right_weight = right_weights[key];
        curve.keys[key + 1].left_weight = left_weights[key + 1];
        curve.slopes[2 * key + 1] = solver.right_slope(key);
        curve.slopes[2 * key + 2] = solver.left_slope(key + 1);
    }
}

}  // namespace

std::optional<std::int64_t> first_key_time(const FbxNode& record) {
    const auto ticks = child_i64_array(record, "KeyTime");
    const auto values = child_real_array(record, "KeyValueFloat");
    if (!ticks || ticks->empty() || !values || values->size() == 0) return std::nullopt;
    return ticks->front();
}

std::optional<AnimationCurve> read_fbx_curve(const FbxNode& record, std::int64_t start) {
    const auto ticks = child_i64_array(record, "KeyTime");
    const auto values = child_real_array(record, "KeyValueFloat");
    const auto count = ticks && values ? std::min(ticks->size(), values->size()) : 0;
    if (count == 0) return std::nullopt;

    AnimationCurve curve{.width = 1, .times = std::vector<float>(count), .values = std::vector<float>(count)};
    for (std::size_t key = 0; key < count; ++key) {
        const auto since_start = static_cast<double>((*ticks)[key]) - static_cast<double>(start);
        curve.times[key] = static_cast<float>(since_start / fbx_ticks_per_second);
        curve.values[key] = (*values)[key];
    }

    const auto flags = child_i32_array(record, "KeyAttrFlags");
    const auto run_lengths = child_i32_array(record, "KeyAttrRefCount");
    if (flags && !flags->empty() && run_lengths) {
        KeyAttributes source(record, *flags, *run_lengths);
        std::vector<KeyAttribute> attributes;
        attributes.reserve(count);
        for (std::size_t key = 0; key < count; ++key) attributes.push_back(source.next());
        shape_segments(curve, attributes);
    }
    return curve;
}

}  // namespace kestrune::fbx
