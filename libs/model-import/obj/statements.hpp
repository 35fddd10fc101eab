#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/math.hpp"
#include "base/result.hpp"

namespace kestrune::obj {

/// Indices into the file-wide lists, from 0. That of the position is in range; the other two may not be.
struct Corner {
    static constexpr std::uint32_t absent = UINT32_MAX;

    std::uint32_t position;
    std::uint32_t texcoord;
    std::uint32_t normal;
};

/// A statement that names something, with how many faces and corners stand before it.
struct Directive {
    enum class Kind { Name, UseMaterial, MaterialLibrary };

    Kind kind;
    std::string argument;
    std::size_t face;
    std::size_t corner;
};

/// An OBJ file as it is written, before it is divided into objects.
struct Statements {
    Bulk<Vec3> positions;
    /// One to a position, or none at all. That of a position whose line gives none is not a number.
    Bulk<Vec3> colors;
    Bulk<Vec2> texcoords;
    Bulk<Vec3> normals;
    Bulk<Corner> corners;
    /// A point counts as a face of one corner, and each segment of a line as one of two.
    Bulk<std::uint32_t> arities;
    std::vector<Directive> directives;
};

Result<Statements> parse_statements(Bytes bytes);

/// Whether a position's line gave it this colour.
inline bool is_given(Vec3 color) { return !std::isnan(color.x); }

}  // namespace kestrune::obj
