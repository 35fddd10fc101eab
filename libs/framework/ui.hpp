#pragma once

// The interface kit, for panels. Everything is drawn anew each frame, in the order it is called:
//
//     ui::split_row([&] { ui::label(tr("log.title"), {.bold = true}); },
//                   [&] { if (ui::button(tr("log.clear")).clicked) clear(); });
//
// Dear ImGui keeps the windows and tessellates the draw lists; no panel calls it.

#include "framework/area.hpp"
#include "framework/context.hpp"
#include "framework/icon.hpp"
#include "framework/layout.hpp"
#include "framework/motion.hpp"
#include "framework/paint.hpp"
#include "framework/popup.hpp"
#include "framework/scroll.hpp"
#include "framework/text.hpp"
#include "framework/text_field.hpp"
#include "framework/widgets.hpp"
