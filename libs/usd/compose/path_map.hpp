#pragma once

#include <utility>
#include <vector>

#include "usd/path.hpp"

namespace kestrune::usd {

/// How an arc renames paths: it replaces the longest prefix that it knows. The map is one to one, so a path has no
/// image when that image would lead back to another path. Variant selections are no part of these paths.
class PathMap {
public:
    /// Maps `source` and what lies below it.
    PathMap(Path source, Path target) : pairs_{{source, target}} {}

    /// Empty when the path has no image.
    Path to_target(Path path) const { return map(path, &Pair::first, &Pair::second); }
    Path to_source(Path path) const { return map(path, &Pair::second, &Pair::first); }

    /// The same, but paths that it does not know pass unchanged.
    PathMap with_identity(Path root) const;
    PathMap inverse() const;
    /// `inner` acts first.
    PathMap operator*(const PathMap& inner) const;

    std::size_t size() const { return pairs_.size(); }

private:
    using Pair = std::pair<Path, Path>;

    PathMap() = default;
    Path map(Path path, Path Pair::*from, Path Pair::*to) const;
    void add(Path source, Path target);

    std::vector<Pair> pairs_;
};

}  // namespace kestrune::usd
