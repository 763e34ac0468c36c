// What the web page redraws between two frames: nothing for the same list, the old and the new
// place of what moved, a changed text's room, and everything when the lists differ in shape or
// the damage covers most of the screen.
#include "backend/web_damage.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

constexpr int kW = 1080, kH = 1920;

// A list with a full-screen background and one 100 x 100 quad per entry of `at`.
DrawList Scene(std::initializer_list<Vec2> at) {
  DrawList l;
  l.Reset(kW, kH, Color{0, 0, 0, 1});
  const Vec2 screen[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
  l.AddQuad(screen, 0, 0, 0, 0, Color{0.1f, 0.1f, 0.2f, 1});
  for (Vec2 p : at) {
    const Vec2 q[4] = {p, {p.x + 100, p.y}, {p.x + 100, p.y + 100}, {p.x, p.y + 100}};
    l.AddQuad(q, 0, 0, 1, 1, Color{1, 0, 0, 1});
  }
  return l;
}

bool Covers(const DamageRect& r, float x0, float y0, float x1, float y1) {
  return r.x0 <= x0 && r.y0 <= y0 && r.x1 >= x1 && r.y1 >= y1;
}

TEST(WebDamageTest, TheSameListDamagesNothing) {
  EXPECT_TRUE(FindDamage(Scene({{10, 10}, {500, 900}}), Scene({{10, 10}, {500, 900}})).none());
}

TEST(WebDamageTest, AQuadThatMovesDamagesWhereItWasAndWhereItIs) {
  Damage d = FindDamage(Scene({{10, 10}, {500, 900}}), Scene({{10, 10}, {500, 960}}));
  ASSERT_FALSE(d.full);
  ASSERT_EQ(d.rects.size(), 1u);
  EXPECT_TRUE(Covers(d.rects[0], 500, 900, 600, 1060));
  EXPECT_LT(d.rects[0].area(), 120.0f * 180.0f) << "no more than its two places and a margin";

  // Far apart, the two places are two rectangles, not one over the screen between them.
  d = FindDamage(Scene({{10, 10}}), Scene({{900, 1700}}));
  ASSERT_EQ(d.rects.size(), 2u);
  float area = d.rects[0].area() + d.rects[1].area();
  EXPECT_LT(area, 2 * 110.0f * 110.0f);
}

TEST(WebDamageTest, AChangedTextDamagesItsRoomAtBothPlaces) {
  DrawList a = Scene({}), b = Scene({});
  DrawText t{.text = "Level 1", .pixelSize = 64, .transform = Affine2::Translate(300, 200)};
  a.AddText(t);
  t.text = "Level 12";
  t.transform = Affine2::Translate(320, 200);
  b.AddText(t);
  Damage d = FindDamage(a, b);
  ASSERT_FALSE(d.full);
  ASSERT_EQ(d.rects.size(), 1u);
  // Centred on its anchor: the room reaches beyond half its widest possible line each way.
  EXPECT_TRUE(Covers(d.rects[0], 300 - 4 * 64, 200 - 32, 320 + 4 * 64, 200 + 32));
}

TEST(WebDamageTest, ListsOfAnotherShapeOrSizeAreRedrawnWhole) {
  EXPECT_TRUE(FindDamage(Scene({{10, 10}}), Scene({{10, 10}, {20, 20}})).full);
  DrawList wider = Scene({{10, 10}});
  wider.width = kW + 1;
  EXPECT_TRUE(FindDamage(Scene({{10, 10}}), wider).full);
  DrawList text = Scene({{10, 10}});
  text.AddText(DrawText{.text = "x"});
  EXPECT_TRUE(FindDamage(Scene({{10, 10}}), text).full);
}

TEST(WebDamageTest, DamageOverMostOfTheScreenIsAFullRedraw) {
  DrawList a = Scene({}), b = Scene({});
  a.vertices[0].color = PackRGBA(Color{0, 0, 0, 1});  // the background changes colour
  EXPECT_TRUE(FindDamage(a, b).full);
}

TEST(WebDamageTest, ManySmallChangesBecomeAFewRectangles) {
  std::vector<Vec2> before, after;
  for (int i = 0; i < 20; ++i) {
    Vec2 p{static_cast<float>(50 + (i % 5) * 200), static_cast<float>(100 + (i / 5) * 400)};
    before.push_back(p);
    after.push_back({p.x + 3, p.y});
  }
  DrawList a, b;
  a.Reset(kW, kH, Color{0, 0, 0, 1});
  b.Reset(kW, kH, Color{0, 0, 0, 1});
  for (size_t i = 0; i < before.size(); ++i) {
    const Vec2 &p = before[i], &q = after[i];
    const Vec2 qa[4] = {p, {p.x + 60, p.y}, {p.x + 60, p.y + 60}, {p.x, p.y + 60}};
    const Vec2 qb[4] = {q, {q.x + 60, q.y}, {q.x + 60, q.y + 60}, {q.x, q.y + 60}};
    a.AddQuad(qa, 0, 0, 1, 1, Color{1, 1, 1, 1});
    b.AddQuad(qb, 0, 0, 1, 1, Color{1, 1, 1, 1});
  }
  Damage d = FindDamage(a, b);
  ASSERT_FALSE(d.full);
  EXPECT_LE(d.rects.size(), static_cast<size_t>(kMaxDamageRects));
  for (size_t i = 0; i < after.size(); ++i) {
    bool covered = false;
    for (const DamageRect& r : d.rects)
      covered |= Covers(r, before[i].x, before[i].y, after[i].x + 60, after[i].y + 60);
    EXPECT_TRUE(covered) << "quad " << i;
  }
  for (size_t i = 0; i < d.rects.size(); ++i)
    for (size_t j = i + 1; j < d.rects.size(); ++j) {
      const DamageRect &r = d.rects[i], &s = d.rects[j];
      EXPECT_FALSE(r.x0 < s.x1 && s.x0 < r.x1 && r.y0 < s.y1 && s.y0 < r.y1)
          << "rectangles " << i << " and " << j << " overlap: a pixel would be drawn twice";
    }
}

}  // namespace
}  // namespace cw
