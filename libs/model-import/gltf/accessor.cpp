/*
 * Turns glTF accessors into typed lists, by one of two paths. The strict one, `read_typed`, wants
 * an exact component count and one of a few component types, and gives up unless `locate` finds
 * the elements inside their view. The loose one, `read_any_type`, takes any known component type
 * and reads components past the end of the view as 0. On both, the dense values are written first
 * and `apply_sparse` then overwrites some of them. Links are followed without a range test, so
 * they must come from the document reader, which drops indices that are out of range.
 */
#include "model-import/gltf/accessor.hpp"

#include <algorithm>

#include "base/parallel.hpp"

namespace kestrune::gltf {
namespace {

using enum ComponentType;

std::size_t size_of(ComponentType type) {
    return type == Int8 || type == Uint8 ? 1 : type == Int16 || type == Uint16 ? 2 : 4;
}

/// Calls `use` with a value of the C++ type that stands for `type`.
template <class Use>
auto with_stored_type(ComponentType type, Use&& use) {
    // `Float` leaves the switch for the last return, so every path returns a value. `use` must
    // return the same type for each stored type, since the return type is deduced.
    switch (type) {
        case Int8: return use(std::int8_t{});
        case Uint8: return use(std::uint8_t{});
        case Int16: return use(std::int16_t{});
        case Uint16: return use(std::uint16_t{});
        case Uint32: return use(std::uint32_t{});
        case Float: break;
    }
    return use(float{});
}

/// Bytes and shorts scaled to -1..1 or 0..1; wider values as they are.
template <class Stored>
float dequantize(Stored value) {
    if constexpr (sizeof(Stored) < 4) {
        // The signed types reach one step further below zero than above it: an `Int8` of -128
        // gives -1.008, which is raised to -1. 127 gives 1, and so does a `Uint8` of 255.
        return std::max(static_cast<float>(value) / std::numeric_limits<Stored>::max(), -1.0f);
    } else {
        return static_cast<float>(value);
    }
}

/// Elements that are known to lie inside their data.
struct Elements {
    const std::byte* first;
    // May be 0, which makes each index lead to the same bytes. `locate_dense` uses that for
    // accessors without a view.
    std::size_t stride;

