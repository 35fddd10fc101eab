#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace kestrune {

namespace detail {

template <class... Variants>
struct Joined;

template <class... Alternatives>
struct Joined<std::variant<Alternatives...>> {
    using type = std::variant<Alternatives...>;
};

template <class... First, class... Second, class... Rest>
struct Joined<std::variant<First...>, std::variant<Second...>, Rest...>
    : Joined<std::variant<First..., Second...>, Rest...> {};

template <class T, class Variant>
inline constexpr bool is_alternative = false;

template <class T, class... Alternatives>
inline constexpr bool is_alternative<T, std::variant<Alternatives...>> = (std::is_same_v<T, Alternatives> || ...);

}  // namespace detail

/// The alternatives of each variant in turn, as one variant: a list of kinds made of shorter lists.
template <class... Variants>
using JoinedVariant = typename detail::Joined<Variants...>::type;

/// One of the kinds that `Variant` lists by name, not merely one that converts to it.
template <class T, class Variant>
concept AlternativeOf = detail::is_alternative<std::remove_cvref_t<T>, Variant>;

/// The same value as a variant that lists all of `from`'s kinds among others.
template <class To, class From>
To widen_variant(From&& from) {
    return std::visit([](auto&& kind) -> To { return std::forward<decltype(kind)>(kind); }, std::forward<From>(from));
}

}  // namespace kestrune
