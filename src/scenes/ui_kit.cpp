/*
 * Creates the game's UI objects and works out how a card is laid out. The builder calls of
 * CardLayout only collect items; Measure turns them into two sets of sizes and centres, and Build
 * creates the objects in the tall shape and records both sets in a CardShape. From then on the
 * canvas's CardShapes compares the cards with the screen every frame and has CardShape::Apply move
 * the same objects between the shapes. Text is the exception: it has separate lines for each
 * shape, and the wide ones are made on first use.
 */
#include "scenes/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <memory>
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
// A card of a title and more buttons than this takes its wide shape as two columns of buttons
// under its title: in one column beside the title they would stand taller than a phone held
// sideways (the settings).
constexpr size_t kMostButtonsInOneWideColumn = 5;

// Rounded to whole canvas units: size 40 gives 56.8, so 57. Measuring and placing both call this,
// so a text takes just the height reserved for it.
float LineHeight(float size) {
  return std::round(size * kLineSpacing);
}

}  // namespace

GameObject& MakeCanvas(Engine& e, const std::string& name, int order) {
  GameObject& o = e.Create(name);
  auto& c = o.AddComponent<Canvas>();
  c.sortingOrder = order;
  c.minUnitPoints = theme::kMinUnitPoints;
  // Chooses the shape of the cards under this canvas. It gathers them once, in Start, so a card
  // has to be in place by then.
  o.AddComponent<CardShapes>();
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
    // On a stretched rectangle the size is added to the parent's, so this takes 0.3 of the height
    // off each end: 51 units a side on a button 170 high.
    r.size = {-size.y * 0.6f, 0};
    auto& t = l.AddComponent<Text>();
    t.text = label;
    t.fontSize = theme::kTextButton;
    t.bold = true;
    t.shrinkToFit = true;
    // Dark words on light buttons, light words on dark ones.
    float light = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
    // The weighted sum is the fill's brightness, and alpha scales it so that a faint fill counts
    // as dark: white at alpha 0.3 gives 0.3, under the limit, and gets kText.
    t.color = light * fill.a > 0.35f ? theme::kBackgroundBottom : theme::kText;
  }
  return b;
}

// The card object itself draws nothing; shadow, face and title are its children, so moving or
// hiding the card takes them along. The names ending in "Shadow" and "Face" matter, because
// CardLayout::Build finds the two by them.
GameObject& MakeCard(Engine& e, const std::string& name, Transform& parent, Vec2 size,
                     const std::string& title) {
  GameObject& card = MakeRect(e, name, parent, {0.5f, 0.5f}, {0, 0}, size);
  GameObject& shadow = MakeRect(e, name + "Shadow", card.transform(), {0.5f, 0.5f}, {0, -18},
                                {size.x + 90, size.y + 90});
  auto& si = shadow.AddComponent<Image>();
  si.sprite = Sprite::Shadow;
  si.cornerRadius = 90;
  si.color = Color{0, 0, 0, 0.9f};
  // The shadow reaches beyond the card's edges and must not catch the pointer there.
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

// Fills each line greedily, word by word. Reading with >> folds runs of spaces into one, and a
// final "\n" adds no line: "a\n" gives one line, "a\n\nb" three. Empty text still gives one empty
// line, so it takes a line's height.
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
      // The first word of a line is taken without measuring; otherwise a word wider than the line
      // would push an empty line ahead of itself.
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
  items_.push_back(
      Item{.kind = Item::Kind::Title, .text = std::move(text), .height = kTitleHeight});
  return *this;
}

