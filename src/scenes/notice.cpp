/*
 * Turns the first failed write reported by storage into a card that fades in, stays a while and
 * fades out. The installer builds the card hidden and hooks a handler into storage; that handler
 * passes the message to Tell, which shortens it, shows the card and notes the real time. From then
 * on Tick derives position and transparency from the time elapsed, until it hides the card. The
 * component sits on the canvas and not on the card, so hiding the card leaves the component's own
 * object active.
 */
#include "scenes/notice.h"

#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

namespace {

constexpr int kNoticeOrder = 200;       // over every panel and sheet
constexpr size_t kReasonChars = 44;     // one line of the card at its type size
const Color kWarning = theme::kPieceL;  // the orange of the L piece

// Keeps each image's and label's own colour, so that a fade can scale its alpha.
class NoticeFade : public Component {
 public:
  // Either the image or the text is set, and the other stays null; an object with both components
  // gets two entries.
  struct Part {
    Ref<Image> image;
    Ref<Text> text;
    Color color;
  };
  std::vector<Part> parts;

  // Walks the whole subtree and appends what it finds. It must run once, after the last child is
  // added and before the first Apply, because it takes the current colours as the full ones.
  void Collect(Transform& t) {
    GameObject& o = t.gameObject();
    if (Image* img = o.GetComponent<Image>()) parts.push_back({img, nullptr, img->color});
    if (Text* txt = o.GetComponent<Text>()) parts.push_back({nullptr, txt, txt->color});
    for (Transform* child : t.Children()) Collect(*child);
  }
  void Apply(float alpha) {
    for (Part& p : parts) {
      Color c = p.color;
      // Scaling starts from the stored colour, so repeated calls do not compound: the shadow's 0.8
      // at half fade is 0.4 each time.
      c.a *= alpha;
      if (Image* img = p.image.Get()) img->color = c;
      if (Text* txt = p.text.Get()) txt->color = c;
    }
  }
};

}  // namespace

std::string NoticeReason(const std::string& why) {
  size_t at = why.rfind(": ");
  // The last separator counts, so a path or prefix containing an earlier one is dropped as well.
  // Trailing dots and spaces go next, since Tell adds its own full stop.
  std::string reason = at == std::string::npos ? why : why.substr(at + 2);
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "the file could not be written";
  // The limit counts bytes, not characters: 41 are kept at most, and the three dots bring the
  // total to 44.
  if (reason.size() > kReasonChars) {
    // Cut between words where there is a space, and never inside a UTF-8 sequence.
    reason.resize(kReasonChars - 3);
    size_t space = reason.rfind(' ');
    // A space in the first half is ignored, as cutting there would throw away too much of the
    // reason.
    if (space != std::string::npos && space > kReasonChars / 2) {
      reason.resize(space);
    } else {
      // Continuation bytes have the form 10xxxxxx. They are removed first and then their lead
      // byte, so a multi-byte character at the cut goes as a whole.
      while (!reason.empty() && (static_cast<unsigned char>(reason.back()) & 0xC0) == 0x80)
        reason.pop_back();
      if (!reason.empty() && static_cast<unsigned char>(reason.back()) >= 0xC0) reason.pop_back();
    }
    reason += "...";
  }
  // The text cannot be empty here, thanks to the fallback above. The cast matters because toupper
  // is undefined for negative char values.
  reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return reason;
}

SaveNotice::~SaveNotice() {
  // The storage must outlive this component. The pointer is null if the component was not set up
  // by InstallSaveNotice.
  if (storage_) storage_->onWriteFailed = nullptr;
}

bool SaveNotice::shown() const {
  const GameObject* card = card_.Get();
  return card && card->activeSelf();
}

void SaveNotice::Tell(const std::string& why) {
  if (told_) return;
  GameObject* card = card_.Get();
  if (!card) return;
  // Set only once a card is known to exist, so a call without one does not use up the single
  // showing.
  told_ = true;
  reason_ = NoticeReason(why);
  if (Text* t = reasonText_.Get()) t->text = reason_ + ".";
  shownAt_ = engine().time().realtimeAsDouble();
  card->SetActive(true);
  // Starts fully transparent, so that the card cannot flash at full strength before the first
  // Tick.
  ApplyFade(0);
  engine().access().Say(std::string(kTitle) + ": " + reason_ + ".");
}

void SaveNotice::ApplyFade(float alpha) {
  if (GameObject* card = card_.Get())
    if (auto* fade = card->GetComponent<NoticeFade>()) fade->Apply(alpha);
}

