// Builders for the game's UI: texts, buttons, cards and panels in the house style. They only
// create objects and components; what a button does is wired by the scene that uses them.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw::ui {

struct TextDef {
  std::string text;
  float size = 40;  // canvas units
  bool bold = false;
  Color color{};  // theme::kText when left white
  TextAlign align = TextAlign::Center;
  float outline = 0;  // canvas units; 0 for none
};

// A canvas covering the whole screen.
GameObject& MakeCanvas(Engine& e, const std::string& name, int order = 0);
// A rectangle of `size` placed at `anchor` of its parent, moved by `offset` (canvas units).
GameObject& MakeRect(Engine& e, const std::string& name, Transform& parent, Vec2 anchor,
                     Vec2 offset, Vec2 size);
Text& MakeText(Engine& e, const std::string& name, Transform& parent, Vec2 anchor, Vec2 offset,
               Vec2 size, const TextDef& def);
// A pill-shaped button with a label; `onClick` runs on every click.
Button& MakeButton(Engine& e, const std::string& name, Transform& parent, Vec2 offset, Vec2 size,
                   const std::string& label, Color fill, std::function<void()> onClick);
// A centred card with a shadow, a title and body lines; returns the card (the panel root).
GameObject& MakeCard(Engine& e, const std::string& name, Transform& parent, Vec2 size,
                     const std::string& title);
// Makes `o` fill its parent's rectangle exactly.
UIRect& AddFill(GameObject& o);
// A full-screen dimming backdrop that catches every pointer.
GameObject& MakeBackdrop(Engine& e, const std::string& name, Transform& parent);

}  // namespace cw::ui
