/*
 * Translates paths through a list of prefix pairs in either direction, and joins such lists where
 * one arc lies behind another.
 */
#include "usd/compose/path_map.hpp"

#include <algorithm>

namespace kestrune::usd {

Path PathMap::map(Path path, Path Pair::*from, Path Pair::*to) const {
    const Pair* best = nullptr;
    for (const auto& pair : pairs_) {
        if ((!best || (pair.*from).depth() > (best->*from).depth()) && path.has_prefix(pair.*from)) best = &pair;
    }
    if (!best) return {};

    const auto image = path.replace_prefix(best->*from, best->*to);
    // With /A to /B and /C to /B/X, the path /A/X would land on /B/X, which belongs to /C, so it
    // has no image.
    for (const auto& pair : pairs_) {
        if ((pair.*to).depth() > (best->*to).depth() && image.has_prefix(pair.*to)) return {};
    }
    return image;
}

void PathMap::add(Path source, Path target) {
    if (!source || !target) return;
    // The first pair for a source wins, so what is added earlier has priority.
    if (std::none_of(pairs_.begin(), pairs_.end(), [&](const Pair& pair) { return pair.first == source; })) {
        pairs_.emplace_back(source, target);
    }
}

PathMap PathMap::with_identity(Path root) const {
    PathMap result = *this;
    result.add(root, root);
    return result;
}

PathMap PathMap::inverse() const {
    PathMap result;
    for (const auto& [source, target] : pairs_) result.add(target, source);
    return result;
}

PathMap PathMap::operator*(const PathMap& inner) const {
    PathMap result;
    // Prefixes known to either map count: those of `inner` are carried forward, those of this map
    // are traced back, and `add` drops a pair that has no image.
    for (const auto& [source, target] : inner.pairs_) result.add(source, to_target(target));
    for (const auto& [source, target] : pairs_) result.add(inner.to_source(source), target);
    return result;
}

}  // namespace kestrune::usd
