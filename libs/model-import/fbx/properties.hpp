#pragma once

#include <initializer_list>

#include "base/math.hpp"
#include "model-import/fbx/node.hpp"

namespace kestrune::fbx {

/// A truth value is the number 1 or 0.
using Property70Value = std::variant<double, Vec3>;

/// The named values of an object. Valid as long as the file's bytes are.
class Properties70Table {
public:
    void set(std::string_view name, Property70Value value) { entries_.emplace_back(name, value); }

    // Each gives nothing when the entry is missing or of the other kind.
    std::optional<double> number(std::string_view name) const;
    std::optional<Vec3> vector(std::string_view name) const;

    /// The number under the first of the names that has an entry at all.
    std::optional<double> first_number(std::initializer_list<std::string_view> names) const;
    /// The first vector under one of the names.
    std::optional<Vec3> first_vector(std::initializer_list<std::string_view> names) const;

private:
    const Property70Value* find(std::string_view name) const;

    /// A table is asked for a dozen names, once each, so hashing would cost more than it saves.
    std::vector<std::pair<std::string_view, Property70Value>> entries_;
};

/// The table in the "Properties70" child of a record; empty without one. Values that don't fit their type are left out.
Properties70Table read_properties70(const FbxNode& owner);

}  // namespace kestrune::fbx