    const std::byte* operator[](std::size_t index) const { return first + index * stride; }
};

// Gives the elements only if all `count` of them fit in the view. A declared stride of 0 means
// tightly packed. With no elements, an offset up to the view's end is enough.
std::optional<Elements> locate(const GltfSource& source, Link view, std::uint64_t offset, std::uint64_t count,
                               std::size_t element_size) {
    const auto bytes = view_bytes(source, view);
    if (!bytes || offset > bytes->size()) return std::nullopt;
    const auto declared_stride = source.document.views[*view].stride;
    const auto stride = declared_stride ? declared_stride : element_size;
    const auto room = bytes->size() - offset;
    // The last element needs only its own size, not a whole stride. With 96 bytes of room, a size
    // of 12 and a stride of 16, `count - 1` may be up to 84 / 16 = 5, so 6 elements fit and end at
    // byte 92. Dividing, rather than multiplying `count` by the stride, keeps a huge count from
    // overflowing.
    if (count > 0 && (room < element_size || count - 1 > (room - element_size) / stride)) return std::nullopt;
    return Elements{bytes->data() + offset, stride};
}

std::uint32_t load_index(const std::byte* at, ComponentType type) {
    return type == Uint8    ? load_le<std::uint8_t>(at)
           : type == Uint16 ? load_le<std::uint16_t>(at)
                            : load_le<std::uint32_t>(at);
}

// Overwrites the items that the sparse indices name. Both lists are located before the first
// write, so a failure leaves `items` as they were. This runs in order on one thread: if an index
// occurs twice, the later value stays.
template <class Item, class Load>
bool apply_sparse(const GltfSource& source, const SparseValues& sparse, std::size_t element_size, Load load,
                  Bulk<Item>& items) {
    if (!sparse.index_type) return false;
    const auto indices =
        locate(source, sparse.index_view, sparse.index_offset, sparse.count, size_of(*sparse.index_type));
    const auto values = locate(source, sparse.value_view, sparse.value_offset, sparse.count, element_size);
    if (!indices || !values) return false;
    for (std::size_t i = 0; i < sparse.count; ++i) {
        const auto index = load_index((*indices)[i], *sparse.index_type);
        // Indices come straight from the file. One past the end is skipped and the rest still
        // count.
        if (index < items.size()) items[index] = load((*values)[i]);
    }
    return true;
}

/// The values that the sparse ones replace.
std::optional<Elements> locate_dense(const GltfSource& source, const Accessor& accessor, std::size_t element_size) {
    // As large as the largest element that is read here, a matrix of 16 floats. With a stride of 0
    // this one block stands for any number of elements.
    static constexpr std::byte zeros[sizeof(Mat4)]{};

    if (accessor.view) return locate(source, accessor.view, accessor.offset, accessor.count, element_size);
    if (accessor.sparse && accessor.count <= max_elements_without_view) return Elements{zeros, 0};
    return std::nullopt;
}

// The count is held against the data, or against the limit for accessors without a view, before
// the list is allocated. A made-up count therefore cannot ask for more items than the view has
// bytes.
template <class Item, class Load>
std::optional<Bulk<Item>> read_elements(const GltfSource& source, const Accessor& accessor, std::size_t element_size,
                                        Load load) {
    const auto elements = locate_dense(source, accessor, element_size);
    if (!elements) return std::nullopt;

    Bulk<Item> items(accessor.count);
    // Each call writes only its own item, so the calls need no lock.
    parallel_for(items.size(), [&, from = *elements](std::size_t i) { items[i] = load(from[i]); });
    if (accessor.sparse && !apply_sparse(source, *accessor.sparse, element_size, load, items)) return std::nullopt;
    return items;
}

/// Reads elements of `Width` components of one of the `Allowed` types into items of `Component`s. An item's
/// components beyond the width are 1.
template <class Item, class Component, std::size_t Width, ComponentType... Allowed>
std::optional<Bulk<Item>> read_typed(const GltfSource& source, Link link) {
    if (!link) return std::nullopt;
    const auto& accessor = source.document.accessors[*link];
    // An accessor without a known component type differs from each allowed one and is turned away
    // here, which the dereference below relies on.
    if (accessor.components != Width || ((accessor.component_type != Allowed) && ...)) return std::nullopt;

    // The stored type is settled once for the whole list, so the loop over the elements has no
    // switch in it.
    return with_stored_type(*accessor.component_type, [&]<class Stored>(Stored) {
        return read_elements<Item>(source, accessor, Width * sizeof(Stored), [](const std::byte* at) {
            constexpr std::size_t component_size = sizeof(Component);
            Component components[sizeof(Item) / component_size];
            std::ranges::fill(components, Component{1});
            for (std::size_t i = 0; i < Width; ++i) {
                const auto stored = load_le<Stored>(at + i * sizeof(Stored));
                // Integer items, such as joints and vertex indices, keep their value. Float items
                // are scaled: a `Uint8` of 51 becomes 0.2 in a weight but stays 51 in a joint.
                components[i] = std::is_integral_v<Component> ? static_cast<Component>(stored)
                                                              : static_cast<Component>(dequantize(stored));
            }
            return std::bit_cast<Item>(components);
        });
    });
}

/// The rest of the view from an accessor's first element on, which may be too short for the last ones.
struct LooseElements {
    ByteSpan data;
    std::size_t stride;
};

std::optional<LooseElements> locate_loosely(const GltfSource& source, const Accessor& accessor, std::size_t width) {
    if (!accessor.component_type) return std::nullopt;
    const auto element_size = width * size_of(*accessor.component_type);
    if (!accessor.view) {
        // With no data at all, each component lies past the end and reads as 0. The sparse values
        // then fill in the rest.
        if (accessor.sparse && accessor.count <= max_elements_without_view) return LooseElements{{}, element_size};
        return std::nullopt;
    }
    const auto& view = source.document.views[*accessor.view];
    if (!view.buffer) return std::nullopt;
    const auto buffer = source.buffers[*view.buffer];
    const auto stride = view.stride ? view.stride : element_size;
    // Bounds the allocation by the whole buffer, not by the view. The extra 1 admits a last
    // element that is cut short: 100 bytes at a stride of 12 allow 8 + 1 = 9 elements.
    if (accessor.count > buffer.size() / stride + 1) return std::nullopt;
    // `subspan` and `first` must not be asked for more than there is, so each offset and length is
    // clamped first. An offset past the end leaves an empty span, not an error.
    auto data = buffer.subspan(std::min<std::uint64_t>(view.offset, buffer.size()));
    data = data.first(std::min<std::uint64_t>(view.length, data.size()));
    return LooseElements{data.subspan(std::min<std::uint64_t>(accessor.offset, data.size())), stride};
}

template <class Vector>
Vector read_loose_element(ByteSpan data, std::uint64_t position, const Accessor& accessor) {
    const auto type = *accessor.component_type;
    Vector item;
    for (int k = 0; k < Vector::length(); ++k) {
        // Each component is tested against the end by itself, so an element that is cut short
        // keeps its leading components and only the missing ones are 0.
        item[k] = read_accessor_component(data, position + k * size_of(type), type, accessor.normalized);
    }
    return item;
}

template <class Vector>
std::optional<Bulk<Vector>> read_any_type(const GltfSource& source, const Accessor& accessor) {
    const auto elements = locate_loosely(source, accessor, Vector::length());
    if (!elements) return std::nullopt;

    Bulk<Vector> items(accessor.count);
    parallel_for(items.size(), [&](std::size_t i) {
        items[i] = read_loose_element<Vector>(elements->data, i * elements->stride, accessor);
    });
    const auto element_size = Vector::length() * size_of(*accessor.component_type);
    // Sparse values are located strictly, even here, so each has all its bytes and a span of
    // exactly one element is enough.
    const auto load = [&](const std::byte* at) {
        return read_loose_element<Vector>(ByteSpan(at, element_size), 0, accessor);
    };
    if (accessor.sparse && !apply_sparse(source, *accessor.sparse, element_size, load, items)) return std::nullopt;
    return items;
}

}  // namespace

// Tests a quantised vector of three the way `read_vectors` would read it, loosely, and everything
// else strictly. No list is allocated, so it can be asked before a costly read.
std::uint64_t readable_count(const GltfSource& source, Link link) {
    if (!link) return 0;
    const auto& accessor = source.document.accessors[*link];
    if (!accessor.component_type || accessor.components == 0) return 0;
    const bool is_quantised_vector = accessor.component_type != Float && accessor.components == 3;
    const bool readable =
        is_quantised_vector
            ? locate_loosely(source, accessor, 3).has_value()
            : locate_dense(source, accessor, accessor.components * size_of(*accessor.component_type)).has_value();
    return readable ? accessor.count : 0;
}

float read_accessor_component(ByteSpan data, std::uint64_t position, ComponentType type, bool normalized) {
    return with_stored_type(type, [&]<class Stored>(Stored) {
        // The position is compared first because the unsigned subtraction would wrap around if it
        // lay past the end.
        if (position > data.size() || data.size() - position < sizeof(Stored)) return 0.0f;
        const auto stored = load_le<Stored>(data.data() + position);
        return normalized ? dequantize(stored) : static_cast<float>(stored);
    });
}

std::optional<Bulk<Vec3>> read_accessor_vec3(const GltfSource& source, const Accessor& accessor) {
    return read_any_type<Vec3>(source, accessor);
}

std::optional<Bulk<Vec2>> read_accessor_vec2(const GltfSource& source, const Accessor& accessor) {
    return read_any_type<Vec2>(source, accessor);
}

std::optional<Bulk<Vec3>> read_vectors(const GltfSource& source, Link accessor) {
    // Float vectors must have exactly three components and lie wholly inside their view. Other
    // types take the loose path, where `normalized` decides whether they are scaled.
    if (accessor && source.document.accessors[*accessor].component_type != Float) {
        return read_accessor_vec3(source, source.document.accessors[*accessor]);
    }
    return read_typed<Vec3, float, 3, Float>(source, accessor);
}

std::optional<Bulk<Vec4>> read_tangents(const GltfSource& source, Link accessor) {
    return read_typed<Vec4, float, 4, Float>(source, accessor);
}

std::optional<Bulk<Vec2>> read_texcoords(const GltfSource& source, Link accessor) {
    if (!accessor) return std::nullopt;
    const auto& record = source.document.accessors[*accessor];
    // Quantized coordinates that are not normalized are whole numbers, which a texture transform scales. Elsewhere
    // integers are taken as normalized, as glTF 2.0 wants them.
    const auto& used = source.document.extensions_used;
    const bool is_whole = record.component_type != Float && !record.normalized &&
                          std::ranges::find(used, "KHR_mesh_quantization") != used.end();
    // These go by the accessor's own `normalized` flag. A `Uint16` of 512 that is whole stays 512,
    // while on the strict path below it becomes 512 / 65535, about 0.008.
    if (record.component_type == Int8 || record.component_type == Int16 || is_whole) {
        return read_accessor_vec2(source, record);
    }
    return read_typed<Vec2, float, 2, Uint8, Uint16, Float>(source, accessor);
}

std::optional<Bulk<Vec4>> read_colors(const GltfSource& source, Link accessor) {
    // The width must match exactly, so colors with alpha fail here before any data is read and go
    // on to the second read.
    if (auto rgb = read_typed<Vec4, float, 3, Uint8, Uint16, Float>(source, accessor)) return rgb;
    return read_typed<Vec4, float, 4, Uint8, Uint16, Float>(source, accessor);
}

std::optional<Bulk<UVec4>> read_joints(const GltfSource& source, Link accessor) {
    return read_typed<UVec4, std::uint32_t, 4, Uint8, Uint16>(source, accessor);
}

std::optional<Bulk<Vec4>> read_weights(const GltfSource& source, Link accessor) {
    return read_typed<Vec4, float, 4, Uint8, Uint16, Float>(source, accessor);
}

std::optional<Bulk<std::uint32_t>> read_indices(const GltfSource& source, Link accessor) {
    return read_typed<std::uint32_t, std::uint32_t, 1, Uint8, Uint16, Uint32>(source, accessor);
}

std::optional<Bulk<Mat4>> read_matrices(const GltfSource& source, Link accessor) {
    return read_typed<Mat4, float, 16, Float>(source, accessor);
}

std::optional<Bulk<float>> read_key_times(const GltfSource& source, Link accessor) {
    return read_typed<float, float, 1, Float>(source, accessor);
}

std::optional<Bulk<Vec4>> read_rotations(const GltfSource& source, Link accessor) {
    // Signed types are allowed here because the parts of a quaternion may be negative. The result
    // is not brought to unit length.
    return read_typed<Vec4, float, 4, Int8, Uint8, Int16, Uint16, Float>(source, accessor);
}

}  // namespace kestrune::gltf
