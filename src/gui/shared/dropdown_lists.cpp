/*
 * Fills dropdown lists with languages, animation clips and playback speeds. Each row function
 * calls `dropdown_item` per choice and, on a click, both updates the state that marks the selected
 * row and pushes an action for the caller to handle. The mark is thus up to date before the action
 * has been dealt with.
 */
#include "gui/shared/dropdown_lists.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "gui/shared/dropdown.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

struct Language {
    std::string_view code, label;
};

// The first entry is also the fallback of `language_label`, so English must stay in front.
constexpr Language languages[] = {{"en", "English"}, {"zh-CN", "中文"},  {"ja", "日本語"},  {"ko", "한국어"},
                                  {"de", "Deutsch"}, {"fr", "Français"}, {"es", "Español"}, {"ru", "Русский"}};

}  // namespace

std::string_view language_label(std::string_view code) {
    const auto* found = std::ranges::find(languages, code, &Language::code);
    return found == std::end(languages) ? languages[0].label : found->label;
}

void language_rows(UiActions& actions) {
    for (const auto& [code, label] : languages) {
        if (!dropdown_item(current_locale() == code, label).clicked) continue;
        set_locale(code);
        actions.push_back(action::SetLanguage{std::string(code)});
    }
}

float language_list_height() { return list_height(std::size(languages)); }

void animation_clip_rows(PlaybackView& playback, UiActions& actions) {
    for (std::size_t clip = 0; clip < playback.clip_names.size(); ++clip) {
        if (!dropdown_item(clip == playback.selected_clip, playback.clip_names[clip], true).clicked) continue;
        playback.selected_clip = clip;
        actions.push_back(action::PlayClip{clip});
    }
}

std::string playback_speed_label(float speed) { return fmt::format("{:.1f}x", speed); }

void playback_speed_rows(PlaybackView& playback, UiActions& actions) {
    for (const float speed : {0.5f, 1.0f, 2.0f}) {
        // The tolerance absorbs rounding in the stored speed; a speed of 1.5 marks no row.
        if (!dropdown_item(std::abs(playback.speed - speed) < 0.01f, playback_speed_label(speed)).clicked) continue;
        playback.speed = speed;
        actions.push_back(action::SetAnimationSpeed{speed});
    }
}

}  // namespace kestrune
