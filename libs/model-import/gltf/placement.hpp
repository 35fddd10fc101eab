#pragma once

#include "model-import/gltf/document.hpp"

namespace kestrune::gltf {

/// One visit of a node. A node with several parents has one for each.
struct Placement {
    std::size_t node;
    Link parent;
    Mat4 world;
};

/// The document's scene depth first, with roots and children taken **last first**: the order in which primitives are
/// numbered and drawn. Fails when shared nodes multiply the visits, or the primitives drawn, beyond the walk's budget.
Result<std::vector<Placement>> place_nodes(const Document& document);

}  // namespace kestrune::gltf
