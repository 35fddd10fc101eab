/*
 * Translates SDL events into the context's own events, and carries a frame's wishes back to the
 * system. Positions are divided by `units_per_point` on the way in and multiplied by it on the way
 * out. An event can be queued for the interface and still be reported as not its alone. The last
 * pointer position and the current cursor are kept between calls.
 */
#include "framework/sdl_bridge.hpp"

#include <SDL.h>

#include "base/function.hpp"

namespace kestrune::ui {
namespace {

constexpr float points_per_wheel_step = 40;

std::optional<Button> button_of(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return Button::Primary;
        case SDL_BUTTON_RIGHT: return Button::Secondary;
        case SDL_BUTTON_MIDDLE: return Button::Middle;
        default: return std::nullopt;
    }
}

/// The shortcuts of macOS (Command, Option) and those of other systems (Control) do not clash, so both are taken.
std::optional<Key> key_of(const SDL_Keysym& key) {
    // Command wins over Alt and Control: with both held, Left goes to the start of the line.
    const bool command = key.mod & KMOD_GUI, by_word = key.mod & (KMOD_ALT | KMOD_CTRL);
    switch (key.sym) {
        case SDLK_LEFT: return command ? Key::LineStart : by_word ? Key::WordLeft : Key::Left;
        case SDLK_RIGHT: return command ? Key::LineEnd : by_word ? Key::WordRight : Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::LineStart;
        case SDLK_END: return Key::LineEnd;
        case SDLK_BACKSPACE: return by_word ? Key::DeleteWord : Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_TAB: return command || by_word ? std::nullopt : std::optional(Key::Tab);
        default: break;
    }
    // Letters count only with Command or Control; without them they arrive as text, by
    // `SDL_TEXTINPUT`.
    if (!(key.mod & (KMOD_GUI | KMOD_CTRL))) return std::nullopt;
    switch (key.sym) {
        case SDLK_a: return Key::SelectAll;
        case SDLK_c: return Key::Copy;
        case SDLK_x: return Key::Cut;
        case SDLK_v: return Key::Paste;
        case SDLK_y: return Key::Redo;
        case SDLK_z: return key.mod & KMOD_SHIFT ? Key::Redo : Key::Undo;
        default: return std::nullopt;
    }
}

void push_key(Context& context, const SDL_Keysym& keysym) {
    const auto key = key_of(keysym);
    // The clipboard is handed over before the event, so that the text is there when the paste is
    // handled.
    if (key == Key::Paste) context.set_clipboard(Owned<char, SDL_free>(SDL_GetClipboardText()).get());
    if (key) context.push_event(KeyPressed{*key, (keysym.mod & KMOD_SHIFT) != 0});
}

// The x axis is negated so that both axes share one sign: a positive value lowers the scroll
// offset. A wheel step of -1 gives (0, -40), and with Shift (-40, 0), which scrolls sideways.
Vec2 scroll_of(const SDL_MouseWheelEvent& wheel) {
    const Vec2 delta = Vec2(-wheel.preciseX, wheel.preciseY) * points_per_wheel_step;
    return SDL_GetModState() & KMOD_SHIFT ? Vec2(delta.x + delta.y, 0) : delta;
}

SDL_SystemCursor system_cursor(Cursor shape) {
    switch (shape) {
        case Cursor::Arrow: break;
        case Cursor::PointingHand:
        case Cursor::Grab: return SDL_SYSTEM_CURSOR_HAND;
        case Cursor::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
        case Cursor::Text: return SDL_SYSTEM_CURSOR_IBEAM;
        case Cursor::ResizeHorizontal: return SDL_SYSTEM_CURSOR_SIZEWE;
        case Cursor::ResizeDiagonal: return SDL_SYSTEM_CURSOR_SIZENWSE;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

void place_input_method(const std::optional<Rect>& caret, float units_per_point) {
    if (caret) {
        const glm::ivec2 corner(caret->min * units_per_point), size(caret->size() * units_per_point);
        const SDL_Rect rect{corner.x, corner.y, size.x + 1, size.y};
        SDL_SetTextInputRect(&rect);
    }
    // Switches only on a change, so that text input is active just while there is a caret.
    if (caret.has_value() != (SDL_IsTextInputActive() == SDL_TRUE)) caret ? SDL_StartTextInput() : SDL_StopTextInput();
}

}  // namespace

SdlBridge::~SdlBridge() {
    if (cursor_) SDL_FreeCursor(cursor_);
}

bool SdlBridge::handle_event(Context& context, const SDL_Event& event, float units_per_point) {
    // Keeps the position, which the wheel needs for `covers` as well. At 2 units per point, x =
    // 300 becomes 150.
    const auto move_to = [&](int x, int y) {
        context.push_event(PointerMoved{pointer_ = Vec2(x, y) / units_per_point});
    };
    switch (event.type) {
        case SDL_MOUSEMOTION: move_to(event.motion.x, event.motion.y); return context.is_dragging();
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Moved first, so that the button event applies at its own position and not at that of
            // the last motion.
            move_to(event.button.x, event.button.y);
            if (const auto button = button_of(event.button.button)) context.push_event(PointerButton{*button, down});
            return down && context.covers(pointer_);
        }
        case SDL_MOUSEWHEEL: context.push_event(Scrolled{scroll_of(event.wheel)}); return context.covers(pointer_);
        case SDL_KEYDOWN: push_key(context, event.key.keysym); return context.wants_keyboard();
        case SDL_TEXTINPUT: context.push_event(TextTyped{event.text.text}); return context.wants_keyboard();
        case SDL_TEXTEDITING: context.push_event(TextComposed{event.edit.text}); return context.wants_keyboard();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) context.push_event(PointerLeft{});
            return false;
        default: return false;
    }
}

Result<> SdlBridge::apply(const FrameOutput& output, float units_per_point) {
    if (std::exchange(shape_, output.cursor) != output.cursor) {
        // The new cursor is set before the old one is freed, so that the one in use is not pulled
        // away. `old` is null the first time, which SDL accepts.
        SDL_Cursor* const old = std::exchange(cursor_, SDL_CreateSystemCursor(system_cursor(shape_)));
        SDL_SetCursor(cursor_);
        SDL_FreeCursor(old);
    }
    place_input_method(output.text_cursor, units_per_point);
    // Comes last, so that a failure here leaves the cursor and the input method already applied.
    if (output.copied_text && SDL_SetClipboardText(output.copied_text->c_str()) != 0) return fail("{}", SDL_GetError());
    return {};
}

}  // namespace kestrune::ui
