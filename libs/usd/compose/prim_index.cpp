/*
 * Keeps the tree of places that have a say on a prim, and reads it out by strength. `add` hangs a
 * new node into its parent's sibling list at the right spot, `descend` moves the whole tree to a
 * child prim, and `enter_instance` silences what the prim's own arcs did not bring.
 * `strength_order` walks the sibling lists but puts specializes arcs off to the end, and
 * `opinions` follows that order through the layers of each stack.
 */
#include "usd/compose/prim_index.hpp"

#include <algorithm>

namespace kestrune::usd {
namespace {

// A variant shares the namespace of its parent, and a child of the root has only one arc to cross,
// so both can use a mapping that exists already. Otherwise the node's own mapping acts first and
// the parent's after it.
std::shared_ptr<const Mapping> mapping_to_root(const IndexNode& node, const IndexNode& parent) {
    if (node.arc == Arc::Variant) return parent.to_root;
    if (parent.arc == Arc::Root) return node.to_parent;
    const Mapping& outer = *parent.to_root;
    const Mapping& inner = *node.to_parent;
    return std::make_shared<const Mapping>(Mapping{outer.paths * inner.paths, outer.time * inner.time});
}

}  // namespace

bool has_specs_at(const LayerStack& stack, Path path) {
    return std::any_of(stack.begin(), stack.end(), [&](const StackedLayer& entry) { return entry.layer->find(path); });
}

// For a node at /A{v=x}B, the plain path /A/B/C gives /A{v=x}B/C.
Path IndexNode::site_of(Path plain) const {
    const auto variant = path.innermost_variant();
    return variant ? plain.replace_prefix(variant.without_variants(), variant) : plain;
}

PrimIndex::PrimIndex(const LayerStack& stack, Path path) {
    const auto identity = std::make_shared<const Mapping>(Mapping{PathMap(path.root(), path.root()), {}});
    nodes_.push_back({.arc = Arc::Root, .stack = &stack, .path = path, .to_parent = identity, .to_root = identity});
}

NodeId PrimIndex::add(IndexNode node) {
    const auto id = static_cast<NodeId>(nodes_.size());
    auto& parent = nodes_[node.parent];
    node.to_root = mapping_to_root(node, parent);
    node.level = parent.level + 1;
    node.first_child = no_node;

    // Stops at the first sibling that is weaker than the new node, so equals keep the order in
    // which they came. `link` and `parent` point into the vector, so their use has to end before
    // it grows.
    NodeId* link = &parent.first_child;
    while (*link != no_node && !is_stronger_sibling(node, nodes_[*link])) link = &nodes_[*link].next_sibling;
    node.next_sibling = std::exchange(*link, id);
    nodes_.push_back(std::move(node));
    return id;
}

bool PrimIndex::is_stronger_sibling(const IndexNode& a, const IndexNode& b) const {
    if (a.arc != b.arc) return a.arc < b.arc;
    if (a.age != b.age) return a.age < b.age;
    if (a.origin != b.origin) return precedes(a.origin, b.origin);
    return a.position < b.position;
}

/// Whether a walk that visits parents first meets `a` before `b`.
bool PrimIndex::precedes(NodeId a, NodeId b) const {
    const bool a_is_higher = nodes_[a].level < nodes_[b].level;
    while (nodes_[a].level > nodes_[b].level) a = nodes_[a].parent;
    while (nodes_[b].level > nodes_[a].level) b = nodes_[b].parent;
    // One of them is an ancestor of the other, or they are the same node, which does not precede
    // itself.
    if (a == b) return a_is_higher;
    while (nodes_[a].parent != nodes_[b].parent) {
        a = nodes_[a].parent;
        b = nodes_[b].parent;
    }
    while (a != no_node && a != b) a = nodes_[a].next_sibling;
    return a == b;
}

void PrimIndex::descend(std::string_view child_name) {
    for (auto& node : nodes_) {
        node.path = node.path.child(child_name);
        // A child can have no spec where its parent has none, so a false stays false and saves the
        // lookup.
        node.has_specs = node.has_specs && has_specs_at(*node.stack, node.path);
        ++node.age;
    }
}

bool PrimIndex::is_marked_instanceable() const {
    for (const auto& opinion : opinions()) {
        // The strongest opinion that says anything decides, even if it says no.
        if (opinion.spec->instanceable) return *opinion.spec->instanceable;
    }
    return false;
}

bool PrimIndex::enter_instance() {
    if (size() == 1) return false;
    std::vector<bool> is_own(size());
    bool has_own_specs = false;
    for (NodeId id = 1; id < size(); ++id) {
        // Parents have lower ids than their children, so one pass is enough. Node 0 stays false,
        // so the prim's own site falls silent too.
        is_own[id] = nodes_[id].age == 0 || is_own[nodes_[id].parent];
        has_own_specs |= is_own[id] && nodes_[id].contributes();
    }
    // The mark has to be looked up before any node turns inert here, because inert nodes give no
    // opinions.
    if (!has_own_specs || !is_marked_instanceable()) return false;
    for (NodeId id = 0; id < size(); ++id) nodes_[id].is_inert |= !is_own[id];
    return true;
}

std::vector<NodeId> PrimIndex::children(NodeId id) const {
    std::vector<NodeId> list;
    for (auto child = nodes_[id].first_child; child != no_node; child = nodes_[child].next_sibling) {
        list.push_back(child);
    }
    return list;
}

bool PrimIndex::has_site_of(const IndexNode& node) const {
    return std::ranges::any_of(nodes_, [&](const auto& other) { return !other.is_inert && is_same_site(other, node); });
}

bool PrimIndex::has_classes(NodeId id) const {
    return std::ranges::any_of(children(id), [&](NodeId child) { return is_class_arc(nodes_[child].arc); });
}

NodeId PrimIndex::class_owner(NodeId id) const {
    while (is_class_arc(nodes_[id].arc)) {
        const auto age = nodes_[id].age;
        NodeId first_class = id;
        // Climbs over the classes of one age; `first_class` ends as the topmost of them and `id`
        // as the node it hangs from.
        for (; is_class_arc(nodes_[id].arc) && nodes_[id].age == age; id = nodes_[id].parent) first_class = id;

        // Classes that lie inside a class of an ancestor are a chain of their own.
        auto outer_class = nodes_[id].path;
        // Undoes the descents since that node was added: at /Base/Rig with age 1 this gives /Base.
        // A class at /Base/Shared lies inside it, so the search ends at this node; with one at
        // /Other it climbs on if this node is a class itself.
        for (auto i = nodes_[id].age; i > 0 && !outer_class.is_root(); --i) outer_class = outer_class.parent();
        if (nodes_[first_class].path.has_prefix(outer_class)) break;
    }
    return id;
}

std::vector<NodeId> PrimIndex::strength_order() const {
    std::vector<NodeId> order;
    std::vector<NodeId> specializes;
    order.reserve(size());
    append_subtree(0, order, specializes);
    append_specializes(specializes, order);
    return order;
}

/// Parents first. What lies behind a specializes arc is weaker than all else, so it is only noted for later.
void PrimIndex::append_subtree(NodeId top, std::vector<NodeId>& order, std::vector<NodeId>& specializes) const {
    for (NodeId id = top;;) {
        // `top` is let through because `append_specializes` starts from such nodes.
        const bool is_put_off = id != top && nodes_[id].arc == Arc::Specialize;
        (is_put_off ? specializes : order).push_back(id);
        if (!is_put_off && nodes_[id].first_child != no_node) {
            id = nodes_[id].first_child;
            continue;
        }
        while (id != top && nodes_[id].next_sibling == no_node) id = nodes_[id].parent;
        if (id == top) return;
        id = nodes_[id].next_sibling;
    }
}

/// The echoes of one authored arc stay together, those of outer stacks first, and are followed by what they
/// specialize in turn.
void PrimIndex::append_specializes(const std::vector<NodeId>& specializes, std::vector<NodeId>& order) const {
    struct Echo {
        NodeId node;
        NodeId authored;
        std::size_t distance;
    };
    std::vector<Echo> echoes;
    for (const auto id : specializes) {
        Echo echo{id, id, 0};
        // An authored node has its parent as origin, while an echo points to the node it repeats.
        // If 9 echoes 7 and 7 echoes 4, all three have 4 as `authored`, with distances 2, 1 and 0,
        // and are sorted as 9, 7, 4.
        for (; nodes_[echo.authored].origin != nodes_[echo.authored].parent; ++echo.distance) {
            echo.authored = nodes_[echo.authored].origin;
        }
        echoes.push_back(echo);
    }
    std::stable_sort(echoes.begin(), echoes.end(), [&](const Echo& a, const Echo& b) {
        if (a.authored == b.authored) return a.distance > b.distance;
        if (nodes_[a.authored].age != nodes_[b.authored].age) return nodes_[a.authored].age < nodes_[b.authored].age;
        return precedes(a.authored, b.authored);
    });

    std::vector<NodeId> nested;
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        append_subtree(echoes[i].node, order, nested);
        const bool ends_group = i + 1 == echoes.size() || echoes[i + 1].authored != echoes[i].authored;
        // `nested` collects over the whole group, so what the echoes specialize comes after the
        // last of them.
        if (ends_group) append_specializes(std::exchange(nested, {}), order);
    }
}

bool PrimIndex::is_directly_inherited(NodeId id) const {
    while (id != no_node && (nodes_[id].arc != Arc::Inherit || nodes_[id].age > 0)) id = nodes_[id].parent;
    return id != no_node;
}

std::vector<Opinion> PrimIndex::opinions() const {
    std::vector<Opinion> list;
    for (const auto id : strength_order()) {
        const auto& node = nodes_[id];
        if (!node.contributes()) continue;
        for (const auto& [layer, time] : *node.stack) {
            const PrimSpec* spec = layer->find(node.path);
            if (!spec) continue;
            // The path map shares ownership of the mapping that holds it, so it stays valid
            // without the index.
            list.push_back({spec,
                            layer,
                            {node.to_root, &node.to_root->paths},
                            node.to_root->time * time,
                            is_directly_inherited(id)});
        }
    }
    return list;
}

}  // namespace kestrune::usd
