#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/fonts.hpp"
#include "framework/input.hpp"

struct ImDrawData;

namespace kestrune::ui {

struct ContextState;

struct Screen {
    /// In points.
    Vec2 size{0};
    /// Pixels per point.
    float scale = 1;
};

/// Something that a frame showed, and where.
struct Landmark {
    enum class Kind { Text, Widget, Tooltip };

    Kind kind;
    /// The whole text, the widget's name, or the tooltip that the widget would show.
    std::string text;
    /// Cut to what is visible.
    Rect rect;
};

struct FrameOutput {
    /// In pixels; each command's texture is a `TexturePixels`. Valid until the next frame begins.
    const ImDrawData* draw_data = nullptr;
    Cursor cursor = Cursor::Arrow;
    /// The caret, while a text field has the keyboard.
    std::optional<Rect> text_cursor;
    std::optional<std::string> copied_text;
    /// Empty unless `Context::record_landmarks` was called.
    std::vector<Landmark> landmarks;
    /// How soon, in seconds, the kit needs another frame though no input comes: 0 while something moves, the rest of a
    /// delay while one runs. Nothing when the frame can stay as it is until the next input.
    std::optional<double> next_frame_in;
};

/// All that the kit remembers between frames. The kit's free functions act on the context that was made, or began a
/// frame, last. Main thread only.
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void set_fonts(const FontDefinitions& fonts);
    /// Chooses among the regional shapes of ideographs by a locale code such as "zh-CN".
    void set_language(std::string_view locale);
    void record_landmarks();

    /// Queues an event. Clicks that arrive faster than frames are spread over the next frames, so none is lost.
    void push_event(InputEvent event);
    /// What `Key::Paste` inserts.
    void set_clipboard(std::string text);

    /// Whether an area of the last frame lies under `point`.
    bool covers(Vec2 point) const;
    /// Whether a widget holds the pointer.
    bool is_dragging() const;
    bool wants_keyboard() const;

    /// `rested` is the time that the window waited for input before this frame, beyond `delta_time`: the clock counts
    /// it, for delays and double clicks, but nothing moves by it.
    void begin_frame(Screen screen, float delta_time, float rested = 0);
    FrameOutput end_frame();

private:
    std::unique_ptr<ContextState> state_;
};

/// The whole window.
Rect screen_rect();
float pixels_per_point();

/// Asks for another frame within `seconds`, input or not: something shown is still moving, or a delay runs out.
void request_frame(double seconds = 0);

/// Puts a text on the clipboard when the frame ends.
void copy_text(std::string text);

}  // namespace kestrune::ui
