/*
 * Reads the "P" records of an object's "Properties70" list into a table of numbers and vectors.
 * read_properties70 picks the records, read_value chooses the kind from the declared type, and the
 * table's getters look entries up by name and filter them by kind.
 */
#include "model-import/fbx/properties.hpp"

#include <algorithm>

namespace kestrune::fbx {
namespace {

// A "P" record holds its name, type, label and flags, and then its values.
constexpr std::size_t name_slot = 0;
constexpr std::size_t type_slot = 1;
// A vector takes slots 4, 5 and 6; a single value takes slot 4.
constexpr std::size_t value_slot = 4;

constexpr std::string_view vector_types[] = {"Color",           "Vector",       "ColorRGB",   "Vector3D",
                                             "Lcl Translation", "Lcl Rotation", "Lcl Scaling"};

// All or nothing: one component that isn't a number drops the whole vector.
std::optional<Property70Value> read_vector(const FbxNode& record) {
    Vec3 vector;
    for (int axis = 0; axis < 3; ++axis) {
        const auto component = property_as_number(record, value_slot + axis);
        if (!component) return std::nullopt;
        vector[axis] = static_cast<float>(*component);
    }
    return vector;
}

// A missing or unlisted type is tried as a single number.
std::optional<Property70Value> read_value(const FbxNode& record) {
    const auto type = property_as_str(record, type_slot).value_or("");
    if (std::ranges::count(vector_types, type)) return read_vector(record);
    if (type == "bool" || type == "Bool") {
        const auto flag = property_as_int(record, value_slot);
        if (!flag) return std::nullopt;
        return *flag != 0 ? 1.0 : 0.0;
    }
    return property_as_number(record, value_slot);
}

template <class T>
std::optional<T> value_as(const Property70Value* value) {
    // std::get_if passes a null pointer through as null, so a missing entry and one of the other
    // kind end alike.
    if (const auto* held = std::get_if<T>(value)) return *held;
    return std::nullopt;
}

}  // namespace

// Entries are only appended, so searching from the back lets the latest of several with one name
// win. The pointer holds until the next set().
const Property70Value* Properties70Table::find(std::string_view name) const {
    const auto latest =
        std::find_if(entries_.rbegin(), entries_.rend(), [&](const auto& entry) { return entry.first == name; });
    return latest == entries_.rend() ? nullptr : &latest->second;
}

std::optional<double> Properties70Table::number(std::string_view name) const { return value_as<double>(find(name)); }

std::optional<Vec3> Properties70Table::vector(std::string_view name) const { return value_as<Vec3>(find(name)); }

std::optional<double> Properties70Table::first_number(std::initializer_list<std::string_view> names) const {
    for (const auto name : names) {
        // Stops at the first name present, even if it holds a vector and so gives nothing;
        // first_vector goes on to the next name instead.
        if (const auto* value = find(name)) return value_as<double>(value);
    }
    return std::nullopt;
}

std::optional<Vec3> Properties70Table::first_vector(std::initializer_list<std::string_view> names) const {
    for (const auto name : names) {
        if (const auto value = vector(name)) return value;
    }
    return std::nullopt;
}

Properties70Table read_properties70(const FbxNode& owner) {
    Properties70Table table;
    const auto* list = find_child(owner, "Properties70");
    if (!list) return table;
    for (const auto& record : list->children) {
        const auto name = property_as_str(record, name_slot);
        if (record.name != "P" || !name) continue;
        if (const auto value = read_value(record)) table.set(*name, *value);
    }
    return table;
}

}  // namespace kestrune::fbx
