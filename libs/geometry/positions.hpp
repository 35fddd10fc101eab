#pragma once

#include <ranges>

#include "base/math.hpp"
#include "geometry/field_view.hpp"

namespace kestrune {

/// The positions of a list of points, or of vertex records that each hold one as `position`.
class Positions : public FieldView<Vec3> {
public:
    Positions() = default;

    template <std::ranges::contiguous_range Records>
    Positions(const Records& records) : FieldView<Vec3>(view_of(std::span(records))) {}

private:
    static FieldView<Vec3> view_of(std::span<const Vec3> points) { return points; }
    template <class Record>
    static FieldView<Vec3> view_of(std::span<const Record> records) {
        return {records, &Record::position};
    }
};

}  // namespace kestrune
