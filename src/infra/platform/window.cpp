/*
 * Opens an SDL window with an OpenGL context, converts between points, SDL's units and physical
 * pixels, and fits the window onto its monitor. `Window::create` starts the video subsystem, sets
 * the context's attributes and only then makes the window, as each step depends on the one before;
 * the destructor undoes them in reverse. `pixels_per_unit` is the ratio behind the conversions
 * from and to pixels. `keep_window_on_monitor` gathers position, frame and usable area for
 * `fit_window`, which is plain arithmetic on each axis. Call it after `show`, since a hidden
 * window's frame counts as empty.
 */
#include "infra/platform/window.hpp"

#include <thread>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/text.hpp"
#include "base/time.hpp"

namespace kestrune {
namespace {

/// Room for the rail with a drawer on either side, and for all of the rail's buttons.
constexpr int smallest_width = 576;
constexpr int smallest_height = 400;

// Rounds to the nearest, halves away from zero: 801 at 0.5 is 400.5 and gives 401, where a bare
// cast would give 400.
int scaled(float length, float factor) { return static_cast<int>(std::lround(length * factor)); }

// Only for use after `start_video` has succeeded: SDL has no driver name to give before that.
bool uses_driver(std::string_view name) { return SDL_GetCurrentVideoDriver() == name; }

/// X11 counts in pixels whatever the display's density; desktops announce that in the environment.
float desktop_scale() {
    // These two already count window sizes in scaled units, and the drawable size carries the
    // density. A factor here would count it twice.
    if (uses_driver("cocoa") || uses_driver("wayland")) return 1.0f;
    const auto scale = parse_float(environment_variable("GDK_SCALE").value_or("")).value_or(1.0f);
    // A value that is absent, unreadable or out of range counts as 1: "2" gives 2, while "0.5" and
    // "8" give 1.
    return scale >= 1.0f && scale <= 4.0f ? scale : 1.0f;
}

Result<> start_video(bool offscreen) {
    // The override priority makes this choice stand against the environment and against the plain
    // hint that follows.
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
#ifndef __APPLE__
    // Left to itself, SDL falls back to a window that nobody can see, and probing for Wayland is not silent.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, environment_variable("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
#endif
    // Left alone, SDL keeps the screensaver off and asks X11 window managers to stop compositing,
    // which suits a full-screen game but not a window among others.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The click that brings the window to the front also acts on what is under it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("Cannot open a display: {}", SDL_GetError());
    return {};
}

// Has to run before the window is created, because SDL picks the window's pixel format by these
// attributes.
void ask_for_opengl_41() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) SDL_GL_SetAttribute(channel, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

std::optional<SDL_Rect> monitor_of(SDL_Window* window) {
    SDL_Rect bounds{};
    if (uses_driver("offscreen") || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0)
        return std::nullopt;
    return bounds;
}

/// Without the desktop's panels and docks.
std::optional<ScreenRect> usable_area_of(SDL_Window* window) {
    SDL_Rect bounds{};
    if (uses_driver("offscreen") || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0)
        return std::nullopt;
    return ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h};
}

/// Known once the window has been shown, and the window manager has said so in an event that may come a little
/// later; none before. A window manager may draw no frame at all.
WindowFrame frame_of(SDL_Window* window) {
    constexpr auto patience = std::chrono::milliseconds(100);
    WindowFrame frame;
    // SDL may report zeros until the window manager has answered, so zeros count as unknown. A
    // window without a frame therefore costs the full wait. Pumping lets the answer in and leaves
    // the events queued for the application.
    const auto is_known = [&] {
        SDL_PumpEvents();
        return SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
               (frame.top | frame.left | frame.bottom | frame.right) != 0;
    };
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) return {};
    for (const auto give_up = Clock::now() + patience; Clock::now() < give_up;) {
        if (is_known()) return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

/// One side of `fit_window`: the length, and where it starts.
std::pair<int, int> fit_span(int start, int length, int before, int after, int usable_start, int usable_length,
                             int smallest, int growth) {
    // `growth` is left out, so room to grow may move the window but never shrinks it. If
    // `smallest` exceeds the usable length, the result is longer than the space.
    const int fitting = std::max(usable_length - before - after, smallest);
    length = std::min(length, fitting);
    const int usable_end = usable_start + usable_length;
    // With a start of 900, a length of 800, borders of 10, a usable span from 0 to 1440 and a
    // growth of 200, the start becomes 1440 - 10 - 200 - 800 = 430. At a length of 1400 it would
    // be -170, and the last step puts it at 10: the near edge wins over the far one.
    start = std::min(start, usable_end - after - growth - length);
    return {std::max(start, usable_start + before), length};
}

}  // namespace

Result<std::unique_ptr<Window>> Window::create(const WindowOptions& options) {
    TRY(start_video(options.offscreen));
    // From here on a failing return runs the destructor, which quits the video subsystem, so this
    // must not come before `start_video` has succeeded.
    std::unique_ptr<Window> window(new Window);
    const auto scale = window->units_per_point_ = options.offscreen ? 1.0f : desktop_scale();

    ask_for_opengl_41();
    window->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         scaled(options.width, scale), scaled(options.height, scale),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window->window_) window->context_ = SDL_GL_CreateContext(window->window_);
    // Covers both failures, as the context stays null when there is no window.
    if (!window->context_) return fail("OpenGL 4.1 is not available: {}", SDL_GetError());

