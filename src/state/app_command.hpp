#pragma once

#include "gui/ui_action.hpp"

namespace kestrune {

struct LoadModelFile {
    std::string path;
};

/// One entry of the queue that every update drains in order. Most are actions of the interface, passed on as they are.
using AppCommand = JoinedVariant<std::variant<LoadModelFile>, action::Queued>;

}  // namespace kestrune
