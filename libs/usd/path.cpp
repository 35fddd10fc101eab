/*
 * Interns scene paths, and parses and prints them. A path is a chain of nodes from its last
 * element up to the root, and a table holds one node per distinct chain, so comparing two paths
 * compares two pointers. The parser, `append` and `replace_prefix` get their nodes from `intern`,
 * which looks an element up before adding it. Nodes point back at their table, which has to
 * outlive the paths.
 */
#include "usd/path.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/text.hpp"

namespace kestrune::usd {

struct PathTable::Storage {
    struct ByElement {
        std::size_t operator()(const Path::Node& node) const {
            return std::hash<std::string_view>()(node.name) + 31 * Path(node.parent).hash();
        }
        bool operator()(const Path::Node& a, const Path::Node& b) const {
            return a.parent == b.parent && a.kind == b.kind && a.name == b.name;
        }
    };

    // Node-based sets: growing them moves no element, which keeps node pointers and the views into
    // `names` valid.
    std::unordered_set<std::string> names;
    std::unordered_set<Path::Node, ByElement, ByElement> nodes;
};

PathTable::PathTable()
    : root_{this, nullptr, &root_, {}, 1, 0, Path::Kind::Root}, storage_(std::make_unique<Storage>()) {}

PathTable::~PathTable() = default;

Path PathTable::intern(Path parent, Path::Kind kind, std::string_view name) {
    // The 2 covers the braces of a variant, the longest decoration, so "/World" counts 1 + 5 + 2 =
    // 8 for its 6 characters.
    Path::Node node{this, parent.node_, nullptr, name, parent.length() + name.size() + 2, parent.depth() + 1, kind};
    if (const auto known = storage_->nodes.find(node); known != storage_->nodes.end()) return Path(&*known);

    // Up to here the node views the caller's text, which may not last, so the stored copy replaces
    // it before insertion.
    node.name = *storage_->names.emplace(name).first;
    const auto plain_parent = parent.without_variants();
    if (kind == Path::Kind::Variant) {
        node.without_variants = plain_parent.node_;
    } else if (plain_parent != parent) {
        // Recurses one level at most, as the plain parent is its own variant-free form: "/A{v=x}B"
        // interns "/A/B" here.
        node.without_variants = intern(plain_parent, kind, name).node_;
    }
    const auto& added = *storage_->nodes.insert(node).first;
    // Without a variant the path is its own plain form, whose address exists only after insertion.
    // The field takes no part in hash or equality, so it may change inside the set.
    if (!added.without_variants) added.without_variants = &added;
    return Path(&added);
}

Path Path::root() const { return node_->table->root(); }

Path Path::append(Kind kind, std::string_view name) const { return node_->table->intern(*this, kind, name); }

Path Path::variant(std::string_view set, std::string_view selection) const {
    return append(Kind::Variant, std::string(set).append("=").append(selection));
}

bool Path::has_prefix(Path prefix) const {
    if (prefix.is_root()) return true;
    const Node* node = node_;
    while (node->depth > prefix.depth()) node = node->parent;
    return node == prefix.node_;
}

Path Path::replace_prefix(Path from, Path to) const {
    if (from == to || !has_prefix(from)) return *this;
    std::vector<const Node*> tail;
    for (const Node* node = node_; node != from.node_; node = node->parent) tail.push_back(node);
    for (auto node = tail.rbegin(); node != tail.rend(); ++node) to = to.append((*node)->kind, (*node)->name);
    return to;
}

Path Path::innermost_variant() const {
    // A path with a variant differs from its plain form, so past this test the climb meets one
    // before the root.
    if (without_variants() == *this) return {};
    Path path = *this;
    while (path.kind() != Kind::Variant) path = path.parent();
    return path;
}

std::string Path::text() const {
    if (!node_) return {};
    if (is_root()) return "/";
    std::vector<const Node*> elements;
    for (const Node* node = node_; node->parent; node = node->parent) elements.push_back(node);
    std::reverse(elements.begin(), elements.end());

    std::string text;
    for (const Node* node : elements) {
        if (node->kind == Kind::Variant) {
            text.append("{").append(node->name).append("}");
        } else if (node->kind == Kind::Property) {
            text.append(".").append(node->name);
        } else {
            text.append(node->parent->kind == Kind::Variant ? "" : "/").append(node->name);
        }
    }
    return text;
}

bool is_identifier(std::string_view name) {
    return !name.empty() && name.size() <= max_name_length && !is_ascii_digit(name.front()) &&
           std::all_of(name.begin(), name.end(), is_identifier_character);
}

namespace {

/// Appends the "{set=selection}" that `text` begins with.
Path take_variant(std::string_view& text, Path path) {
    const auto equals = text.find('=');
    const auto end = text.find('}');
    // A missing brace or equals sign gives `npos`, which these comparisons also refuse. In
    // "{colour=red}Body" `equals` is 7 and `end` is 11, leaving "Body".
    if (path.is_root() || end > max_name_length || equals > end) return {};
    path = path.variant(trim(text.substr(1, equals - 1)), trim(text.substr(equals + 1, end - equals - 1)));
    text.remove_prefix(end + 1);
    return path;
}

/// Follows the prim name, "." or ".." that `text` begins with.
Path take_step(std::string_view& text, Path path) {
    const auto dots = std::min(text.find_first_not_of('.'), text.size());
    const auto step = text.substr(0, dots ? dots : text.find_first_of("/.{"));
    text.remove_prefix(step.size());
    if (step == ".") return path;
    if (step == "..") return path.parent();
    // An empty step, as in "//", is no identifier; the empty path it gives also ends the caller's
    // loop.
    return is_identifier(step) ? path.child(step) : Path();
}

}  // namespace

Path parse_path(std::string_view text, Path anchor) {
    if (text.empty()) return {};
    Path path = anchor;
    if (text.starts_with('/')) {
        path = anchor.root();
        text.remove_prefix(1);
    }
    while (path && !text.empty()) {
        if (path.depth() >= max_path_depth) return {};
        if (text.size() > 1 && text[0] == '.' && is_identifier_character(text[1])) {
            return path.is_root() || text.size() > max_name_length ? Path() : path.property(text.substr(1));
        }
        path = text.starts_with('{') ? take_variant(text, path) : take_step(text, path);
        // A slash with nothing after it stays, so that the next round refuses "/A/".
        if (text.size() > 1 && text[0] == '/') text.remove_prefix(1);
    }
    return path;
}

}  // namespace kestrune::usd
