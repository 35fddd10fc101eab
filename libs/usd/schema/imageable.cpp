/*
 * Folds visibility and purpose down from the root, then tests the outcome.
 */
#include "usd/schema/imageable.hpp"

#include "usd/property.hpp"

namespace kestrune::usd {

bool DrawnPrims::is_drawn(const Prim& prim) {
    const auto& look = known_.of(prim, [](const Prim& next, Look inherited) {
        // A missing token doesn't equal "invisible"; once false, the flag stays false for
        // everything below.
        inherited.is_visible = inherited.is_visible && default_token(next, "visibility") != "invisible";
        if (const auto purpose = default_token(next, "purpose")) inherited.purpose = purpose;
        return inherited;
    });
    const auto purpose = look.purpose.value_or("default");
    return look.is_visible && (purpose == "default" || purpose == "render");
}

}  // namespace kestrune::usd
