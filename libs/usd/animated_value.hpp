#pragma once

#include "usd/stage.hpp"

namespace kestrune::usd {

/// An attribute over the stage's time. The strongest opinion with samples or a default decides alone.
class AnimatedValue {
public:
    /// Values of another type count as absent.
    AnimatedValue(const Prim& prim, std::string_view name, ValueType type);

    /// Ascending, in the stage's time codes.
    const std::vector<TimeSample>& samples() const { return samples_; }

    /// The end values hold beyond the samples. Between two, floating values are blended and all others hold.
    ValuePtr at(double time) const;

private:
    ValuePtr read(ValueId id) const;

    ValueType type_;
    const ValueStore* store_ = nullptr;
    std::optional<ValueId> constant_;
    std::vector<TimeSample> samples_;
};

}  // namespace kestrune::usd
