#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/context.hpp"

namespace kestrune::test {

/// Does to an interface what a user would. A `target` is a text on the screen, a widget's name or its tooltip; of
/// several, the one shown last counts. A target that is not on the screen fails the test and lists what is. Every
/// gesture waits until the interface is at rest, before and after.
class GuiDriver {
public:
    static constexpr float frame_time = 1.0f / 60;

    virtual ~GuiDriver() = default;

    void frame(float seconds = frame_time);
    /// Lets half a second pass: enough for any slide, and for a tooltip to appear.
    void settle();

    /// These four look at the last frame.
    std::vector<ui::Rect> find_all(std::string_view target) const;
    ui::Rect find(std::string_view target) const;
    bool shows(std::string_view target) const { return !find_all(target).empty(); }
    /// In the order they were painted.
    std::vector<std::string> texts() const;

    void hover(Vec2 position);
    void hover(std::string_view target);
    void click(Vec2 position, ui::Button button = ui::Button::Primary);
    void click(std::string_view target, ui::Button button = ui::Button::Primary);
    /// `between` runs after the first click, as the application's own work would between two frames.
    void double_click(
        Vec2 position, const std::function<void()>& between = [] {});
    void drag(Vec2 from, Vec2 to);
    /// At the pointer. A negative distance brings up what lies further down.
    void scroll(float points);
    void type(std::string text);
    void press(ui::Key key, bool shift = false);

    const ui::FrameOutput& output() const { return output_; }
    /// What the interface has copied last.
    const std::string& clipboard() const { return clipboard_; }

protected:
    virtual ui::Context& context() = 0;
    virtual ui::FrameOutput run_frame(float seconds) = 0;

private:
    void send(std::initializer_list<ui::InputEvent> events);
    /// A frame for each event, without waiting for rest before or after.
    void send_at_once(std::initializer_list<ui::InputEvent> events);

    ui::FrameOutput output_;
    std::string clipboard_;
};

}  // namespace kestrune::test
