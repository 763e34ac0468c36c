/*
 * Keeps a bounded log of numbered sentences and settles reduced motion between two sources.
 */
#include "platform/access.h"

#include "platform/storage.h"

namespace cw {

void Access::Say(std::string text) {
  if (text.empty()) return;
  // Numbers run on when old sentences drop out: after 70, numbers 7 to 70 remain.
  said_.push_back({++serial_, std::move(text)});
  while (said_.size() > kKept) said_.pop_front();
}

std::vector<Access::Said> Access::SaidSince(uint64_t serial) const {
  std::vector<Said> out;
  for (const Said& s : said_)
    if (s.serial > serial) out.push_back(s);
  return out;
}

bool Access::ReducedMotion(const Prefs& prefs) const {
  // A stored 0 overrides the system's wish, so presence is tested before the value.
  if (prefs.HasKey(kReduceMotionKey)) return prefs.GetInt(kReduceMotionKey) != 0;
  return systemReducedMotion;
}

bool Access::SetReducedMotion(Prefs& prefs, bool on) {
  prefs.SetInt(kReduceMotionKey, on ? 1 : 0);
  return prefs.Save();
}

}  // namespace cw
