#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace kestrune {

template <class Signature>
class FunctionRef;

/// A callable that is only borrowed for the length of a call.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& callable)
        : callable_(std::addressof(callable)), call_([](const void* target, Args... args) -> R {
              auto& f = *static_cast<std::remove_reference_t<F>*>(const_cast<void*>(target));
              return static_cast<R>(f(std::forward<Args>(args)...));
          }) {}

    R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

private:
    const void* callable_;
    R (*call_)(const void*, Args...);
};

/// `std::visit(Overloaded{[](A) {}, [](B) {}}, variant)`
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

/// Runs a callable when the scope ends.
template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F on_exit) : on_exit_(std::move(on_exit)) {}
    ~ScopeExit() { on_exit_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F on_exit_;
};

template <auto release>
struct ReleaseWith {
    template <class T>
    void operator()(T* handle) const {
        release(handle);
    }
};

/// A C library's handle with the function that frees it: `Owned<zip_t, zip_discard>`.
template <class T, auto release>
using Owned = std::unique_ptr<T, ReleaseWith<release>>;

}  // namespace kestrune