// The height stays 0 here, since it depends on the wrapping width; ItemHeight finds it for each
// shape.
CardLayout& CardLayout::Paragraph(std::string text, float size, Color color) {
  items_.push_back(Item{.kind = Item::Kind::Text,
                        .text = std::move(text),
                        .size = size,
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

// The height equals the minimum MakeButton enforces, so the button comes out as tall as Measure
// counted.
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

CardLayout& CardLayout::Alternatives(std::vector<std::pair<std::string, std::string>> texts,
                                     float size) {
  items_.push_back(Item{.kind = Item::Kind::Alternatives,
                        .size = size,
                        .color = theme::kTextDim,
                        .texts = std::move(texts)});
  return *this;
}

float CardLayout::TextWidth(bool wide) const {
  return wide ? kWideText : width_ - 2 * theme::kCardMargin;
}

// Texts are wrapped for the asked width, with bold off as in Build's addLines; the two must agree
// or the lines would not match their place. A text of size 40 that wraps to three lines takes 3 *
// 57 = 171.
float CardLayout::ItemHeight(const Item& it, bool wide) const {
  auto lines = [&](const std::string& text) {
    return LineHeight(it.size) *
           static_cast<float>(WrapText(text, it.size, false, TextWidth(wide)).size());
  };
  switch (it.kind) {
    case Item::Kind::Text:
      return lines(it.text);
    case Item::Kind::Alternatives: {
      float most = 0;
      for (const auto& [name, text] : it.texts) most = std::max(most, lines(text));
      return most;
    }
    default:
      return it.height;
  }
}

// Looks for the next item that shares a column. For a title, a paragraph and two buttons, the
// paragraph is followed by a button in the tall shape and gets 36; in the wide shape the search
// runs past both buttons and gives 0, so no gap is left at the column's foot.
float CardLayout::GapAfter(size_t i, bool wide) const {
  // In the wide shape the buttons stand in a column of their own.
  const Item& it = items_[i];
  bool button = it.kind == Item::Kind::Button;
  size_t next = i + 1;
  while (wide && next < items_.size() && (items_[next].kind == Item::Kind::Button) != button)
    ++next;
  if (next >= items_.size()) return 0;
  if (it.kind == Item::Kind::Title || button) return kItemGap;
  auto isText = [](const Item& x) {
    return x.kind == Item::Kind::Text || x.kind == Item::Kind::Alternatives;
  };
  return isText(it) && !isText(items_[next]) ? kTextGap : 0;
}

CardLayout::Shapes CardLayout::Measure() const {
  // Tall: everything in one column from the top. Wide: the title and the text in a column on
  // the left, the buttons in one on the right, side by side.
  Shapes s;
  // Running offsets from the card's top; each item's centre is noted before the offset moves on.
  // With a title and one 57-unit line, the centres are 56 + 50 = 106 and 180 + 28.5 = 208.5, and
  // the card is 237 + 56 = 293 high. The right column starts at 0 because its padding is added
  // when the wide height is taken.
  float tall = kPadding, left = kPadding, right = 0;
  std::vector<float> tallY(items_.size()), wideY(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    float th = ItemHeight(it, false), wh = ItemHeight(it, true);
    tallY[i] = tall + th / 2;
    tall += th + GapAfter(i, false);
    float& column = it.kind == Item::Kind::Button ? right : left;
    wideY[i] = column + wh / 2;
    column += wh + GapAfter(i, true);
  }
  tall += kPadding;
  left += kPadding;
  float buttons = std::min(kButtonWidth, width_ - 2 * theme::kCardMargin);
  float leftWidth = kWideText + 2 * theme::kCardMargin;
  s.tall = {width_, tall};
  // leftWidth already holds a margin on both sides of the text, so just the one right of the
  // buttons is added. The taller column sets the height.
  s.wide = {leftWidth + buttons + theme::kCardMargin, std::max(left, right + 2 * kPadding)};
  float leftX = -s.wide.x / 2 + leftWidth / 2;
  float rightX = s.wide.x / 2 - theme::kCardMargin - buttons / 2;
  float rightTop = (s.wide.y - right) / 2;  // the buttons stand in the middle of their column
  for (size_t i = 0; i < items_.size(); ++i) {
    bool button = items_[i].kind == Item::Kind::Button;
    // Offsets run down from the top while positions run up from the centre, hence the subtraction:
    // in a card 293 high, an offset of 106 becomes 146.5 - 106 = 40.5.
    s.tallAt.push_back({0, s.tall.y / 2 - tallY[i]});
    s.wideAt.push_back(button ? Vec2{rightX, s.wide.y / 2 - rightTop - wideY[i]}
                              : Vec2{leftX, s.wide.y / 2 - wideY[i]});
  }
  // Only a title and buttons, and many of them: the title on top, the buttons under it in two
  // columns, each read from the top down (the first column first), as the tall shape reads.
  size_t buttonCount = 0;
  bool titleAndButtons = true;
  for (const Item& it : items_) {
    buttonCount += it.kind == Item::Kind::Button;
    titleAndButtons =
        titleAndButtons && (it.kind == Item::Kind::Title || it.kind == Item::Kind::Button ||
                            it.kind == Item::Kind::Gap);
  }
  if (titleAndButtons && buttonCount > kMostButtonsInOneWideColumn) {
    // Rounded up, so the first column takes the odd button: seven buttons stand as 4 and 3.
    const size_t rows = (buttonCount + 1) / 2;
    const float rowsHeight =
        static_cast<float>(rows) * theme::kTarget + static_cast<float>(rows - 1) * kItemGap;
    // Replaces the side-by-side size worked out before. The three margins are the two outer ones
    // and the one between the columns; Gap items add no height here.
    s.wide = {2 * buttons + 3 * theme::kCardMargin,
              2 * kPadding + kTitleHeight + kItemGap + rowsHeight};
    const float top = s.wide.y / 2 - kPadding;
    const float columnX = buttons / 2 + theme::kCardMargin / 2;
    size_t b = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].kind != Item::Kind::Button) {
        s.wideAt[i] = {0, top - kTitleHeight / 2};  // the title (a gap shows nothing)
        continue;
      }
      // Counts down the first column, then the second: with 4 rows, button 5 (from 0) lands in
      // column 1, row 1.
      const size_t column = b / rows, row = b % rows;
      ++b;
      s.wideAt[i] = {column == 0 ? -columnX : columnX,
                     top - kTitleHeight - kItemGap -
                         static_cast<float>(row) * (theme::kTarget + kItemGap) -
                         theme::kTarget / 2};
    }
  }
  return s;
}

