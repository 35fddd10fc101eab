#include "usd/schema/imageable.hpp"

#include "usd/property.hpp"

namespace kestrune::usd {

bool DrawnPrims::is_drawn(const Prim& prim) {
    std::vector<const Prim*> unknown;
    for (const Prim* above = &prim; !known_.contains(above); above = above->parent) unknown.push_back(above);
    for (; !unknown.empty(); unknown.pop_back()) {
        const Prim& next = *unknown.back();
        auto look = known_.at(next.parent);
        look.is_visible = look.is_visible && default_token(next, "visibility") != "invisible";
        if (const auto purpose = default_token(next, "purpose")) look.purpose = purpose;
        known_.emplace(&next, look);
    }
    const auto& look = known_.at(&prim);
    const auto purpose = look.purpose.value_or("default");
    return look.is_visible && (purpose == "default" || purpose == "render");
}

}  // namespace kestrune::usd
