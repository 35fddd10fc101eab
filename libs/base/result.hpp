#pragma once

#include <fmt/core.h>

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace kestrune {

/// Why something failed, in words for the user.
struct Error {
    std::string message;
    /// The `errno` behind it, or 0 when the system was not the cause.
    int system_code = 0;

    bool is_not_found() const;
};

/// A value or the reason why there is none. A room with errors of its own gives them as `E`.
template <class T = void, class E = Error>
using Result = tl::expected<T, E>;

/// `return fail("node {} has no mesh", index);`
template <class... Args>
[[nodiscard]] tl::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
    return tl::unexpected<Error>(Error{fmt::format(format, std::forward<Args>(args)...)});
}

/// `return fail_with(other.error());`
template <class E>
[[nodiscard]] tl::unexpected<E> fail_with(E error) {
    return tl::unexpected<E>(std::move(error));
}

/// The system's own words for an `errno` value.
Error system_error(int code);

namespace detail {
template <class T, class E>
T unwrap(Result<T, E>&& result) {
    if constexpr (!std::is_void_v<T>) return *std::move(result);
}
}  // namespace detail

}  // namespace kestrune

#define KESTRUNE_JOIN(a, b) a##b
#define KESTRUNE_UNIQUE(name, counter) KESTRUNE_JOIN(name, counter)
#define KESTRUNE_TRY(result, ...)                                    \
    ({                                                               \
        auto result = (__VA_ARGS__);                                 \
        if (!result) [[unlikely]]                                    \
            return ::kestrune::fail_with(std::move(result.error())); \
        ::kestrune::detail::unwrap(std::move(result));               \
    })

/// The value of a Result, or an early return of its error. Keep it out of braced initialisers, whose finished
/// members the early return would leak.
#define TRY(...) KESTRUNE_TRY(KESTRUNE_UNIQUE(try_result_, __COUNTER__), __VA_ARGS__)