    if (!uses_driver("offscreen")) {
        // At a scale of 2 the smallest size is 1152 by 800 units.
        SDL_SetWindowMinimumSize(window->window_, scaled(smallest_width, scale), scaled(smallest_height, scale));
        SDL_GL_SetSwapInterval(1);
    }
    return window;
}

// Also ends a half-built window, hence the checks. The context goes before the window it draws to.
// SDL counts the starts of a subsystem, so this takes back just the one from `create`.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize Window::size() const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// 1600 pixels across 800 units give 2. The result is always above zero, since callers divide by
// it.
float Window::pixels_per_unit() const {
    int units = 0;
    SDL_GetWindowSize(window_, &units, nullptr);
    const auto pixels = size().width;
    return units > 0 && pixels > 0 ? static_cast<float>(pixels) / static_cast<float>(units) : 1.0f;
}

bool Window::is_minimized() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED; }

bool Window::is_maximized() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED; }

std::uint32_t Window::monitor_width() const {
    const auto monitor = monitor_of(window_);
    return monitor ? static_cast<std::uint32_t>(scaled(monitor->w, pixels_per_unit())) : UINT32_MAX;
}

void Window::show() { SDL_ShowWindow(window_); }

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::string Window::title() const { return SDL_GetWindowTitle(window_); }

void Window::set_icon(const Image& icon) {
    const auto width = static_cast<int>(icon.width);
    // The surface borrows the icon's pixels, which must be packed RGBA rows: 64 pixels wide makes
    // 256 bytes a row. SDL keeps a converted copy, so the icon need not outlive the call.
    const Owned<SDL_Surface, SDL_FreeSurface> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.pixels.data()), width,
                                           static_cast<int>(icon.height), 32, width * 4, SDL_PIXELFORMAT_RGBA32));
    if (surface) SDL_SetWindowIcon(window_, surface.get());
}

void Window::request_width(std::uint32_t pixels) {
    int height = 0;
    SDL_GetWindowSize(window_, nullptr, &height);
    // SDL takes units: 1200 pixels at 2 pixels per unit ask for 600. The height is passed back as
    // it was.
    SDL_SetWindowSize(window_, scaled(pixels, 1.0f / pixels_per_unit()), height);
}

void Window::wait_for_size(std::uint32_t pixels) {
    // The window system answers a resize with an event, which may come a little later.
    constexpr auto patience = std::chrono::milliseconds(200);
    // Running out of time is not reported; a caller that depends on the width has to read `size`
    // again.
    for (const auto give_up = Clock::now() + patience; size().width != pixels && Clock::now() < give_up;) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Some drivers size their buffers anew only as a frame is shown: the second is of the new size, and blank.
    SDL_GL_SwapWindow(window_);
    SDL_GL_SwapWindow(window_);
}

void Window::leave_maximized() { SDL_RestoreWindow(window_); }

void Window::present() { SDL_GL_SwapWindow(window_); }

ScreenRect fit_window(ScreenRect window, const WindowFrame& frame, const ScreenRect& usable, const ScreenRect& smallest,
                      int growth) {
    std::tie(window.x, window.width) =
        fit_span(window.x, window.width, frame.left, frame.right, usable.x, usable.width, smallest.width, growth);
    // No growth here, as the window is only expected to widen.
    std::tie(window.y, window.height) =
        fit_span(window.y, window.height, frame.top, frame.bottom, usable.y, usable.height, smallest.height, 0);
    return window;
}

void keep_window_on_monitor(Window& window, std::uint32_t growth) {
    auto* handle = window.handle();
    const auto usable = usable_area_of(handle);
    if (!usable) return;
    ScreenRect placed, smallest;
    SDL_GetWindowPosition(handle, &placed.x, &placed.y);
    SDL_GetWindowSize(handle, &placed.width, &placed.height);
    SDL_GetWindowMinimumSize(handle, &smallest.width, &smallest.height);

    // The growth comes in pixels and the rest is in SDL's units: 300 pixels at 2 pixels per unit
    // reserve 150.
    const auto fitted =
        fit_window(placed, frame_of(handle), *usable, smallest, scaled(growth, 1.0f / window.pixels_per_unit()));
    if (fitted.width != placed.width || fitted.height != placed.height)
        SDL_SetWindowSize(handle, fitted.width, fitted.height);
    if (fitted.x != placed.x || fitted.y != placed.y) SDL_SetWindowPosition(handle, fitted.x, fitted.y);
}

}  // namespace kestrune
