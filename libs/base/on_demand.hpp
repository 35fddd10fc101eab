#pragma once

#include <functional>

namespace kestrune {

/// Something that few callers need, made each time it is asked for from data that the function shares. An empty one
/// stands for "absent".
template <class T>
using OnDemand = std::function<T()>;

}  // namespace kestrune
