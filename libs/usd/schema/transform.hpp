#pragma once

#include "base/math.hpp"
#include "usd/schema/inherited.hpp"

namespace kestrune::usd {

/// USD's matrices act on row vectors and are stored row after row, so the same sixteen numbers are this column-major
/// matrix acting on column vectors. Products are written the other way round.
using Matrix = glm::dmat4;

/// Element `index` of a value of type `matrix4d`.
Matrix matrix_at(const Value& value, std::size_t index);

/// A singular matrix gives a scale by the largest float.
Matrix inverse_of(const Matrix& matrix);

/// The transforms of prims at the default time, each worked out once.
class TransformCache {
public:
    const Matrix& local_to_world(const Prim& prim);

private:
    InheritedValues<Matrix> known_{Matrix(1.0)};
};

}  // namespace kestrune::usd
