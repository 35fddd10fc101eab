#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "image/image.hpp"

struct SDL_Window;

namespace kestrune {

/// In physical pixels.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

struct WindowOptions {
    std::string title;
    /// In points.
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    /// Needs no display. For tools and tests.
    bool offscreen = false;
};

/// The window with its OpenGL 4.1 core context, which is current on the creating thread. It starts hidden. Its
/// framebuffer has neither depth nor samples, and what is written there is shown as it is.
class Window {
public:
    /// The error is one line that says what the machine lacks.
    static Result<std::unique_ptr<Window>> create(const WindowOptions& options);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }

    PixelSize size() const;
    /// Physical pixels to a point.
    float scale_factor() const { return pixels_per_unit() * units_per_point_; }
    /// Physical pixels to a unit of the positions in SDL's events.
    float pixels_per_unit() const;
    bool is_minimized() const;
    bool is_maximized() const;
    /// In pixels. A window that is on no monitor has no limit.
    std::uint32_t monitor_width() const;

    void show();
    void set_title(const std::string& title);
    std::string title() const;
    void set_icon(const Image& icon);
    /// The window manager may grant it later, in part or never.
    void request_width(std::uint32_t pixels);
    /// Until the window has that width, for at most a fifth of a second.
    void wait_for_size(std::uint32_t pixels);
    void leave_maximized();
    void present();

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    float units_per_point_ = 1.0f;
};

/// In the units of the window system's positions.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

/// What the window system draws round a window, its title bar on top.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

/// Where the inside of a window goes so that, with its frame and `growth` more to the right, it lies inside the
/// monitor's `usable` area: as large as it was, or as fits, though not below the `smallest` width and height, and
/// moved as little as it takes. A window too large even then keeps its title bar and left edge in reach.
ScreenRect fit_window(ScreenRect window, const WindowFrame& frame, const ScreenRect& usable, const ScreenRect& smallest,
                      int growth);

/// Fits the window onto its monitor's usable area, as `fit_window` does, with room for it to grow `growth` pixels.
void keep_window_on_monitor(Window& window, std::uint32_t growth);

}  // namespace kestrune