float CardLayout::height() const {
  return Measure().tall.y;
}

GameObject& CardLayout::Build(Engine& e, const std::string& name, Transform& parent) const {
  Shapes shapes = Measure();
  GameObject& card = MakeCard(e, name, parent, shapes.tall, "");
  auto& shape = card.AddComponent<CardShape>();
  shape.tallSize = shapes.tall;
  shape.wideSize = shapes.wide;
  // MakeCard returns just the root, so its parts are found by name. This runs before the items are
  // added, when the card has no other children that could share a name.
  for (Transform* c : card.transform().Children()) {
    if (c->gameObject().name() == name + "Face")
      shape.face = c->gameObject().GetComponent<UIRect>();
    if (c->gameObject().name() == name + "Shadow")
      shape.shadow = c->gameObject().GetComponent<UIRect>();
  }
  Transform& ct = card.transform();
  auto place = [&](GameObject& o, size_t i) {
    shape.places.push_back({&o.transform(), shapes.tallAt[i], shapes.wideAt[i]});
  };
  // The lines of a text, wrapped for a shape, under an object of their own. The wide shape's
  // are made only when a screen first asks for it.
  struct Wrap {
    Ref<Transform> holder;
    std::string text;
    float size;
    Color color;
  };
  // Shared, since buildWide keeps using the list after this function has returned. For the same
  // reason addLines copies the name and each holder is kept as a Ref, while the engine it refers
  // to must still exist.
  auto wraps = std::make_shared<std::vector<Wrap>>();
  auto addLines = [&e, name](Transform& holder, const Wrap& w, float width, bool wide,
                             CardShape& into) {
    std::vector<std::string> lines = WrapText(w.text, w.size, false, width);
    float lh = LineHeight(w.size), h = lh * static_cast<float>(lines.size());
    GameObject& group = MakeRect(e, name + (wide ? "WideText" : "TallText"), holder, {0.5f, 0.5f},
                                 {0, 0}, {width, h});
    (wide ? into.wideOnly : into.tallOnly).push_back(&group);
    // Centre of the first line, counted from the block's middle: three lines of 57 stand at 57, 0
    // and -57. An empty line makes no object but still moves y down.
    float y = h / 2 - lh / 2;
    for (const std::string& line : lines) {
      if (!line.empty())
        MakeText(e, name + "Line", group.transform(), {0.5f, 0.5f}, {0, y}, {width, lh},
                 TextDef{.text = line, .size = w.size, .color = w.color});
      y -= lh;
    }
  };
  auto addText = [&](Transform& holder, const Item& it, const std::string& text) {
    Wrap w{&holder, text, it.size, it.color};
    addLines(holder, w, TextWidth(false), false, shape);
    wraps->push_back(std::move(w));
  };
  Ref<CardShape> self = &shape;
  float wideWidth = TextWidth(true);
  shape.buildWide = [self, wraps, addLines, wideWidth] {
    CardShape* s = self.Get();
    if (!s) return;
    for (const Wrap& w : *wraps)
      if (Transform* holder = w.holder.Get()) addLines(*holder, w, wideWidth, true, *s);
  };
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    Vec2 at = shapes.tallAt[i];
    float inner = TextWidth(false);
    switch (it.kind) {
      case Item::Kind::Title:
        place(
            MakeText(
                e, name + "Title", ct, {0.5f, 0.5f}, at, {inner, kTitleHeight},
                TextDef{
                    .text = it.text, .size = theme::kTextTitle, .bold = true, .shrinkToFit = true})
                .gameObject(),
            i);
        break;
      case Item::Kind::Text: {
        // Its height of 1 is nominal: the line blocks are centred on it and have their own height,
        // so moving the holder moves both versions.
        GameObject& holder = MakeRect(e, name + "Text", ct, {0.5f, 0.5f}, at, {inner, 1});
        place(holder, i);
        addText(holder.transform(), it, it.text);
        break;
      }
      case Item::Kind::Gap:
        break;
      case Item::Kind::Room:
        place(MakeRect(e, it.name, ct, {0.5f, 0.5f}, at, {inner, it.height}), i);
        break;
      case Item::Kind::Button: {
        Button& b = MakeButton(e, it.name, ct, at, {std::min(kButtonWidth, inner), it.height},
                               it.text, it.color, it.onClick);
        b.submit = it.submit;
        b.cancel = it.cancel;
        place(b.gameObject(), i);
        break;
      }
      case Item::Kind::Alternatives:
        for (const auto& [blockName, text] : it.texts) {
          // The blocks share index i and so one centre; a text shorter than the tallest stands in
          // the middle of the room kept for it.
          GameObject& block = MakeRect(e, blockName, ct, {0.5f, 0.5f}, at, {inner, 1});
          place(block, i);
          addText(block.transform(), it, text);
        }
        break;
    }
  }
  return card;
}

