/*
 * Gives an attribute's value at a stage time. The constructor walks the prim's opinions until one
 * supplies a default or samples, and puts those samples on the stage's time in ascending order,
 * which the search in `at` relies on. `at` then picks the samples around the time, and `blend`
 * mixes floating ones, quaternions along an arc and the rest linearly.
 */
#include "usd/animated_value.hpp"

#include <numeric>

namespace kestrune::usd {
namespace {

/// The shares of two quaternions in their blend along the shorter arc.
template <class T>
std::pair<double, double> arc_weights(const T* from, const T* to, double progress) {
    constexpr double parallel_above = 1.0 - 1e-5;
    const double cosine = std::inner_product(from, from + 4, to, 0.0);
    const double sign = cosine < 0.0 ? -1.0 : 1.0;
    // Nearly parallel quaternions would divide by a sine close to zero, and rounding may push the
    // cosine past 1, where `acos` gives NaN, so they get linear weights.
    if (std::abs(cosine) >= parallel_above) return {1.0 - progress, sign * progress};
    const double angle = std::acos(std::abs(cosine));
    return {std::sin((1.0 - progress) * angle) / std::sin(angle), sign * std::sin(progress * angle) / std::sin(angle)};
}

template <class T>
void blend(Bulk<T>& from, const Bulk<T>& to, double progress, ValueType type) {
    const auto narrow = [&](double number) {
        return static_cast<T>(type.scalar == Scalar::Half ? round_to_half(static_cast<float>(number)) : number);
    };
    const auto width = width_of(type.shape);
    for (std::size_t at = 0; at < from.size(); at += width) {
        // Worked out before the loop below overwrites the quaternion in `from` that the weights
        // depend on.
        const auto [kept, taken] = type.shape == Shape::Quaternion ? arc_weights(&from[at], &to[at], progress)
                                                                   : std::pair(1.0 - progress, progress);
        for (auto i = at; i < at + width; ++i) from[i] = narrow(narrow(kept * from[i]) + narrow(taken * to[i]));
    }
}

}  // namespace

AnimatedValue::AnimatedValue(const Prim& prim, std::string_view name, ValueType type) : type_(type) {
    for (const auto& opinion : prim.opinions) {
        const auto* spec = opinion.spec->find(name);
        if (!spec) continue;
        store_ = opinion.layer->values.get();
        constant_ = spec->default_value;
        if (const auto id = spec->time_samples) samples_ = store_->time_samples(*id);

        for (auto& sample : samples_) sample.time = opinion.time(sample.time);
        std::erase_if(samples_, [](const TimeSample& sample) { return !std::isfinite(sample.time); });
        // A negative scale turns times 1, 2 into -1, -2, so the order is turned back.
        if (opinion.time.scale < 0.0) std::reverse(samples_.begin(), samples_.end());
        // An opinion left with neither, as when all its sample times were not finite, lets the
        // next one decide.
        if (constant_ || !samples_.empty()) return;
    }
}

ValuePtr AnimatedValue::read(ValueId id) const {
    auto value = store_->value(id);
    return value->type == type_ ? value : nullptr;
}

ValuePtr AnimatedValue::at(double time) const {
    if (samples_.empty()) return constant_ ? read(*constant_) : nullptr;
    // The first sample later than `time`. With a sample on either side the divisor below is thus
    // positive: between 0 and 10, time 4 gives a progress of 0.4.
    const auto next = std::partition_point(samples_.begin(), samples_.end(),
                                           [&](const TimeSample& sample) { return sample.time <= time; });
    if (next == samples_.begin()) return read(next->value);
    const auto previous = next - 1;
    auto from = read(previous->value);
    if (!from || !from->is_floating() || next == samples_.end() || previous->time == time) return from;
    const auto to = read(next->value);
    if (!to || to->size() != from->size()) return from;

    const double progress = (time - previous->time) / (next->time - previous->time);
    auto blended = std::make_shared<Value>(*from);
    blend(blended->floats, to->floats, progress, type_);
    blend(blended->doubles, to->doubles, progress, type_);
    return blended;
}

}  // namespace kestrune::usd
