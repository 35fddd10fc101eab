#pragma once

#include "usd/schema/inherited.hpp"

namespace kestrune::usd {

/// Whether a renderer draws prims: neither the prim nor one above it is invisible, and its purpose, which it takes from
/// the nearest prim that states one, is "default" or "render" rather than "guide" or "proxy". What each prim adds is
/// looked up once.
class DrawnPrims {
public:
    bool is_drawn(const Prim& prim);

private:
    struct Look {
        bool is_visible = true;
        std::optional<std::string_view> purpose;
    };

    InheritedValues<Look> known_{Look()};
};

}  // namespace kestrune::usd
