#include "scenes/ui_kit.h"

#include "scenes/theme.h"

namespace cw::ui {

GameObject& MakeCanvas(Engine& e, const std::string& name, int order) {
  GameObject& o = e.Create(name);
  o.AddComponent<Canvas>().sortingOrder = order;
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

Text& MakeText(Engine& e, const std::string& name, Transform& parent, Vec2 anchor, Vec2 offset,
               Vec2 size, const TextDef& def) {
  GameObject& o = MakeRect(e, name, parent, anchor, offset, size);
  auto& t = o.AddComponent<Text>();
  t.text = def.text;
  t.fontSize = def.size;
  t.bold = def.bold;
  t.color = def.color == Color{} ? theme::kText : def.color;
  t.align = def.align;
  if (def.outline > 0) {
    t.outline = theme::kOutline;
    t.outlineWidth = def.outline;
  }
  return t;
}

Button& MakeButton(Engine& e, const std::string& name, Transform& parent, Vec2 offset, Vec2 size,
                   const std::string& label, Color fill, std::function<void()> onClick) {
  GameObject& o = MakeRect(e, name, parent, {0.5f, 0.5f}, offset, size);
  auto& img = o.AddComponent<Image>();
  img.sprite = Sprite::RoundRect;
  img.cornerRadius = size.y / 2;
  img.color = fill;
  auto& b = o.AddComponent<Button>();
  b.AddListener(std::move(onClick));
  if (!label.empty()) {
    GameObject& l = e.Create(name + "Label", &o.transform());
    AddFill(l);
    auto& t = l.AddComponent<Text>();
    t.text = label;
    t.fontSize = 44;
    t.bold = true;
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
    MakeText(e, name + "Title", card.transform(), {0.5f, 1}, {0, -100}, {size.x - 80, 100},
             TextDef{.text = title, .size = 72, .bold = true});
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
  img.color = Color{0.02f, 0.03f, 0.07f, 0.62f};
  return o;
}

}  // namespace cw::ui
