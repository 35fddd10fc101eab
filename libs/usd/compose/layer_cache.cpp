/*
 * Opens layers by location, keeps each result and flattens a layer with its sublayers into one
 * stack. An asset path goes through `locate` first; the location it gives is the key for
 * `open_layer`, and the address of the opened layer is in turn the key for its stack. The maps and
 * sets behind this keep their elements in place, so the pointers and references handed out last as
 * long as the cache.
 */
#include "usd/compose/layer_cache.hpp"

#include "usd/layer/crate_layer.hpp"
#include "usd/layer/text_layer.hpp"

namespace kestrune::usd {
namespace {

/// Layers that share their sublayers double the stack at every level, so in a large one each counts only once.
constexpr std::size_t max_links_with_repeats = 1024;

}  // namespace

// The ratio of the rates turns frames of one layer into frames of the other: a linked layer at 48
// under an author at 24 gets a scale of 0.5, so its time 48 falls on 24. An authored offset or a
// ratio that can't be inverted counts as no change.
TimeOffset link_time(const Layer& author, TimeOffset authored, const Layer& linked) {
    if (!authored.is_invertible()) authored = {};
    const TimeOffset rates{0.0, author.metadata.rate() / linked.metadata.rate()};
    return rates.is_invertible() ? authored * rates : authored;
}

Result<const LayerStack*> LayerCache::open_stack(const std::string& location) {
    const Layer* top = TRY(open_layer(location));
    auto& stack = stacks_[top];
    // An empty stack is one not gathered yet, since a gathered one holds at least its top layer.
    if (stack.empty()) stack = gather_sublayers(*top);
    return &stack;
}

const LayerStack* LayerCache::open_linked_stack(const std::string& location) {
    const auto stack = open_stack(location);
    if (!stack) leave_out(location, stack.error());
    return stack.value_or(nullptr);
}

const std::string& LayerCache::locate(const Layer& author, std::string_view asset_path) {
    auto& location = located_[{&author, asset_path}];
    if (!location) {
        auto found = resolver_.resolve(asset_path, author.location);
        // Equal locations end up as one element of the set, so `LocatedLink` can compare
        // addresses.
        location = &*locations_.insert(found.empty() ? anchor_asset_path(asset_path, author.location) : found).first;
    }
    return *location;
}

Result<const Layer*> LayerCache::open_layer(const std::string& location) {
    auto layer = layers_.find(location);
    // A failure is stored as well, so a layer that can't be read is tried only once.
    if (layer == layers_.end()) layer = layers_.emplace(location, read_layer(location)).first;
    if (!layer->second) return fail_with(layer->second.error());
    return &*layer->second;
}

Result<Layer> LayerCache::read_layer(const std::string& location) {
    const auto source = TRY(resolver_.open_layer(location));
    const auto start = as_text(source.asset.bytes);
    const bool is_crate = start.starts_with(crate_signature);
    if (!is_crate && !start.starts_with(text_signature)) return fail("not a USD file");

    auto layer = TRY(is_crate ? read_crate_layer(source.asset, root()) : read_text_layer(source.asset, root()));
    layer.location = source.location;
    return layer;
}

/// A layer that is reached along several ways takes each of these places, which shows in the order of prims. One that
/// is its own sublayer is passed over.
LayerStack LayerCache::gather_sublayers(const Layer& top) {
    struct Step {
        StackedLayer entry;
        std::size_t depth;
    };
    LayerStack stack;
    std::set<const Layer*> seen;
    std::vector<const Layer*> chain;
    std::size_t links_seen = 0;
    for (std::vector<Step> pending{{{&top}, 0}}; !pending.empty();) {
        const auto [entry, depth] = pending.back();
        const auto [layer, time] = entry;
        pending.pop_back();
        // Cuts the chain back to the layers between the top and this entry, as the walk may just
        // have left a deeper branch.
        chain.resize(depth);
        const bool is_repeat = !seen.insert(layer).second;
        if (is_repeat && (links_seen > max_links_with_repeats || std::ranges::count(chain, layer) > 0)) continue;
        stack.push_back(entry);
        chain.push_back(layer);

        const auto& links = layer->metadata.sublayers;
        links_seen += links.size();
        // The last one pushed is popped first, so going backwards puts the strongest sublayer,
        // with all below it, ahead of the next.
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            const auto& location = locate(*layer, link->asset);
            if (const auto sublayer = open_layer(location)) {
                pending.push_back({{*sublayer, time * link_time(*layer, link->time, **sublayer)}, depth + 1});
            } else {
                leave_out(location, sublayer.error());
            }
        }
    }
    return stack;
}

void LayerCache::leave_out(const std::string& location, const Error& error) {
    left_out_.insert(fmt::format("layer '{}' is left out: {}", location, error.message));
}

}  // namespace kestrune::usd
