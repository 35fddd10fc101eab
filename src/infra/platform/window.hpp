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

/// Moves the window left as far as its right edge, `growth` pixels further out, would pass that of its monitor, but
/// not past the monitor's left edge.
void keep_window_on_monitor(Window& window, std::uint32_t growth);

}  // namespace kestrune
