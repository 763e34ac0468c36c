#include "app/web_access.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {
namespace {

EM_JS(int, PageReducedMotion, (), {
  var a = Module['crosswellAccess'];
  return a && a.reducedMotion() ? 1 : 0;
});

// The names of the buttons pressed on the hidden list since the last call, as a JSON array
// written into `out` (`size` bytes); its length, 0 when nothing was pressed.
EM_JS(int, PagePressed, (char* out, int size), {
  var a = Module['crosswellAccess'];
  var names = a ? a.takePressed() : [];
  if (!names.length) return 0;
  return stringToUTF8(JSON.stringify(names), out, size);
});

EM_JS(void, PageSay, (const char* text), {
  var a = Module['crosswellAccess'];
  if (a) a.say(UTF8ToString(text));
});

EM_JS(void, PageButtons, (const char* list), {
  var a = Module['crosswellAccess'];
  if (a) a.buttons(JSON.parse(UTF8ToString(list)));
});

// What a screen reader calls a button: its own name for it with the texts on it in place of
// "{}" (or after it), else the texts on it.
std::string SpokenName(const Button& button) {
  std::string texts;
  std::vector<const Transform*> todo{&button.transform()};
  while (!todo.empty()) {
    const Transform* t = todo.back();
    todo.pop_back();
    if (const auto* text = t->gameObject().GetComponent<Text>(); text && !text->text.empty())
      texts += (texts.empty() ? "" : " ") + text->text;
    const auto& children = t->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
  }
  const std::string& name = button.spokenName;
  if (name.empty()) return texts;
  if (size_t at = name.find("{}"); at != std::string::npos)
    return name.substr(0, at) + texts + name.substr(at + 2);
  return texts.empty() ? name : name + " " + texts;
}

// The buttons a player can press now, in the order they are drawn (a panel's from its top
// down): those that a touch at their centre reaches (a panel over the game hides what lies
// beneath it).
nlohmann::json ShownButtons(Engine& engine) {
  const InputFrame& in = engine.input().frame();
  std::vector<UIElement> layout = LayoutUI(engine, in.screenWidth, in.screenHeight);
  nlohmann::json out = nlohmann::json::array();
  for (const UIElement& el : layout) {
    Button* b = el.object->GetComponent<Button>();
    if (!b || !b->enabled || !b->interactable) continue;
    Vec2 centre = el.toScreen.Apply({0, 0});
    Vec2 up{centre.x, static_cast<float>(in.screenHeight) - centre.y};  // hit tests go y up
    if (ButtonOf(HitTestUI(layout, up, in.screenHeight)) != b) continue;
    out.push_back({{"name", b->gameObject().name()}, {"label", SpokenName(*b)}});
  }
  return out;
}

}  // namespace

void PageAccess::BeforeFrame(Engine& engine, double&, InputFrame& input) {
  engine.access().systemReducedMotion = PageReducedMotion() != 0;
  char pressed[2048];
  if (int n = PagePressed(pressed, sizeof pressed); n > 0) {
    nlohmann::json names = nlohmann::json::parse(pressed, pressed + n, nullptr, false);
    if (names.is_array())
      for (const auto& name : names)
        if (name.is_string()) input.clicks.push_back(name.get<std::string>());
    sinceButtons_ = 1 << 20;  // the press may open a panel: look again soon
  }
}

void PageAccess::AfterFrame(Engine& engine) {
  for (const Access::Said& s : engine.access().SaidSince(said_)) {
    PageSay(s.text.c_str());
    said_ = s.serial;
  }
  // A few times a second is often enough for a list that a player moves through by hand.
  if (++sinceButtons_ < 10) return;
  sinceButtons_ = 0;
  std::string list = ShownButtons(engine).dump();
  if (list == buttons_) return;
  buttons_ = list;
  PageButtons(list.c_str());
}

}  // namespace cw
