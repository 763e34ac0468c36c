/*
 * Turns angles into rotations and back, combines and blends them, builds 3D and 2D transforms and
 * packs colours. Euler builds three AngleAxis turns and multiplies them; EulerAngles undoes that
 * product from the same matrix terms that TRS writes, so the three must keep one turn order and
 * one sign convention. Slerp hands close rotations to Lerp, and both finish in Normalized. Nothing
 * here keeps state between calls.
 */
#include "platform/math.h"

#include <algorithm>

namespace cw {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  float len = Magnitude(axis);
  if (len == 0) return Identity();
  float half = degrees * kDegToRad * 0.5f;
  // Dividing by the length here normalises the axis within the same product.
  float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
  Quat qx = AngleAxis(d.x, {1, 0, 0});
  Quat qy = AngleAxis(d.y, {0, 1, 0});
  Quat qz = AngleAxis(d.z, {0, 0, 1});
  return qy * qx * qz;
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder such as -0.000001 rounds to exactly 360 when 360 is added; this
  // brings it back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Ry * Rx * Rz. Matrix terms of the rotation:
  float m12 = 2 * (y * z - w * x);  // row 1, column 2
  // Rounding can push the term just past 1, where asin would give NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    float m02 = 2 * (x * z + w * y);
    float m22 = 1 - 2 * (x * x + y * y);
    float m10 = 2 * (x * y + w * z);
    float m11 = 1 - 2 * (x * x + z * z);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold all of the remaining turn into y.
    float m01 = 2 * (x * y - w * z);
    float m00 = 1 - 2 * (y * y + z * z);
    // With x at 90 these terms hold the sine and cosine of y - z, at -90 those of y + z with the
    // sine negated, hence the sign. Euler(90, 50, 20) reads back as (90, 30, 0).
    ey = std::atan2(m01 * (sx > 0 ? 1.0f : -1.0f), m00);
    ez = 0;
  }
  return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Quat Quat::Normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len == 0) return Identity();
  return {x / len, y / len, z / len, w / len};
}

Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Equals q * v * inverse(q) for a unit quaternion, in two cross products.
Vec3 operator*(Quat q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

float Dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat Lerp(Quat a, Quat b, float t) {
  // b and -b are the same rotation; a negative dot product means that b as given lies the long way
  // round.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
         a.w + (b.w - a.w) * t};
  return r.Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
  float d = Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Below about 3.6 degrees of turn sin(theta) nears 0 and the divisions lose precision, while the
  // straight blend is almost the same.
  if (d > 0.9995f) return Lerp(a, b, t);
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

float Angle(Quat a, Quat b) {
  // The absolute value makes q and -q count as equal; the cap keeps acos from NaN.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Mat34 Mat34::TRS(Vec3 t, Quat q, Vec3 s) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat34 r;
  r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[0][1] = 2 * (xy - wz) * s.y;
  r.m[0][2] = 2 * (xz + wy) * s.z;
  r.m[1][0] = 2 * (xy + wz) * s.x;
  r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  r.m[1][2] = 2 * (yz - wx) * s.z;
  r.m[2][0] = 2 * (xz - wy) * s.x;
  r.m[2][1] = 2 * (yz + wx) * s.y;
  r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Mat34 operator*(const Mat34& a, const Mat34& b) {
  Mat34 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    // The unstored bottom row is 0 0 0 1, so only column 3 picks up a's translation.
    r.m[i][3] += a.m[i][3];
  }
  return r;
}

uint32_t PackRGBA(Color c) {
  // Rounds to the nearest byte; no library call, it runs for every vertex drawn.
  auto byte = [](float v) -> uint32_t {
    // Adding 0.5 before the cut rounds: 0.5 becomes 127.5, then 128.
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

Affine2 Affine2::Rotate(float radians) {
  float cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

Affine2 operator*(const Affine2& m, const Affine2& n) {
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

}  // namespace cw
