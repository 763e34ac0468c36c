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
// Its height follows from what it holds; Build places everything and returns the card. Where
// a screen is too short for it (a phone held sideways), the card takes a second, wide shape:
// the title and the text, wrapped wider, on the left, the buttons on the right (CardShape).
class CardLayout {
 public:
  static constexpr float kWideText = 960;  // canvas units of a line in the wide shape

  explicit CardLayout(float width);
  CardLayout& Title(std::string text);
  // Wrapped text, dimmed unless a colour is given; "\n" breaks a line, "" is an empty line.
  CardLayout& Paragraph(std::string text, float size = 40, Color color = {});
  CardLayout& Gap(float height);
  // An empty rectangle as wide as the text, named, for content added later.
  CardLayout& Room(std::string name, float height);
  // A button of the card's button width; `submit`: Enter presses it, `cancel`: Escape.
  CardLayout& AddButton(std::string name, std::string label, Color fill,
                        std::function<void()> onClick, bool submit = false, bool cancel = false);
  // Several texts sharing one place (only one is shown at a time): each gets its own object,
  // named, and the place is as tall as the tallest.
  CardLayout& Alternatives(std::vector<std::pair<std::string, std::string>> texts, float size = 40);
  float height() const;
  GameObject& Build(Engine& e, const std::string& name, Transform& parent) const;

 private:
  struct Item {
    enum class Kind { Title, Text, Gap, Room, Button, Alternatives } kind;
    std::string name, text;
    float size = 0, height = 0;
    Color color{};
    std::function<void()> onClick;
    bool submit = false, cancel = false;
    std::vector<std::pair<std::string, std::string>> texts;  // Alternatives
  };
  struct Shapes {
    Vec2 tall, wide;                   // the card's size in each shape
    std::vector<Vec2> tallAt, wideAt;  // each item's centre, from the card's centre
  };
  float TextWidth(bool wide) const;
  float ItemHeight(const Item& item, bool wide) const;
  float GapAfter(size_t index, bool wide) const;  // to the next item of the same column
  Shapes Measure() const;
  float width_;
  std::vector<Item> items_;
};

// The two shapes of a card (CardLayout) and where each of its items stands in them.
class CardShape : public Component {
 public:
  static constexpr float kScreenMargin = 24;  // canvas units a card keeps from the safe edges
  struct Place {
    Ref<Transform> item;
    Vec2 tall, wide;  // centres, from the card's centre
  };
  Vec2 tallSize, wideSize;
  Ref<UIRect> face, shadow;
  std::vector<Place> places;
  std::vector<Ref<GameObject>> tallOnly, wideOnly;  // text wrapped for one shape
  std::function<void()> buildWide;  // makes the wide shape's text the first time it is needed
  bool held = false;  // another component chooses the shape (two cards shown together)

  // Whether the tall shape fits an area (canvas units), or the wide one would not fit either.
  bool FitsTall(Vec2 area) const;
  void Apply(bool wide);
  bool wide() const { return wide_; }
  bool applied() const { return applied_; }

 private:
  bool wide_ = false;
  bool applied_ = false;
};

// On every canvas: gives each card on it the shape that fits the screen's safe area.
class CardShapes : public Component {
 public:
  void Start() override;
  void LateTick() override;

 private:
  std::vector<Ref<CardShape>> cards_;
};

}  // namespace cw::ui
