/*
 * Turns gestures into input events and runs frames to let the interface answer them. Each frame
 * records the landmarks it shows, and targets are looked up by text among those of the last frame.
 * A gesture by name therefore settles first, finds its rectangle, and passes the centre on to the
 * gesture by position.
 */
#include "support/gui_driver.hpp"

#include <stdexcept>

namespace kestrune::test {

void GuiDriver::frame(float seconds) {
    context().record_landmarks();
    output_ = run_frame(seconds);
    // The output is replaced with every frame, so copied text is kept apart until the next copy.
    if (output_.copied_text) clipboard_ = *output_.copied_text;
}

void GuiDriver::settle() {
    for (int i = 0; i < 10; ++i) frame(0.05f);
}

std::vector<ui::Rect> GuiDriver::find_all(std::string_view target) const {
    // A button is both a widget and a text, and must count once.
    for (const auto kind : {ui::Landmark::Kind::Widget, ui::Landmark::Kind::Text, ui::Landmark::Kind::Tooltip}) {
        // The kinds are tried in turn and the first with a match wins, so results never mix kinds:
        // a tooltip counts only if no widget or text has that name.
        std::vector<ui::Rect> found;
        for (const auto& landmark : output_.landmarks) {
            if (landmark.kind == kind && landmark.text == target) found.push_back(landmark.rect);
        }
        if (!found.empty()) return found;
    }
    return {};
}

ui::Rect GuiDriver::find(std::string_view target) const {
    if (const auto found = find_all(target); !found.empty()) return found.back();
    std::string message = "'" + std::string(target) + "' is not on the screen, which shows:";
    for (const auto& landmark : output_.landmarks) message += " '" + landmark.text + "'";
    throw std::runtime_error(message);
}

std::vector<std::string> GuiDriver::texts() const {
    std::vector<std::string> found;
    for (const auto& landmark : output_.landmarks) {
        if (landmark.kind == ui::Landmark::Kind::Text) found.push_back(landmark.text);
    }
    return found;
}

void GuiDriver::send(std::initializer_list<ui::InputEvent> events) {
    settle();
    send_at_once(events);
    settle();
}

void GuiDriver::send_at_once(std::initializer_list<ui::InputEvent> events) {
    for (const auto& event : events) {
        context().push_event(event);
        // Every event gets a frame of its own, so a press and its release are never seen together.
        frame();
    }
}

void GuiDriver::hover(Vec2 position) { send({ui::PointerMoved{position}}); }

void GuiDriver::hover(std::string_view target) {
    settle();
    hover(find(target).center());
}

void GuiDriver::click(Vec2 position, ui::Button button) {
    send({ui::PointerMoved{position}, ui::PointerButton{button, true}, ui::PointerButton{button, false}});
}

void GuiDriver::click(std::string_view target, ui::Button button) {
    // The lookup needs a frame at rest, or the target might still be sliding away from where it
    // was found.
    settle();
    click(find(target).center(), button);
}

void GuiDriver::double_click(Vec2 position, const std::function<void()>& between) {
    constexpr ui::PointerButton down{ui::Button::Primary, true}, up{ui::Button::Primary, false};
    settle();
    // Settling between the clicks would put half a second between them. This way the second press
    // comes two frames after the first, a thirtieth of a second.
    send_at_once({ui::PointerMoved{position}, down, up});
    between();
    send_at_once({down, up});
    settle();
}

void GuiDriver::drag(Vec2 from, Vec2 to) {
    // The stop halfway gives the drag a frame in motion before it reaches its end.
    send({ui::PointerMoved{from}, ui::PointerButton{ui::Button::Primary, true}, ui::PointerMoved{(from + to) / 2.0f},
          ui::PointerMoved{to}, ui::PointerButton{ui::Button::Primary, false}});
}

void GuiDriver::scroll(float points) { send({ui::Scrolled{{0, points}}}); }

void GuiDriver::type(std::string text) { send({ui::TextTyped{std::move(text)}}); }

void GuiDriver::press(ui::Key key, bool shift) { send({ui::KeyPressed{key, shift}}); }

}  // namespace kestrune::test
