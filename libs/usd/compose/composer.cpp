#include "usd/compose/composer.hpp"

#include <algorithm>

#include "usd/compose/variant_selection.hpp"

namespace kestrune::usd {
namespace {

constexpr std::size_t max_arc_nesting = 64;
constexpr std::size_t max_arc_chain = 256;
constexpr std::size_t max_nodes = 10'000;
constexpr std::size_t max_path_map_size = 256;
constexpr auto allocation = CompositionBudget::allocation;

std::shared_ptr<const Mapping> share(PathMap paths, TimeOffset time = {}) {
    return std::make_shared<const Mapping>(Mapping{std::move(paths), time});
}

bool is_arc_target(Path path) { return path && path.is_prim() && path == path.without_variants(); }

/// Whether the arc to `node` leads to, into or above a prim that it was reached through.
bool closes_cycle(const PrimIndex* index, const IndexNode& node, const WaitingArc* waiting) {
    Path target = node.path;
    for (NodeId id = node.parent;; waiting = waiting->outer) {
        for (; id != no_node; id = (*index)[id].parent) {
            const auto& above = (*index)[id];
            if (above.stack != node.stack) continue;
            if (above.path.has_prefix(target) || target.has_prefix(above.path)) return true;
        }
        if (!waiting) return false;
        // Only the part of the target that the waiting arc leads to will join its tree.
        target = waiting->node.path.replace_prefix((*index)[0].path, target);
        index = &waiting->index;
        id = waiting->node.parent;
    }
}

/// Follows the arcs of one prim until none is left.
class Composer {
public:
    Composer(PrimIndex& index, LayerCache& layers, CompositionBudget& budget, const WaitingArc* waiting)
        : index_(index), layers_(layers), budget_(budget), waiting_(waiting) {}

    enum class Variants { Select, LeaveOpen };

    Result<> descend(std::string_view name, Variants variants) {
        TRY(budget_.spend(allocation * index_.size()));
        index_.descend(name);
        return follow_arcs(variants);
    }

private:
    struct OpenVariantSet {
        NodeId node;
        std::string_view name;
        std::uint32_t position;
        /// Has no selection in the tree as it stands.
        bool is_undecided = false;
    };

    /// Each kind of arc waits until no node has one of an earlier kind left. Variants come last, because a selection
    /// may stand anywhere in the tree.
    Result<> follow_arcs(Variants variants) {
        NodeId references = 0, payloads = 0, inherits = 0, specializes = 0, variant_sets = 0;
        for (;;) {
            if (references < index_.size()) {
                TRY(add_links(references++, Arc::Reference, &PrimSpec::references));
            } else if (payloads < index_.size()) {
                TRY(add_links(payloads++, Arc::Payload, &PrimSpec::payloads));
            } else if (inherits < index_.size()) {
                TRY(add_classes(inherits++, Arc::Inherit, &PrimSpec::inherits));
            } else if (!class_owners_.empty()) {
                TRY(imply_classes(class_owners_.extract(std::prev(class_owners_.end())).value()));
            } else if (specializes < index_.size()) {
                TRY(add_classes(specializes++, Arc::Specialize, &PrimSpec::specializes));
            } else if (variants == Variants::LeaveOpen) {  // NOLINT(bugprone-branch-clone): the order is the point
                return {};
            } else if (variant_sets < index_.size()) {
                TRY(list_variant_sets(variant_sets++));
            } else if (const auto set = strongest_open_set(); set != open_sets_.end()) {
                TRY(add_variant(set));
            } else {
                return {};
            }
        }
    }

    /// Composes a list over the layers of one node. `translate(item, layer)` gives what each item stands for.
    template <class T, class Authored, class Translate>
    Result<std::vector<T>> compose_list(NodeId id, ListOp<Authored> PrimSpec::*field, Translate&& translate) {
        std::vector<T> list;
        const auto& node = index_[id];
        if (!node.contributes()) return list;
        TRY(budget_.spend(node.stack->size()));
        for (auto entry = node.stack->rbegin(); entry != node.stack->rend(); ++entry) {
            const PrimSpec* spec = entry->layer->find(node.path);
            if (!spec) continue;
            for (const auto& edit : spec->*field) TRY(budget_.spend(allocation * edit.items.size() + list.size()));
            apply_list_op(list, spec->*field, [&](const Authored& item) { return translate(item, *entry); });
        }
        return list;
    }

    template <class T>
    Result<std::vector<T>> compose_list(NodeId id, ListOp<T> PrimSpec::*field) {
        return compose_list<T>(id, field, [](const T& item, const StackedLayer&) { return std::optional(item); });
    }