// ---- Card shapes ---------------------------------------------------------------------------

void CardShape::Apply(bool wide) {
  // Cleared before the call, so the wide text is made once and its captured list is freed
  // afterwards. It must come before the loops below, which switch the new groups on.
  if (wide && buildWide) {
    auto build = std::move(buildWide);
    buildWide = nullptr;
    build();
  }
  wide_ = wide;
  applied_ = true;
  Vec2 size = wide ? wideSize : tallSize;
  if (auto* r = gameObject().GetComponent<UIRect>()) r->size = size;
  if (UIRect* f = face.Get()) f->size = size;
  // The same 90 units as in MakeCard; the two must change together.
  if (UIRect* s = shadow.Get()) s->size = size + Vec2{90, 90};
  for (const Place& p : places)
    if (Transform* t = p.item.Get()) {
      Vec2 at = wide ? p.wide : p.tall;
      t->localPosition = {at.x, at.y, 0};
    }
  for (const Ref<GameObject>& o : tallOnly)
    if (GameObject* g = o.Get()) g->SetActive(!wide);
  for (const Ref<GameObject>& o : wideOnly)
    if (GameObject* g = o.Get()) g->SetActive(wide);
}

// Tall is kept when it fits the height, or when the wide shape is too broad anyway. A card 900
// high needs an area of 948.
bool CardShape::FitsTall(Vec2 area) const {
  return tallSize.y + 2 * kScreenMargin <= area.y || wideSize.x + 2 * kScreenMargin > area.x;
}

// Walks the tree with a stack of its own and keeps Refs, so cards destroyed later are skipped. The
// closing LateTick sets the shapes at once.
void CardShapes::Start() {
  // Every card on this canvas, shown or not.
  std::vector<Transform*> stack{&transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    if (auto* shape = t->gameObject().GetComponent<CardShape>()) cards_.push_back(shape);
    for (Transform* c : t->Children()) stack.push_back(c);
  }
  LateTick();
}

void CardShapes::LateTick() {
  const InputFrame& in = engine().input().frame();
  const auto* canvas = gameObject().GetComponent<Canvas>();
  float scale =
      canvas ? canvas->ScaleFactor(in.screenWidth, in.screenHeight, in.pixelsPerPoint) : 1.0f;
  // The safe area in canvas units: 2000 pixels with insets of 100 on both sides at scale 2 leave
  // 900.
  Vec2 area{(static_cast<float>(in.screenWidth) - in.safeArea.left - in.safeArea.right) / scale,
            (static_cast<float>(in.screenHeight) - in.safeArea.top - in.safeArea.bottom) / scale};
  for (const Ref<CardShape>& c : cards_)
    if (CardShape* shape = c.Get(); shape && !shape->held) {
      bool wide = !shape->FitsTall(area);
      // wide() starts out false, so without applied() a card that begins tall would never get its
      // first Apply.
      if (wide != shape->wide() || !shape->applied()) shape->Apply(wide);
    }
}

}  // namespace cw::ui