void SaveNotice::Tick() {
  GameObject* card = card_.Get();
  if (!card || !card->activeSelf()) return;
  // Kept below the system's own margin at the top of the screen (a notch, a status bar).
  const InputFrame& in = engine().input().frame();
  float scale = gameObject().GetComponent<Canvas>()->ScaleFactor(in.screenWidth, in.screenHeight);
  // Assigned afresh in each Tick, so the drop added below does not accumulate. An inset of 90
  // pixels at scale 2 gives -195.
  card->transform().localPosition.y = -150 - in.safeArea.top / scale;

  auto t = static_cast<float>(engine().time().realtimeAsDouble() - shownAt_);
  const float end = 2 * kFadeSeconds + kShownSeconds;
  if (t >= end) {
    card->SetActive(false);
    return;
  }
  // The smallest of the three is the envelope over 7.5 seconds: 0.1 seconds after the start or
  // before the end, alpha is 0.1 / 0.25 = 0.4.
  float alpha = std::min({1.0f, t / kFadeSeconds, (end - t) / kFadeSeconds});
  ApplyFade(std::max(0.0f, alpha));
  // The card drops in from a little above its place as it appears.
  float drop = 1 - std::min(1.0f, t / kFadeSeconds);
  // The square makes the card slow down as it lands: 40 units above at the start, 10 halfway
  // through the fade, then 0.
  card->transform().localPosition.y += 40 * drop * drop;
}

SaveNotice& InstallSaveNotice(Engine& e) {
  GameObject& canvas = ui::MakeCanvas(e, "SaveNotice", kNoticeOrder);
  e.KeepAlive(canvas);
  auto& notice = canvas.AddComponent<SaveNotice>();

  const Vec2 size{960, 236};
  GameObject& card =
      ui::MakeRect(e, "SaveNoticeCard", canvas.transform(), {0.5f, 1}, {0, -150}, size);
  GameObject& shadow = ui::MakeRect(e, "SaveNoticeShadow", card.transform(), {0.5f, 0.5f}, {0, -12},
                                    {size.x + 60, size.y + 60});
  auto& si = shadow.AddComponent<Image>();
  si.sprite = Sprite::Shadow;
  si.cornerRadius = 70;
  si.color = Color{0, 0, 0, 0.8f};
  GameObject& face =
      ui::MakeRect(e, "SaveNoticeFace", card.transform(), {0.5f, 0.5f}, {0, 0}, size);
  auto& fi = face.AddComponent<Image>();
  fi.sprite = Sprite::RoundRect;
  fi.cornerRadius = 40;
  fi.color = theme::Hex(0x2A2233, 0.96f);
  GameObject& edge =
      ui::MakeRect(e, "SaveNoticeEdge", card.transform(), {0, 0.5f}, {14, 0}, {12, size.y - 60});
  auto& ei = edge.AddComponent<Image>();
  ei.sprite = Sprite::RoundRect;
  ei.cornerRadius = 6;
  ei.color = kWarning;
  GameObject& badge =
      ui::MakeRect(e, "SaveNoticeBadge", card.transform(), {0, 0.5f}, {100, 0}, {84, 84});
  auto& bi = badge.AddComponent<Image>();
  bi.sprite = Sprite::Circle;
  bi.color = kWarning;
  ui::MakeText(
      e, "SaveNoticeMark", badge.transform(), {0.5f, 0.5f}, {0, 2}, {84, 84},
      ui::TextDef{.text = "!", .size = 56, .bold = true, .color = theme::kBackgroundBottom});
  const float textLeft = 170, textWidth = size.x - textLeft - 40;
  // The texts are anchored to the card's top centre, so the column's middle is converted from the
  // left edge: 170 + 750 / 2 - 960 / 2 = 65.
  const float textX = textLeft + textWidth / 2 - size.x / 2;
  ui::MakeText(
      e, "SaveNoticeTitle", card.transform(), {0.5f, 1}, {textX, -58}, {textWidth, 60},
      ui::TextDef{.text = SaveNotice::kTitle, .size = 44, .bold = true, .align = TextAlign::Left});
  Text& reason = ui::MakeText(
      e, "SaveNoticeReason", card.transform(), {0.5f, 1}, {textX, -118}, {textWidth, 50},
      ui::TextDef{.text = "", .size = 34, .color = kWarning, .align = TextAlign::Left});
  ui::MakeText(e, "SaveNoticeHint", card.transform(), {0.5f, 1}, {textX, -172}, {textWidth, 50},
               ui::TextDef{.text = "Keep playing: new progress won't be kept.",
                           .size = 34,
                           .color = theme::kTextDim,
                           .align = TextAlign::Left});
  // Nothing on the card catches a pointer: whatever lies under it still takes taps.
  for (Image* img : {&si, &fi, &ei, &bi}) img->raycastTarget = false;
  // Comes after all images and texts exist with their final colours; a part added later would not
  // fade with the rest.
  card.AddComponent<NoticeFade>().Collect(card.transform());
  card.SetActive(false);

  notice.card_ = &card;
  notice.reasonText_ = &reason;
  notice.storage_ = &e.storage();
  Ref<SaveNotice> ref = &notice;
  // The handler holds a Ref and not a plain reference, so a call that finds the notice gone does
  // nothing.
  e.storage().onWriteFailed = [ref](const std::string& why) {
    if (SaveNotice* n = ref.Get()) n->Tell(why);
  };
  return notice;
}

}  // namespace cw
