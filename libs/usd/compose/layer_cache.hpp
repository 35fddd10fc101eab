#pragma once

#include <set>

#include "usd/asset_resolver.hpp"
#include "usd/layer/layer.hpp"

namespace kestrune::usd {

struct StackedLayer {
    const Layer* layer;
    /// From the layer's time to that of the stack's root layer.
    TimeOffset time;
};

/// A layer followed by the stacks of its sublayers, strongest first. Never empty.
using LayerStack = std::vector<StackedLayer>;

/// A reference or payload in the form in which list edits compare it.
struct LocatedLink {
    /// From `LayerCache::locate`; null for a link inside the same stack.
    const std::string* location;
    Path prim;
    TimeOffset time;
    const StackedLayer* author;

    bool operator==(const LocatedLink& other) const {
        return location == other.location && prim == other.prim && time == other.time;
    }
};

/// From the time of `linked` to that of the layer that links to it with `authored`.
TimeOffset link_time(const Layer& author, TimeOffset authored, const Layer& linked);

/// Reads each layer of a stage once, and owns it.
class LayerCache {
public:
    Path root() const { return paths_.root(); }
    AssetResolver& resolver() { return resolver_; }

    /// Sublayers that can't be read are left out.
    Result<const LayerStack*> open_stack(const std::string& location);

    /// The stack that a reference or payload leads to. Null, and noted as left out, when it can't be read.
    const LayerStack* open_linked_stack(const std::string& location);

    /// Where an asset path of `author` leads; if nothing is there, where it would be. Equal locations are one object.
    const std::string& locate(const Layer& author, std::string_view asset_path);

    /// A sentence for each layer that was left out.
    const std::set<std::string>& left_out() const { return left_out_; }

private:
    Result<const Layer*> open_layer(const std::string& location);
    Result<Layer> read_layer(const std::string& location);
    LayerStack gather_sublayers(const Layer& top);
    void leave_out(const std::string& location, const Error& error);

    PathTable paths_;
    AssetResolver resolver_;
    std::map<std::string, Result<Layer>> layers_;
    std::map<const Layer*, LayerStack> stacks_;
    std::set<std::string> locations_;
    std::map<std::pair<const Layer*, std::string_view>, const std::string*> located_;
    std::set<std::string> left_out_;
};

}  // namespace kestrune::usd

template <>
struct std::hash<kestrune::usd::LocatedLink> {
    std::size_t operator()(const kestrune::usd::LocatedLink& link) const noexcept {
        return std::hash<const void*>()(link.location) ^ link.prim.hash() ^ std::hash<double>()(link.time.offset);
    }
};
