#include "usd/schema/imageable.hpp"

#include "usd/property.hpp"

namespace kestrune::usd {

bool is_drawn(const Prim& prim) {
    std::optional<std::string_view> purpose;
    for (const Prim* above = &prim; above; above = above->parent) {
        if (default_token(*above, "visibility") == "invisible") return false;
        if (!purpose) purpose = default_token(*above, "purpose");
    }
    return purpose.value_or("default") == "default" || purpose == "render";
}

}  // namespace kestrune::usd
