#include "scenes/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/text_metrics.h"
#include "scenes/theme.h"

namespace cw::ui {

namespace {

constexpr float kPadding = 56;       // above the title and below the last item
constexpr float kTitleHeight = 100;  // the title's line
constexpr float kItemGap = 24;       // between buttons, and after the title
constexpr float kLineSpacing = 1.42f;
constexpr float kButtonWidth = 600;
constexpr float kTextGap = 36;  // between text and what follows it

float LineHeight(float size) {
  return std::round(size * kLineSpacing);
}

}  // namespace

GameObject& MakeCanvas(Engine& e, const std::string& name, int order) {
  GameObject& o = e.Create(name);
  auto& c = o.AddComponent<Canvas>();
  c.sortingOrder = order;
  c.minUnitPoints = theme::kMinUnitPoints;
  return o;
}

GameObject& MakeRect(Engine& e, const std::string& name, Transform& parent, Vec2 anchor,
                     Vec2 offset, Vec2 size) {
  GameObject& o = e.Create(name, &parent);
  auto& r = o.AddComponent<UIRect>();
  r.anchor = anchor;
  r.size = size;
  o.transform().localPosition = {offset.x, offset.y, 0};
  return o;
}

GameObject& MakeFill(Engine& e, const std::string& name, Transform& parent, bool safeArea) {
  GameObject& o = e.Create(name, &parent);
  AddFill(o).safeArea = safeArea;
  return o;
}

Text& MakeText(Engine& e, const std::string& name, Transform& parent, Vec2 anchor, Vec2 offset,
               Vec2 size, const TextDef& def) {
  GameObject& o = MakeRect(e, name, parent, anchor, offset, size);
  auto& t = o.AddComponent<Text>();
  t.text = def.text;
  t.fontSize = def.size;
  t.bold = def.bold;
  t.color = def.color == Color{} ? theme::kText : def.color;
  t.align = def.align;
  t.shrinkToFit = def.shrinkToFit;
  if (def.outline > 0) {
    t.outline = theme::kOutline;
    t.outlineWidth = def.outline;
  }
  return t;
}

Button& MakeButton(Engine& e, const std::string& name, Transform& parent, Vec2 offset, Vec2 size,
                   const std::string& label, Color fill, std::function<void()> onClick) {
  size = {std::max(size.x, theme::kTarget), std::max(size.y, theme::kTarget)};
  GameObject& o = MakeRect(e, name, parent, {0.5f, 0.5f}, offset, size);
  auto& img = o.AddComponent<Image>();
  img.sprite = Sprite::RoundRect;
  img.cornerRadius = size.y / 2;
  img.color = fill;
  auto& b = o.AddComponent<Button>();
  b.AddListener(std::move(onClick));
  if (!label.empty()) {
    GameObject& l = e.Create(name + "Label", &o.transform());
    // The label keeps clear of the rounded ends.
    auto& r = AddFill(l);
    r.size = {-size.y * 0.6f, 0};
    auto& t = l.AddComponent<Text>();
    t.text = label;
    t.fontSize = theme::kTextButton;
    t.bold = true;
    t.shrinkToFit = true;
    // Dark words on light buttons, light words on dark ones.
    float light = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
    t.color = light * fill.a > 0.35f ? theme::kBackgroundBottom : theme::kText;
  }
  return b;
}

GameObject& MakeCard(Engine& e, const std::string& name, Transform& parent, Vec2 size,
                     const std::string& title) {
  GameObject& card = MakeRect(e, name, parent, {0.5f, 0.5f}, {0, 0}, size);
  GameObject& shadow = MakeRect(e, name + "Shadow", card.transform(), {0.5f, 0.5f}, {0, -18},
                                {size.x + 90, size.y + 90});
  auto& si = shadow.AddComponent<Image>();
  si.sprite = Sprite::Shadow;
  si.cornerRadius = 90;
  si.color = Color{0, 0, 0, 0.9f};
  si.raycastTarget = false;
  GameObject& face = MakeRect(e, name + "Face", card.transform(), {0.5f, 0.5f}, {0, 0}, size);
  auto& fi = face.AddComponent<Image>();
  fi.sprite = Sprite::RoundRect;
  fi.cornerRadius = 48;
  fi.color = theme::kCard;
  if (!title.empty())
    MakeText(e, name + "Title", card.transform(), {0.5f, 1}, {0, -kPadding - kTitleHeight / 2},
             {size.x - 2 * theme::kCardMargin, kTitleHeight},
             TextDef{.text = title, .size = theme::kTextTitle, .bold = true, .shrinkToFit = true});
  return card;
}

UIRect& AddFill(GameObject& o) {
  auto& r = o.AddComponent<UIRect>();
  r.stretch = true;
  r.size = {0, 0};
  return r;
}

GameObject& MakeBackdrop(Engine& e, const std::string& name, Transform& parent) {
  GameObject& o = e.Create(name, &parent);
  auto& r = o.AddComponent<UIRect>();
  r.stretch = true;
  r.size = {0, 0};
  auto& img = o.AddComponent<Image>();
  img.color = Color{0.02f, 0.03f, 0.07f, 0.72f};
  return o;
}

std::vector<std::string> WrapText(const std::string& text, float size, bool bold, float width) {
  std::vector<std::string> lines;
  if (text.empty()) return {std::string()};
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    std::istringstream words(paragraph);
    std::string word, line;
    bool any = false;
    while (words >> word) {
      any = true;
      std::string candidate = line.empty() ? word : line + " " + word;
      if (line.empty() || MeasureText(candidate, size, bold) <= width) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(any ? line : std::string());
  }
  return lines;
}

// ---- CardLayout ----------------------------------------------------------------------------

CardLayout::CardLayout(float width) : width_(width) {}

CardLayout& CardLayout::Title(std::string text) {
  items_.push_back(Item{.kind = Item::Kind::Title, .text = std::move(text)});
  return *this;
}

CardLayout& CardLayout::Paragraph(std::string text, float size, Color color) {
  for (std::string& line : WrapText(text, size, false, width_ - 2 * theme::kCardMargin))
    items_.push_back(Item{.kind = Item::Kind::Line,
                          .text = std::move(line),
                          .size = size,
                          .height = LineHeight(size),
                          .color = color == Color{} ? theme::kTextDim : color});
  return *this;
}

CardLayout& CardLayout::Gap(float height) {
  items_.push_back(Item{.kind = Item::Kind::Gap, .height = height});
  return *this;
}

CardLayout& CardLayout::Room(std::string name, float height) {
  items_.push_back(Item{.kind = Item::Kind::Room, .name = std::move(name), .height = height});
  return *this;
}

CardLayout& CardLayout::AddButton(std::string name, std::string label, Color fill,
                                  std::function<void()> onClick, bool submit, bool cancel) {
  items_.push_back(Item{.kind = Item::Kind::Button,
                        .name = std::move(name),
                        .text = std::move(label),
                        .height = theme::kTarget,
                        .color = fill,
                        .onClick = std::move(onClick),
                        .submit = submit,
                        .cancel = cancel});
  return *this;
}

CardLayout& CardLayout::Alternatives(
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks, float size) {
  Item item{.kind = Item::Kind::Alternatives, .size = size};
  size_t most = 0;
  for (auto& [name, paragraphs] : blocks) {
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs)
      for (std::string& l : WrapText(p, size, false, width_ - 2 * theme::kCardMargin))
        lines.push_back(std::move(l));
    most = std::max(most, lines.size());
    item.blocks.emplace_back(name, std::move(lines));
  }
  item.height = LineHeight(size) * static_cast<float>(most);
  items_.push_back(std::move(item));
  return *this;
}

