/*
 * Finds the variant that applies to a prim by looking at the places, in its tree and in the trees
 * that wait for it, that name the same prim. `sites_of` gathers these strongest first, and
 * `select_variant` goes through them twice, first for a variant already entered and then for an
 * authored selection.
 */
#include "usd/compose/variant_selection.hpp"

namespace kestrune::usd {
namespace {

/// The prim in question as one node names it, without variant selections.
struct Site {
    const IndexNode* node;
    Path path;
};

/// Of the nodes from `top` down, strongest first.
std::vector<Site> sites_below(const PrimIndex& index, NodeId top, Path path_at_top) {
    std::vector<Path> paths(index.size());
    paths[top] = path_at_top;
    // Parents come before their children, so one pass is enough. Where an arc can't translate the
    // path it stays empty, and so does all below.
    for (NodeId id = top + 1; id < index.size(); ++id) {
        if (const auto above = paths[index[id].parent]) paths[id] = index[id].to_parent->paths.to_source(above);
    }
    std::vector<Site> sites;
    for (const auto id : index.strength_order()) {
        if (paths[id]) sites.push_back({&index[id], paths[id]});
    }
    return sites;
}

/// Follows the prim's path outwards for as long as the arcs can translate it.
std::vector<Site> sites_of(const PrimIndex* index, NodeId id, const WaitingArc* waiting) {
    std::vector<Site> sites;
    for (Path path = (*index)[id].path.without_variants();; waiting = waiting->outer) {
        for (; id != 0; id = (*index)[id].parent) {
            const auto above = (*index)[id].to_parent->paths.to_target(path);
            if (!above) break;
            path = above;
        }
        const auto stronger = sites_below(*index, id, path);
        // Each round moves on to a tree that waits for the last one and is stronger, so its sites
        // go in front.
        sites.insert(sites.begin(), stronger.begin(), stronger.end());

        if (id != 0 || !waiting) return sites;
        // The waiting node is not in its index yet, so its arc is crossed here and the climb goes
        // on from its parent.
        path = waiting->node.to_parent->paths.to_target(path);
        if (!path) return sites;
        index = &waiting->index;
        id = waiting->node.parent;
    }
}

std::optional<std::string_view> chosen_variant(const Site& site, std::string_view set) {
    if (site.node->arc != Arc::Variant) return std::nullopt;
    const auto variant = site.node->path.innermost_variant();
    const auto equals = variant.name().find('=');
    // For color=red the set is color and the result red. A variant of an ancestor has another path
    // and does not count.
    if (variant.without_variants() != site.path || variant.name().substr(0, equals) != set) return std::nullopt;
    return variant.name().substr(equals + 1);
}

std::optional<std::string_view> authored_selection(const Site& site, std::string_view set) {
    if (site.node->is_inert) return std::nullopt;
    const auto path = site.node->site_of(site.path);
    for (const auto& entry : *site.node->stack) {
        const PrimSpec* spec = entry.layer->find(path);
        if (!spec) continue;
        if (const auto found = spec->variant_selections.find(set); found != spec->variant_selections.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view select_variant(const PrimIndex& index, NodeId node, std::string_view set, const WaitingArc* waiting) {
    const auto sites = sites_of(&index, node, waiting);
    // A variant already entered beats even a stronger selection elsewhere, which keeps one prim
    // from getting two variants of a set.
    for (const auto find_selection : {chosen_variant, authored_selection}) {
        for (const auto& site : sites) {
            if (const auto selection = find_selection(site, set)) return *selection;
        }
    }
    return {};
}

}  // namespace kestrune::usd
