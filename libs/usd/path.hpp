#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrune::usd {

/// Limits that the readers hold files to, so that every operation on a path is cheap.
inline constexpr std::size_t max_name_length = 1024;
inline constexpr std::uint32_t max_path_depth = 1024;

class PathTable;

/// A place in a scene's namespace: "/World/Car{colour=red}Body.points". Equal paths of one `PathTable` are the same
/// pointer. The default one is the empty path, which may only be tested, compared and printed.
class Path {
public:
    enum class Kind : std::uint8_t { Root, Prim, Variant, Property };

    Path() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Path&) const = default;
    std::size_t hash() const { return reinterpret_cast<std::uintptr_t>(node_) / alignof(Node); }

    Kind kind() const { return node_->kind; }
    bool is_root() const { return kind() == Kind::Root; }
    bool is_prim() const { return kind() == Kind::Prim; }
    bool is_property() const { return kind() == Kind::Property; }
    /// The last element; "set=selection" for a variant.
    std::string_view name() const { return node_->name; }
    /// Empty for the root.
    Path parent() const { return Path(node_->parent); }
    /// The number of elements.
    std::uint32_t depth() const { return node_->depth; }
    /// At least the length of `text()`, and hardly more.
    std::size_t length() const { return node_->length; }
    Path root() const;

    Path append(Kind kind, std::string_view name) const;
    Path child(std::string_view name) const { return append(Kind::Prim, name); }
    Path property(std::string_view name) const { return append(Kind::Property, name); }
    Path variant(std::string_view set, std::string_view selection) const;

    /// Whether this is `prefix` or lies below it.
    bool has_prefix(Path prefix) const;
    /// The path itself when it does not begin with `from`.
    Path replace_prefix(Path from, Path to) const;
    Path without_variants() const { return Path(node_->without_variants); }
    /// Up to and including the last variant selection; empty when there is none.
    Path innermost_variant() const;

    std::string text() const;

private:
    friend class PathTable;

    struct Node {
        PathTable* table;
        const Node* parent;
        mutable const Node* without_variants;
        std::string_view name;
        std::size_t length;
        std::uint32_t depth;
        Kind kind;
    };

    explicit Path(const Node* node) : node_(node) {}

    const Node* node_ = nullptr;
};

/// Owns the paths of one stage and of all its layers. For one thread at a time.
class PathTable {
public:
    PathTable();
    ~PathTable();
    PathTable(const PathTable&) = delete;
    PathTable& operator=(const PathTable&) = delete;

    Path root() const { return Path(&root_); }

private:
    friend class Path;
    struct Storage;

    Path intern(Path parent, Path::Kind kind, std::string_view name);

    Path::Node root_;
    std::unique_ptr<Storage> storage_;
};

/// Whether a prim may have this name. Every character beyond ASCII counts as a letter.
bool is_identifier(std::string_view name);

constexpr bool is_identifier_character(char c) {
    return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c & 0x80) != 0;
}

/// The path that `text` spells, a relative one starting at `anchor`. Empty when it is no path.
Path parse_path(std::string_view text, Path anchor);

}  // namespace kestrune::usd

template <>
struct std::hash<kestrune::usd::Path> {
    std::size_t operator()(kestrune::usd::Path path) const noexcept { return path.hash(); }
};
