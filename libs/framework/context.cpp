/*
 * Runs the interface frame by frame on top of a Dear ImGui context. Events queue up until
 * begin_frame takes a share of them as the frame's input, starts ImGui's frame and clears what the
 * last one left; end_frame then stacks the areas, renders and hands over the output. The free
 * functions find their state through a global pointer, set when a Context is created or begins a
 * frame, so one must exist before they are called.
 */
#include "framework/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "framework/context_state.hpp"
#include "framework/popup.hpp"

namespace kestrune::ui {
namespace {

/// Dear ImGui insists that time passes between two frames.
constexpr float shortest_frame = 1e-6f;
// In points; it is scaled to pixels for each frame.
constexpr float double_click_distance = 6;

ContextState* current_state = nullptr;

// Both pointers must change together, or widgets would read one context's state and draw into
// another's window.
void make_current(ContextState& state) {
    current_state = &state;
    ImGui::SetCurrentContext(state.imgui);
}

void configure_imgui() {
    auto& io = ImGui::GetIO();
    // Without file names ImGui writes no settings or log to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Lets a draw list exceed 65536 vertices with 16-bit indices, provided that the renderer
    // honours each command's vertex offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Text comes from the glyph cache, but a frame cannot begin without a font of ImGui's own.
    static constexpr ImWchar only_a_blank[] = {' ', ' ', 0};
    ImFontConfig font;
    // ImGui keeps the pointer and does not copy the ranges, so the array has to be static.
    font.GlyphRanges = only_a_blank;
    io.Fonts->AddFontDefault(&font);
    io.Fonts->Build();

    auto& style = ImGui::GetStyle();
    // ImGui's default minimum would enlarge small areas, which may be a single pixel.
    style.WindowMinSize = {1, 1};
    style.WindowBorderSize = 0;
    // Textured lines sample ImGui's own atlas, but the glyph atlas takes its place in
    // begin_imgui_frame.
    style.AntiAliasedLinesUseTex = false;
    style.CircleTessellationMaxError = 0.1f;
    style.CurveTessellationTol = 0.1f;
}

/// Adds an event to the frame's input. False when it ends the frame's share of the queue.
bool take_event(Input& input, InputEvent event) {
    if (const auto* moved = std::get_if<PointerMoved>(&event)) {
        // With no earlier position the pointer has just entered, and the delta stays 0 instead of
        // jumping. Several moves in one frame add up.
        input.pointer_delta += moved->position - input.pointer.value_or(moved->position);
        input.pointer = moved->position;
    } else if (std::holds_alternative<PointerLeft>(event)) {
        input.pointer.reset();
    } else if (const auto* scrolled = std::get_if<Scrolled>(&event)) {
        input.scroll += scrolled->delta;
    } else if (const auto* change = std::get_if<PointerButton>(&event)) {
        (change->down ? input.pressed : input.released) = change->button;
        if (change->button == Button::Primary) input.primary_down = change->down;
        ImGui::GetIO().MouseDown[static_cast<int>(change->button)] = change->down;
        // Ending the share here puts a press and its release into separate frames. Otherwise ImGui
        // would see only the final state, and a quick click would be lost.
        return false;
    } else {
        input.typing.push_back(std::move(event));
        // What follows Tab, Enter or Escape waits for the next frame, so it reaches whatever has
        // the focus after that key was handled.
        return !input.key_pressed(Key::Tab) && !input.key_pressed(Key::Enter) && !input.key_pressed(Key::Escape);
    }
    return true;
}

void gather_input(ContextState& state, float delta_time, float rested) {
    auto& input = state.input;
    delta_time = std::max(delta_time, 0.0f);
    // Fields not named here fall back to their defaults, which clears the clicks, scrolling and
    // typing of the last frame. `time` includes the rest between frames, but `delta_time` does
    // not.
    input = {.pointer = input.pointer,
             .primary_down = input.primary_down,
             .time = input.time + delta_time + std::max(rested, 0.0f),
             .delta_time = delta_time};
    for (bool more = true; more && !state.events.empty(); state.events.pop_front()) {
        // A press or Tab may move the focus, and what was typed before it belongs to the old field.
        const auto& next = state.events.front();
        const auto* key = std::get_if<KeyPressed>(&next);
        const bool moves_focus = std::holds_alternative<PointerButton>(next) || (key && key->key == Key::Tab);
        // Breaking skips the loop's pop_front, so the event stays queued, whereas one that sets
        // `more` to false is still removed. "a", Tab, "b" thus takes three frames.
        if (moves_focus && !input.typing.empty()) break;
        more = take_event(input, std::move(state.events.front()));
    }
}

void begin_imgui_frame(ContextState& state, float rested) {
    auto& io = ImGui::GetIO();
    const float scale = state.screen.scale;
    const Vec2 size = glm::max(glm::round(state.screen.size * scale), Vec2(0));
    // ImGui reads -FLT_MAX as no mouse at all.
    const Vec2 pointer = state.input.pointer ? *state.input.pointer * scale : Vec2(-FLT_MAX);
    io.DisplaySize = {size.x, size.y};
    io.MousePos = {pointer.x, pointer.y};
    io.MouseDoubleClickMaxDist = double_click_distance * scale;
    // Its clock tells double clicks apart, so it counts the rest too.
    io.DeltaTime = std::max(state.input.delta_time + std::max(rested, 0.0f), shortest_frame);
    // Shapes sample the glyph atlas's solid corner, so that they share draw calls with text.
    io.Fonts->TexID = &state.glyphs.atlas();
    // Set before NewFrame, which passes it on to the draw lists.
    io.Fonts->TexUvWhitePixel = {0, 0};
    ImGui::NewFrame();
}

}  // namespace

ContextState& current() { return *current_state; }

Context::Context() : state_(std::make_unique<ContextState>()) {
    state_->imgui = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so without this a second Context
    // would configure the first one's ImGui.
    make_current(*state_);
    configure_imgui();
    apply_theme_visuals(false);
}

Context::~Context() {
    ImGui::DestroyContext(state_->imgui);
    // Another Context may have become current since, and its pointer must survive.
    if (current_state == state_.get()) current_state = nullptr;
}

void Context::set_fonts(const FontDefinitions& fonts) { state_->glyphs.set_fonts(fonts); }

void Context::set_language(std::string_view locale) { state_->glyphs.set_language(locale); }

void Context::record_landmarks() { state_->records_landmarks = true; }

void Context::push_event(InputEvent event) { state_->events.push_back(std::move(event)); }

void Context::set_clipboard(std::string text) { state_->clipboard = std::move(text); }

// Between frames this answers from the areas of the last frame, which stay in place until the next
// begin_frame.
bool Context::covers(Vec2 point) const {
    return std::ranges::any_of(state_->frame.areas, [&](const ShownArea& area) { return area.sensed.contains(point); });
}

bool Context::is_dragging() const { return state_->attention.active != 0 && state_->input.primary_down; }

bool Context::wants_keyboard() const { return state_->attention.focused != 0; }

void Context::begin_frame(Screen screen, float delta_time, float rested) {
    auto& state = *state_;
    make_current(state);
    // Sizes and positions are multiplied by the scale, so a zero, negative or non-finite one would
    // spoil them all.
    if (!std::isfinite(screen.scale) || screen.scale <= 0) screen.scale = 1;
    state.screen = screen;
    state.glyphs.begin_frame();
    gather_input(state, delta_time, rested);
    begin_imgui_frame(state, rested);
    update_attention(state);
    // Cleared only after update_attention, which can still see what the last frame recorded.
    state.frame = {};
    state.scope = {.clip = screen_rect()};
}

FrameOutput Context::end_frame() {
    auto& state = *state_;
    // The flag is read and reset at once, so a popup that is not shown again in the next frame
    // closes then. The tooltip's flag works the same way.
    if (!std::exchange(state.popup.shown, false)) close_popup();
    if (!std::exchange(state.tooltip.wanted, false)) state.tooltip.owner = 0;
    if (state.attention.focused != state.edited) state.edited = 0;

    // Stable, so that areas of one layer keep the order in which they were added.
    std::ranges::stable_sort(state.frame.areas, {}, &ShownArea::layer);
    // Each call puts its window on top of the earlier ones, so going from bottom to top leaves the
    // last one uppermost. Render must come afterwards to draw in this order.
    for (const auto& area : state.frame.areas) ImGui::BringWindowToDisplayFront(area.window);
    ImGui::Render();
    state.frame.output.draw_data = ImGui::GetDrawData();
    // Events that this frame left over are for the next ones.
    if (!state.events.empty()) request_frame();
    // A value that is not finite means that nobody asked for another frame, and the output's own
    // default stands.
    if (std::isfinite(state.frame.next_frame_in)) state.frame.output.next_frame_in = state.frame.next_frame_in;
    return std::move(state.frame.output);
}

bool Input::key_pressed(Key key) const {
    return std::ranges::any_of(typing, [&](const InputEvent& event) {
        const auto* press = std::get_if<KeyPressed>(&event);
        return press && press->key == key;
    });
}

const Input& input() { return current().input; }

Rect screen_rect() { return {{0, 0}, current().screen.size}; }

float pixels_per_point() { return current().screen.scale; }

void request_frame(double seconds) {
    auto& due = current().frame.next_frame_in;
    // The earliest request wins: 0.5 and then 0.1 gives 0.1. Negative delays count as now.
    due = std::min(due, std::max(seconds, 0.0));
}

void copy_text(std::string text) {
    // The context's own copy changes at once, while the host receives the text only with the
    // frame's output.
    current().clipboard = text;
    current().frame.output.copied_text = std::move(text);
}

void add_landmark(Landmark::Kind kind, std::string_view text, const Rect& rect) {
    auto& state = current();
    if (!state.records_landmarks || state.scope.opacity <= 0) return;
    // Only the part inside the clip is reported, and what is scrolled or cut away entirely gives
    // no landmark.
    const Rect visible = rect.intersection(state.scope.clip);
    if (!visible.empty()) state.frame.output.landmarks.push_back({kind, std::string(text), visible});
}

}  // namespace kestrune::ui
