#pragma once

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrune::usd {

/// In the order in which one layer's edits are applied.
enum class ListEditKind { Explicit, Delete, Add, Prepend, Append, Reorder };

template <class T>
struct ListEdit {
    ListEditKind kind;
    std::vector<T> items;
};

/// One layer's opinion on a list, sorted by kind. Empty when it has none.
template <class T>
using ListOp = std::vector<ListEdit<T>>;

/// An explicit list and edits exclude each other; whichever is set last holds.
template <class T>
void set_list_edit(ListOp<T>& op, ListEditKind kind, std::vector<T> items) {
    constexpr auto whole = ListEditKind::Explicit;
    std::erase_if(op, [&](const auto& edit) { return edit.kind == kind || edit.kind == whole || kind == whole; });
    const auto place = std::find_if(op.begin(), op.end(), [&](const auto& edit) { return edit.kind > kind; });
    op.insert(place, {kind, std::move(items)});
}

/// Arranges the items that `order` names as it says. Each takes along the unnamed ones that followed it.
template <class T>
void reorder_list(std::vector<T>& list, const std::vector<T>& order) {
    if (order.empty()) return;
    std::unordered_map<T, std::size_t> rank_of;
    for (const auto& item : order) rank_of.try_emplace(item, rank_of.size() + 1);

    std::vector<std::vector<T>> runs(rank_of.size() + 1);
    std::size_t rank = 0;
    for (auto& item : list) {
        if (const auto named = rank_of.find(item); named != rank_of.end()) rank = named->second;
        runs[rank].push_back(std::move(item));
    }
    list.clear();
    for (const auto& run : runs) list.insert(list.end(), run.begin(), run.end());
}

/// Applies one edit to the result of all weaker ones, in which no item occurs twice.
template <class T>
void apply_list_edit(std::vector<T>& list, ListEditKind kind, std::vector<T> items) {
    using enum ListEditKind;
    if (kind == Reorder) return reorder_list(list, items);
    if (kind == Explicit) list.clear();
    if (list.empty() && items.size() <= 1 && kind != Delete) return list.swap(items);

    std::unordered_set<T> named;
    if (kind == Add) named.insert(list.begin(), list.end());
    std::erase_if(items, [&](const T& item) { return !named.insert(item).second; });
    if (kind != Add) std::erase_if(list, [&](const T& item) { return named.contains(item); });
    if (kind != Delete) list.insert(kind == Prepend ? list.begin() : list.end(), items.begin(), items.end());
}

template <class T>
void apply_list_op(std::vector<T>& list, const ListOp<T>& op) {
    for (const auto& edit : op) apply_list_edit(list, edit.kind, edit.items);
}

/// The same for items that must be translated first. `translate` returns an optional; nothing drops the item.
template <class T, class Authored, class Translate>
void apply_list_op(std::vector<T>& list, const ListOp<Authored>& op, Translate&& translate) {
    for (const auto& edit : op) {
        std::vector<T> items;
        for (const auto& authored : edit.items) {
            if (auto item = translate(authored)) items.push_back(*std::move(item));
        }
        apply_list_edit(list, edit.kind, std::move(items));
    }
}

}  // namespace kestrune::usd
