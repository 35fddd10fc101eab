#pragma once

#include "base/result.hpp"
#include "framework/context.hpp"

union SDL_Event;
struct SDL_Cursor;

namespace kestrune::ui {

/// Connects a context to SDL's input, cursors, clipboard and input method. `units_per_point` is the scale of SDL's
/// window coordinates, which are points on some systems and pixels on others.
class SdlBridge {
public:
    SdlBridge() = default;
    ~SdlBridge();
    SdlBridge(const SdlBridge&) = delete;
    SdlBridge& operator=(const SdlBridge&) = delete;

    /// Queues what the event means to the interface, and says whether it is the interface's alone. The release of a
    /// button never is, so that a drag in the viewport always ends.
    bool handle_event(Context& context, const SDL_Event& event, float units_per_point);

    /// Carries out what a frame asked of the system. Only the clipboard can fail.
    Result<> apply(const FrameOutput& output, float units_per_point);

private:
    Vec2 pointer_{-1};
    Cursor shape_ = Cursor::Arrow;
    SDL_Cursor* cursor_ = nullptr;
};

}  // namespace kestrune::ui
