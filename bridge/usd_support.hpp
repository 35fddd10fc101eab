#pragma once

#include <algorithm>
#include <map>
#include <new>

#include "bridge/usd_bridge.hpp"
#include "usd/schema/material_binding.hpp"
#include "usd/schema/transform.hpp"

// What the functions of the USD bridge share behind their interface.

namespace kestrune::bridge {

struct OpenStage {
    explicit OpenStage(std::unique_ptr<usd::Stage> opened) : stage(std::move(opened)), bindings(*stage) {}

    /// The material bound to a prim. The copies of one material in the instances of one prototype are the same, so the
    /// first of them stands for all.
    const usd::Prim* bound_material(const usd::Prim& prim);

    std::unique_ptr<usd::Stage> stage;
    usd::MaterialBindings bindings;
    std::map<std::vector<const usd::PrimSpec*>, const usd::Prim*> instanced_materials;
};

struct OpenPrim {
    std::shared_ptr<OpenStage> owner;
    const usd::Prim& prim;
};

}  // namespace kestrune::bridge

struct usd_stage {
    std::shared_ptr<kestrune::bridge::OpenStage> owner;

    kestrune::usd::Stage& get() const { return *owner->stage; }
};
struct usd_mesh : kestrune::bridge::OpenPrim {};
struct usd_value {
    kestrune::usd::ValuePtr value;
};
struct usd_skeleton : kestrune::bridge::OpenPrim {};

namespace kestrune::bridge {

/// Runs the body of an exported function.
template <class Body>
std::int32_t guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return USD_ERR_UNKNOWN;
    }
}

template <class Handle>
std::int32_t open_prim(usd_stage_handle stage, const char* path, bool (*is_right_kind)(const usd::Prim&),
                       Handle** out) {
    if (!stage || !path || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        const usd::Prim* prim = stage->get().prim_at(path);
        if (!prim || !is_right_kind(*prim)) return USD_ERR_INVALID_PRIM;
        *out = new (std::nothrow) Handle{{stage->owner, *prim}};
        return *out ? USD_OK : USD_ERR_ALLOC_FAILED;
    });
}

/// Gives `items` this many zeroed entries, or leaves it null for none. False when they can't be had or counted.
template <class T>
[[nodiscard]] bool allocate(T*& items, std::uint64_t count) {
    items = count == 0 || count > UINT32_MAX ? nullptr : new (std::nothrow) T[count]();
    return items || count == 0;
}

template <class List>
[[nodiscard]] bool allocate_list(List& list, std::uint64_t count) {
    const bool is_allocated = allocate(list.items, count);
    list.count = is_allocated ? static_cast<std::uint32_t>(count) : 0;
    return is_allocated;
}

/// Fills one of the array records with the bits of `values`.
template <class Array, class Values>
std::int32_t copy_array(const Values& values, Array& out) {
    using Element = std::remove_pointer_t<decltype(out.data)>;
    static_assert(sizeof(Element) == sizeof(values[0]));
    if (values.empty()) return USD_ERR_NO_DATA;
    out.data = values.size() > UINT32_MAX ? nullptr : new (std::nothrow) Element[values.size()];
    if (!out.data) return USD_ERR_ALLOC_FAILED;
    std::memcpy(out.data, values.data(), values.size() * sizeof(Element));
    out.len = static_cast<std::uint32_t>(values.size());
    return USD_OK;
}

/// Lends the scalars of `value` to one of the array records, which keeps the value alive until it is freed. Large
/// arrays are read once, so a copy would only add to the peak of a load.
template <class Array, class Values>
std::int32_t lend_array(const usd::ValuePtr& value, const Values& values, Array& out) {
    using Element = std::remove_pointer_t<decltype(out.data)>;
    static_assert(sizeof(Element) == sizeof(values[0]));
    if (values.empty()) return USD_ERR_NO_DATA;
    out.lent = values.size() > UINT32_MAX ? nullptr : new (std::nothrow) usd_value{value};
    if (!out.lent) return USD_ERR_ALLOC_FAILED;
    // The stage never changes a value once read, and the record's data is not written.
    out.data = const_cast<Element*>(reinterpret_cast<const Element*>(values.data()));
    out.len = static_cast<std::uint32_t>(values.size());
    return USD_OK;
}

inline void copy_matrix(const usd::Matrix& matrix, float* out) {
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(matrix[i / 4][i % 4]);
}

/// Null for no prim.
inline char* path_string(const usd::Prim* prim) { return prim ? make_usd_string(prim->path.text()) : nullptr; }

}  // namespace kestrune::bridge
