#pragma once

#include <memory>

#include "usd/compose/layer_cache.hpp"
#include "usd/compose/path_map.hpp"

namespace kestrune::usd {

/// Among the children of one node, the strongest kind first.
enum class Arc : std::uint8_t { Root, Inherit, Variant, Reference, Payload, Specialize };

constexpr bool is_class_arc(Arc arc) { return arc == Arc::Inherit || arc == Arc::Specialize; }

using NodeId = std::uint32_t;
inline constexpr NodeId no_node = UINT32_MAX;

/// How paths and times change on the way from one node to another.
struct Mapping {
    PathMap paths;
    TimeOffset time;
};

/// A place in a layer stack that has a say on a prim, and the arc that leads there.
struct IndexNode {
    Arc arc;
    const LayerStack* stack;
    Path path;
    std::shared_ptr<const Mapping> to_parent;
    NodeId parent = no_node;
    /// The parent, or for an implied class arc the node of which it is the echo.
    NodeId origin = no_node;
    /// Its place in the list that it was authored in.
    std::uint32_t position = 0;
    /// How many prims above this one the arc was authored.
    std::uint32_t age = 0;
    /// Stays in the tree for the sake of its arcs, but has no say.
    bool is_inert = false;
    /// Whether any layer of the stack has a spec at `path`.
    bool has_specs = true;

    // Set by the index.
    std::shared_ptr<const Mapping> to_root;
    NodeId first_child = no_node;
    NodeId next_sibling = no_node;
    std::uint32_t level = 0;

    bool contributes() const { return has_specs && !is_inert; }

    /// `plain` with the variant selections of `path` put back, as far as it lies inside them.
    Path site_of(Path plain) const;
};

inline bool is_same_site(const IndexNode& a, const IndexNode& b) { return a.stack == b.stack && a.path == b.path; }

/// One layer's say on a prim.
struct Opinion {
    const PrimSpec* spec;
    const Layer* layer;
    /// From the layer's paths to the stage's.
    std::shared_ptr<const PathMap> paths;
    /// From the layer's time to the stage's.
    TimeOffset time;
    bool is_directly_inherited;
};

/// The tree of all the places that have a say on one prim. Node 0 is the root, and parents precede their children.
class PrimIndex {
public:
    PrimIndex(const LayerStack& stack, Path path);

    std::size_t size() const { return nodes_.size(); }
    const IndexNode& operator[](NodeId id) const { return nodes_[id]; }

    /// Puts `node` among the children of its parent, by strength.
    NodeId add(IndexNode node);

    /// Makes this the start of the index of the prim's child: the same arcs, one level further down.
    void descend(std::string_view child_name);

    /// Whether the prim is an instance. If so, only what its own arcs bring has a say from here on, as that is all
    /// that counts for its descendants.
    bool enter_instance();

    std::vector<NodeId> children(NodeId id) const;
    /// Whether a node that is not inert stands where `node` does.
    bool has_site_of(const IndexNode& node) const;
    /// Whether the node inherits or specializes.
    bool has_classes(NodeId id) const;
    /// The node at which the chain of classes starts that `id` belongs to.
    NodeId class_owner(NodeId id) const;

    /// Every node, strongest first.
    std::vector<NodeId> strength_order() const;
    /// Strongest first.
    std::vector<Opinion> opinions() const;

private:
    bool is_stronger_sibling(const IndexNode& a, const IndexNode& b) const;
    bool precedes(NodeId a, NodeId b) const;
    bool is_directly_inherited(NodeId id) const;
    bool is_marked_instanceable() const;
    void append_subtree(NodeId top, std::vector<NodeId>& order, std::vector<NodeId>& specializes) const;
    void append_specializes(const std::vector<NodeId>& specializes, std::vector<NodeId>& order) const;

    std::vector<IndexNode> nodes_;
};

bool has_specs_at(const LayerStack& stack, Path path);

}  // namespace kestrune::usd