    Result<> add_links(NodeId id, Arc arc, ListOp<LayerLink> PrimSpec::*field) {
        if (grafted_.contains(id)) return {};
        const auto locate = [&](const LayerLink& link, const StackedLayer& author) {
            const auto* location = link.asset.empty() ? nullptr : &layers_.locate(*author.layer, link.asset);
            return std::optional(LocatedLink{location, link.prim, link.time, &author});
        };
        const auto links = TRY(compose_list<LocatedLink>(id, field, locate));
        for (std::uint32_t position = 0; position < links.size(); ++position) {
            TRY(add_link(id, arc, links[position], position));
        }
        return {};
    }

    Result<> add_link(NodeId parent, Arc arc, const LocatedLink& link, std::uint32_t position) {
        const LayerStack* stack = link.location ? layers_.open_linked_stack(*link.location) : index_[parent].stack;
        if (!stack) return {};
        const Layer& top = *stack->front().layer;
        const auto target = link.prim ? link.prim : top.default_prim(layers_.root());
        if (!is_arc_target(target)) return {};

        PathMap paths(target, index_[parent].path.without_variants());
        if (!link.location) paths = paths.with_identity(layers_.root());
        const Layer& author = *link.author->layer;
        const auto time = link.author->time * link_time(author, link.time, link.location ? top : author);
        TRY(add_arc({arc, stack, target, share(std::move(paths), time), parent, parent, position}));
        return {};
    }

    Result<> add_classes(NodeId id, Arc arc, ListOp<Path> PrimSpec::*field) {
        if (grafted_.contains(id)) return {};
        const auto classes = TRY(compose_list(id, field));
        for (std::uint32_t position = 0; position < classes.size(); ++position) {
            if (!is_arc_target(classes[position])) continue;
            const PathMap paths(classes[position], index_[id].path.without_variants());
            TRY(add_class(id, arc, paths.with_identity(layers_.root()), id, position));
        }
        return {};
    }

    /// The class is whatever `paths` takes to the parent. Gives its node, or `no_node`.
    Result<NodeId> add_class(NodeId parent, Arc arc, const PathMap& paths, NodeId origin, std::uint32_t position) {
        const auto plain = paths.to_source(index_[parent].path.without_variants());
        if (!plain || plain.is_root()) return no_node;
        const auto site = index_[parent].site_of(plain);
        IndexNode node{arc, index_[parent].stack, site, share(paths), parent, origin, position};

        TRY(budget_.spend(index_.size()));
        for (const auto sibling : index_.children(parent)) {
            if (is_same_site(index_[sibling], node)) return sibling;
        }
        // An echo at the very place of its origin has nothing to add, but carries the class on to the next stack.
        node.is_inert = origin != parent && is_same_site(index_[origin], node);
        if (!node.is_inert && index_.has_site_of(node)) return no_node;
        return add_arc(std::move(node));
    }

    /// Repeats the classes of `owner` in the stack of its parent, so that a scene can override the classes of an asset.
    Result<> imply_classes(NodeId owner) {
        if (owner == 0) return {};
        return echo_classes(owner, index_[owner].parent, index_[owner].to_parent->paths.with_identity(layers_.root()),
                            true);
    }

    /// `transfer` takes paths from `source` to `destination`.
    Result<> echo_classes(NodeId source, NodeId destination, const PathMap& transfer, bool is_top) {
        for (const auto id : index_.children(source)) {
            const IndexNode original = index_[id];
            if (!is_class_arc(original.arc)) continue;
            // A chain of classes is echoed as a whole, from the prim that it starts at.
            if (is_top && is_class_arc(index_[source].arc) && index_[source].age == original.age) continue;

            const PathMap& class_paths = original.to_parent->paths;
            const auto paths = (transfer * (class_paths * transfer.inverse())).with_identity(layers_.root());
            if (paths.size() > max_path_map_size) return fail("classes are nested too deeply");
            TRY(budget_.spend(allocation * paths.size() * paths.size()));
            const auto echo = TRY(add_class(destination, original.arc, paths, id, original.position));
            if (echo != no_node && index_.has_classes(id)) {
                TRY(echo_classes(id, echo, paths.inverse() * (transfer * class_paths), false));
            }
        }
        return {};
    }

    Result<> list_variant_sets(NodeId id) {
        const auto names = TRY(compose_list(id, &PrimSpec::variant_sets));
        for (std::uint32_t position = 0; position < names.size(); ++position) {
            open_sets_.push_back({id, names[position], position});
        }
        return {};
    }

