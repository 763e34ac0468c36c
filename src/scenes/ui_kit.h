// Builders for the game's UI: texts, buttons, cards and panels in the house style. They only
// create objects and components; what a button does is wired by the scene that uses them.
// Sizes are canvas units (theme.h); every button is at least theme::kTarget in both directions.
#pragma once

#include <functional>
#include <string>
#include <vector>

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
  bool shrinkToFit = false;
};

// A canvas covering the whole screen, whose unit never falls below theme::kMinUnitPoints.
GameObject& MakeCanvas(Engine& e, const std::string& name, int order = 0);
// A rectangle of `size` placed at `anchor` of its parent, moved by `offset` (canvas units).
GameObject& MakeRect(Engine& e, const std::string& name, Transform& parent, Vec2 anchor,
                     Vec2 offset, Vec2 size);
// A rectangle that fills its parent; with `safeArea`, less the screen's safe-area insets.
GameObject& MakeFill(Engine& e, const std::string& name, Transform& parent, bool safeArea = false);
Text& MakeText(Engine& e, const std::string& name, Transform& parent, Vec2 anchor, Vec2 offset,
               Vec2 size, const TextDef& def);
// A pill-shaped button with a label; `onClick` runs on every click.
Button& MakeButton(Engine& e, const std::string& name, Transform& parent, Vec2 offset, Vec2 size,
                   const std::string& label, Color fill, std::function<void()> onClick);
// A centred card with a shadow, an opaque face and a title; returns the card (the panel root).
GameObject& MakeCard(Engine& e, const std::string& name, Transform& parent, Vec2 size,
                     const std::string& title);
// Makes `o` fill its parent's rectangle exactly.
UIRect& AddFill(GameObject& o);
// A full-screen dimming backdrop that catches every pointer.
GameObject& MakeBackdrop(Engine& e, const std::string& name, Transform& parent);

// Splits `text` into lines no wider than `width` at `size` (words kept whole; a word wider
// than the line stands on a line of its own). "\n" starts a new line; an empty paragraph is
// an empty line.
std::vector<std::string> WrapText(const std::string& text, float size, bool bold, float width);

// A card built from the top down: a title, wrapped paragraphs, room kept for others, buttons.
// Its height follows from what it holds; Build places everything and returns the card.
class CardLayout {
 public:
  explicit CardLayout(float width);
  CardLayout& Title(std::string text);
  // Wrapped lines of text, dimmed unless a colour is given.
  CardLayout& Paragraph(std::string text, float size = 40, Color color = {});
  CardLayout& Gap(float height);
  // An empty rectangle of the card's inner width, named, for content added later.
  CardLayout& Room(std::string name, float height);
  // A button of the card's button width; `submit`: Enter and Space press it, `cancel`: Escape.
  CardLayout& AddButton(std::string name, std::string label, Color fill,
                        std::function<void()> onClick, bool submit = false, bool cancel = false);
  // Several blocks of lines sharing one place (only one is shown at a time): each gets its own
  // object, named, and the place is as tall as the tallest.
  CardLayout& Alternatives(std::vector<std::pair<std::string, std::vector<std::string>>> blocks,
                           float size = 40);
  float height() const;
  GameObject& Build(Engine& e, const std::string& name, Transform& parent) const;

 private:
  struct Item {
    enum class Kind { Title, Line, Gap, Room, Button, Alternatives } kind;
    std::string name, text;
    float size = 0, height = 0;
    Color color{};
    std::function<void()> onClick;
    bool submit = false, cancel = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
  };
  float GapAfter(size_t index) const;  // the space between item `index` and the next
  float width_;
  std::vector<Item> items_;
};

}  // namespace cw::ui