float CardLayout::GapAfter(size_t i) const {
  const Item& it = items_[i];
  const Item& next = items_[i + 1];
  if (it.kind == Item::Kind::Button) return kItemGap;
  bool text = it.kind == Item::Kind::Line || it.kind == Item::Kind::Alternatives;
  bool nextText = next.kind == Item::Kind::Line || next.kind == Item::Kind::Alternatives;
  return text && !nextText ? kTextGap : 0;
}

float CardLayout::height() const {
  float h = 2 * kPadding;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    h += it.kind == Item::Kind::Title ? kTitleHeight + kItemGap : it.height;
    if (i + 1 < items_.size()) h += GapAfter(i);
  }
  return h;
}

GameObject& CardLayout::Build(Engine& e, const std::string& name, Transform& parent) const {
  std::string title;
  for (const Item& it : items_)
    if (it.kind == Item::Kind::Title) title = it.text;
  float h = height();
  GameObject& card = MakeCard(e, name, parent, {width_, h}, title);
  Transform& ct = card.transform();
  float inner = width_ - 2 * theme::kCardMargin;
  float y = kPadding;  // below the card's top edge
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    switch (it.kind) {
      case Item::Kind::Title:
        y += kTitleHeight + kItemGap;
        continue;
      case Item::Kind::Line:
        if (!it.text.empty())
          MakeText(e, name + "Line", ct, {0.5f, 1}, {0, -y - it.height / 2}, {inner, it.height},
                   TextDef{.text = it.text, .size = it.size, .color = it.color});
        break;
      case Item::Kind::Gap:
        break;
      case Item::Kind::Room:
        MakeRect(e, it.name, ct, {0.5f, 1}, {0, -y - it.height / 2}, {inner, it.height});
        break;
      case Item::Kind::Button: {
        Button& b =
            MakeButton(e, it.name, ct, {0, h / 2 - y - it.height / 2},
                       {std::min(kButtonWidth, inner), it.height}, it.text, it.color, it.onClick);
        b.submit = it.submit;
        b.cancel = it.cancel;
        break;
      }
      case Item::Kind::Alternatives:
        for (const auto& [blockName, lines] : it.blocks) {
          GameObject& block =
              MakeRect(e, blockName, ct, {0.5f, 1}, {0, -y - it.height / 2}, {inner, it.height});
          float ly = 0;
          float lh = LineHeight(it.size);
          for (const std::string& line : lines) {
            if (!line.empty())
              MakeText(e, name + "Line", block.transform(), {0.5f, 1}, {0, -ly - lh / 2},
                       {inner, lh},
                       TextDef{.text = line, .size = it.size, .color = theme::kTextDim});
            ly += lh;
          }
        }
        break;
    }
    y += it.height;
    if (i + 1 < items_.size()) y += GapAfter(i);
  }
  return card;
}

}  // namespace cw::ui