    std::vector<OpenVariantSet>::iterator strongest_open_set() {
        auto strongest = open_sets_.end();
        if (open_sets_.empty()) return strongest;
        std::vector<std::size_t> rank(index_.size());
        for (std::size_t next = 0; const auto id : index_.strength_order()) rank[id] = next++;
        for (auto set = open_sets_.begin(); set != open_sets_.end(); ++set) {
            if (set->is_undecided) continue;
            if (strongest == open_sets_.end() || rank[set->node] < rank[strongest->node]) strongest = set;
        }
        return strongest;
    }

    Result<> add_variant(std::vector<OpenVariantSet>::iterator open) {
        TRY(budget_.spend(allocation * index_.size() + open_sets_.size()));
        const auto set = *open;
        const auto selection = select_variant(index_, set.node, set.name, waiting_);
        open->is_undecided = selection.empty() || set.name.size() + selection.size() > max_name_length;
        if (open->is_undecided) return {};

        open_sets_.erase(open);
        // What the variant brings may select the others.
        for (auto& other : open_sets_) other.is_undecided = false;
        const auto& owner = index_[set.node];
        TRY(add_node({Arc::Variant, owner.stack, owner.path.variant(set.name, selection), index_[0].to_parent, set.node,
                      set.node, set.position}));
        return {};
    }

    /// Gives the node of the arc's target, or `no_node`.
    Result<NodeId> add_arc(IndexNode node) {
        if (closes_cycle(&index_, node, waiting_)) return no_node;
        const bool has_ancestors = !node.is_inert && node.path.depth() > 1;
        const auto id = TRY(has_ancestors ? graft(std::move(node)) : add_node(std::move(node)));
        if (is_class_arc(index_[id].arc) || index_.has_classes(id)) class_owners_.insert(index_.class_owner(id));
        return id;
    }

    Result<NodeId> add_node(IndexNode node) {
        if (index_.size() >= max_nodes) return fail("a prim has too many arcs");
        if (index_[node.parent].level >= max_arc_chain) return fail("arcs are nested too deeply");
        const auto map_size = index_[node.parent].to_root->paths.size() + node.to_parent->paths.size();
        TRY(budget_.spend(2 * allocation + index_.size() + map_size * map_size + node.stack->size()));
        node.has_specs = has_specs_at(*node.stack, node.path);
        return index_.add(std::move(node));
    }

    /// Adds `node` with all that the ancestors of its target bring.
    Result<NodeId> graft(IndexNode node) {
        const auto branch = TRY(compose_target(node));
        const bool is_class = is_class_arc(node.arc);
        node.is_inert = branch[0].is_inert;

        std::vector<NodeId> new_ids(branch.size(), no_node);
        new_ids[0] = TRY(add_node(std::move(node)));
        for (NodeId id = 1; id < branch.size(); ++id) {
            IndexNode copy = branch[id];
            copy.parent = new_ids[copy.parent];
            copy.origin = new_ids[copy.origin] == no_node ? copy.parent : new_ids[copy.origin];
            // The echo of a class must not lift the class itself above the prims that inherit from it.
            if (copy.parent == no_node || (is_class && index_.has_site_of(copy))) continue;
            new_ids[id] = TRY(add_node(std::move(copy)));
        }
        grafted_.insert(new_ids.begin(), new_ids.end());
        return new_ids[0];
    }

    /// The target's own variant sets are left open, for the tree that it joins may select them.
    Result<PrimIndex> compose_target(const IndexNode& node) {
        const WaitingArc waiting{index_, node, waiting_, waiting_ ? waiting_->nesting + 1 : 1};
        if (waiting.nesting > max_arc_nesting) return fail("arcs are nested too deeply");

        std::vector<std::string_view> names;
        Path start = node.path;
        for (; start.is_prim(); start = start.parent()) names.push_back(start.name());
        PrimIndex branch(*node.stack, start);
        const auto composer = [&] { return Composer(branch, layers_, budget_, &waiting); };
        if (!start.is_root()) TRY(composer().follow_arcs(names.empty() ? Variants::LeaveOpen : Variants::Select));
        for (; !names.empty(); names.pop_back()) {
            branch.enter_instance();
            TRY(composer().descend(names.back(), names.size() == 1 ? Variants::LeaveOpen : Variants::Select));
        }
        return branch;
    }

    PrimIndex& index_;
    LayerCache& layers_;
    CompositionBudget& budget_;
    const WaitingArc* waiting_;

    /// Nodes that came with all their arcs but variants.
    std::set<NodeId> grafted_;
    /// Nodes whose classes are still to be echoed.
    std::set<NodeId> class_owners_;
    std::vector<OpenVariantSet> open_sets_;
};

}  // namespace

Result<> compose_child(PrimIndex& index, std::string_view name, LayerCache& layers, CompositionBudget& budget) {
    return Composer(index, layers, budget, nullptr).descend(name, Composer::Variants::Select);
}

}  // namespace kestrune::usd
