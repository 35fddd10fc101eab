/*
 * Opens a stage and composes its prims from the specs in its layers, in part only on demand.
 * `open` first checks the number of prims and then composes the default traversal; the rest
 * follows when `children`, `prim_at` or `traverse_instance_proxies` gets there. They share
 * `prims_`, where an entry keeps its `PrimIndex` until `compose_children` uses it up, so the
 * children of a prim are composed at most once. A parent is in the map before its children. The
 * work is charged to `budget_`, and limits on prims, depth and path length end it with an error.
 */
#include "usd/stage.hpp"

#include "base/environment.hpp"
#include "base/path.hpp"

namespace kestrune::usd {
namespace {

constexpr std::size_t max_prims = 1'000'000;
constexpr std::size_t max_path_length = 16'384;
constexpr double default_meters_per_unit = 0.01;

/// The strongest that defines the prim, except that inheriting from a class does not make a defined prim one.
Specifier compose_specifier(const std::vector<Opinion>& opinions) {
    auto specifier = Specifier::Over;
    for (const auto& opinion : opinions) {
        if (opinion.spec->specifier == Specifier::Over) continue;
        specifier = opinion.spec->specifier;
        // A Def settles the matter, and so does a class that is not directly inherited. A directly
        // inherited class stands only until a weaker opinion says otherwise.
        if (specifier == Specifier::Def || !opinion.is_directly_inherited) break;
    }
    return specifier;
}

Prim compose_prim(const Prim* parent, const PrimIndex& index) {
    Prim prim{index[0].path, parent, index.opinions()};
    prim.specifier = compose_specifier(prim.opinions);
    // Runs from the weakest opinion to the strongest, so that stronger ones overwrite. An empty
    // type name or an unset `active` leaves the weaker answer in place.
    for (auto opinion = prim.opinions.rbegin(); opinion != prim.opinions.rend(); ++opinion) {
        if (!opinion->spec->type_name.empty()) prim.type_name = opinion->spec->type_name;
        prim.is_active = opinion->spec->active.value_or(prim.is_active);
    }
    return prim;
}

Result<std::vector<std::string_view>> compose_child_names(const std::vector<Opinion>& opinions,
                                                          CompositionBudget& budget) {
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    // The weakest opinion sets the order and stronger ones append what is new: A, B below B, C
    // gives A, B, C. Each then applies its own order to the names gathered so far.
    for (auto opinion = opinions.rbegin(); opinion != opinions.rend(); ++opinion) {
        const auto& spec = *opinion->spec;
        const auto reordered = spec.child_order.empty() ? 0 : spec.child_order.size() + names.size();
        // Charged before the work is done. Reordering touches the names gathered so far, so these
        // are paid for again wherever an order is authored.
        TRY(budget.spend(CompositionBudget::allocation * (1 + spec.children.size() + reordered)));
        for (const auto name : spec.children) {
            if (is_identifier(name) && seen.insert(name).second) names.push_back(name);
        }
        reorder_list(names, spec.child_order);
    }
    return names;
}

std::vector<const PrimSpec*> specs_of(const Prim& prim) {
    std::vector<const PrimSpec*> specs;
    for (const auto& opinion : prim.opinions) specs.push_back(opinion.spec);
    return specs;
}

tl::unexpected<Error> too_many_prims() { return fail("the stage has more than {} prims", max_prims); }

}  // namespace

Result<std::unique_ptr<Stage>> Stage::open(const std::string& file_path) {
    std::unique_ptr<Stage> stage(new Stage);
    const auto location = anchor_asset_path(join_path(working_directory().value_or(""), file_path), "");
    stage->stack_ = TRY(stage->layers_.open_stack(location));
    const Prim& root = stage->add_prim(nullptr, PrimIndex(*stage->stack_, stage->layers_.root())).prim;
    // Must come before the traversal: it composes few prims of each kind, so a stage over the
    // limit is refused before all of its prims are made.
    TRY(stage->check_prim_count(root, false));
    TRY(stage->compose_traversal(root));
    return stage;
}

StageMetadata Stage::metadata() const {
    const auto& authored = root_layer().metadata;
    return {.up_axis_is_z = authored.up_axis == "Z",
            .meters_per_unit = authored.meters_per_unit.value_or(default_meters_per_unit),
            .time_codes_per_second = authored.rate(),
            .start_time_code = authored.start_time_code.value_or(authored.start_frame.value_or(0.0)),
            .end_time_code = authored.end_time_code.value_or(authored.end_frame.value_or(0.0))};
}

/// A few lines of references to references multiply into any number of prims. Prims that are made of the same specs
/// have as many descendants, so composing one of each kind counts them all.
Result<> Stage::check_prim_count(const Prim& root, bool enters_instances) {
    struct Step {
        const Prim* prim;
        /// Set for the step that leaves the prim.
        std::optional<std::size_t> count_on_entering;
    };
    std::map<std::vector<const PrimSpec*>, std::size_t> descendants_by_specs;
    std::size_t count = 0;
    for (std::vector<Step> pending{{&root}}; !pending.empty() && count <= max_prims;) {
        const auto [prim, count_on_entering] = pending.back();
        pending.pop_back();
        auto& entry = prims_.at(prim->path);
        if (count_on_entering) {
            // What was counted since the prim was entered lies below it: 10 on entering and 25 on
            // leaving make 15 descendants.
            descendants_by_specs[specs_of(*prim)] = count - *count_on_entering;
        } else if (prim->is_instance && !enters_instances) {
            // The default traversal stops at instances, so their contents count only for
            // `traverse_instance_proxies`.
            continue;
        } else if (const auto known = descendants_by_specs.find(specs_of(*prim)); known != descendants_by_specs.end()) {
            count += known->second;
        } else {
            TRY(compose_children(entry));
            // Where an arc multiplies prims, its own spec and its target's meet.
            if (prim->opinions.size() > 1) pending.push_back({prim, count});
            // Every child counts, but only those that are visited are entered. The step that
            // leaves the prim, if there is one, already lies beneath them on the stack and so
            // comes up after the last descendant.
            count += entry.children.size();
            for (const Prim* child : entry.children) {
                if (child->is_visited()) pending.push_back({child});
            }
        }
    }
    if (count > max_prims) return too_many_prims();
    return {};
}

Result<> Stage::compose_traversal(const Prim& root) {
    std::vector<const Prim*> pending{&root};
    while (!pending.empty()) {
        auto& entry = prims_.at(pending.back()->path);
        pending.pop_back();
        if (entry.prim.parent) traversal_.push_back(&entry.prim);
        // The instance itself is in the traversal, but nothing below it is.
        if (entry.prim.is_instance) continue;

        TRY(compose_children(entry));
        // Pushed in reverse, so the first child is on top of the stack. The result lists parents
        // before children and siblings in their composed order.
        std::copy_if(entry.children.rbegin(), entry.children.rend(), std::back_inserter(pending),
                     [](const Prim* child) { return child->is_visited(); });
    }
    return {};
}

Result<> Stage::compose_children(Entry& entry) {
    // Taking the index out marks the entry as done, so a second call returns at once. It happens
    // before anything can fail, which means that a failed composition is not tried again.
    const auto index = std::exchange(entry.index, std::nullopt);
    if (!index) return {};
    const Path path = entry.prim.path;
    if (path.depth() >= max_path_depth || path.length() > max_path_length) return fail("prims are nested too deeply");

    // `add_prim` takes the prim's opinions before it calls `enter_instance` on the index. For an
    // instance the two can differ, and the index decides which children there are.
    const auto names = TRY(entry.prim.is_instance ? compose_child_names(index->opinions(), budget_)
                                                  : compose_child_names(entry.prim.opinions, budget_));
    for (const auto name : names) {
        // The map holds the root too, so `max_prims` prims fit beside it.
        if (prims_.size() > max_prims) return too_many_prims();
        // A copy, because `compose_child` changes it and the next name needs the parent's index
        // again.
        PrimIndex child_index = *index;
        TRY(compose_child(child_index, name, layers_, budget_));
        const Prim& child = add_prim(&entry.prim, std::move(child_index)).prim;
        entry.children.push_back(&child);
        // The path is paid for here because callers will spell it out.
        TRY(budget_.spend(CompositionBudget::allocation * child.opinions.size() + child.path.length()));
    }
    return {};
}

Stage::Entry& Stage::add_prim(const Prim* parent, PrimIndex index) {
    // Prims point to their parents and entries to their children, so the elements of the map must
    // keep their addresses while it grows.
    auto& entry = prims_[index[0].path];
    entry.prim = compose_prim(parent, index);
    entry.prim.budget = &read_budget_;
    if (!parent) entry.prim.is_active = true;
    // An inactive prim gets no index, and so `compose_children` finds nothing to do for it. The
    // root was made active above and can't end here.
    if (!entry.prim.is_active) return entry;

    entry.prim.is_instance = index.enter_instance();
    const auto has_children = [](const Opinion& opinion) { return !opinion.spec->children.empty(); };
    if (std::ranges::any_of(entry.prim.opinions, has_children)) entry.index = std::move(index);
    return entry;
}

Result<std::vector<const Prim*>> Stage::traverse_instance_proxies() {
    const Prim& root = prims_.at(layers_.root()).prim;
    // Counted anew with instances entered, because the check in `open` passed over their contents.
    TRY(check_prim_count(root, true));
    std::vector<const Prim*> prims;
    for (std::vector<const Prim*> pending{&root}; !pending.empty();) {
        const Prim* prim = pending.back();
        pending.pop_back();
        if (prim->parent) prims.push_back(prim);
        if (prims.size() > max_prims) return too_many_prims();
        auto& entry = prims_.at(prim->path);
        TRY(compose_children(entry));
        const auto& below = entry.children;
        std::copy_if(below.rbegin(), below.rend(), std::back_inserter(pending),
                     [](const Prim* child) { return child->is_visited(); });
    }
    return prims;
}

std::span<const Prim* const> Stage::children(const Prim& prim) {
    auto& entry = prims_.at(prim.path);
    // Outside the default traversal, what exceeds the limits is just not there.
    if (!compose_children(entry)) entry.children.clear();
    // Views the entry's own list, which no longer changes now that the index is used up.
    return entry.children;
}

const Prim* Stage::prim_at(Path path) {
    if (!path) return nullptr;
    std::vector<Path> unknown;
    // Climbs to the nearest prim that is known; the root, there since `open`, ends the climb. For
    // "/A/B/C" with only the root known, this collects C, B, A, and the loop below takes them from
    // the back, composing the children of the root, then of A, then of B.
    for (; !prims_.contains(path); path = path.parent()) unknown.push_back(path);

    const Prim* prim = &prims_.at(path).prim;
    for (; !unknown.empty(); unknown.pop_back()) {
        children(*prim);
        const auto found = prims_.find(unknown.back());
        // The children of the parent have just been composed, so a path that is still not in the
        // map names no prim.
        if (found == prims_.end()) return nullptr;
        prim = &found->second.prim;
    }
    return prim;
}

const Prim* Stage::prim_at(std::string_view absolute_path) {
    return absolute_path.starts_with('/') ? prim_at(parse_path(absolute_path, layers_.root())) : nullptr;
}

}  // namespace kestrune::usd
