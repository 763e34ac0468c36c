// Small single-precision vector, quaternion and colour types for the engine and the game.
// Everything is float, as the game's rules demand; no SIMD, no expression templates.
#pragma once

#include <cmath>
#include <cstdint>

namespace cw {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// Nearest integer with exact halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline int RoundToInt(float v) {
  return static_cast<int>(std::nearbyint(v));
}
inline int RoundToInt(double v) {
  return static_cast<int>(std::nearbyint(v));
}

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }
  Vec3& operator-=(Vec3 b) { return *this = *this - b; }
};

inline Vec3 Scale(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SqrMagnitude(Vec3 a) {
  return Dot(a, a);
}
inline float Magnitude(Vec3 a) {
  return std::sqrt(Dot(a, a));
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Unit quaternion; rotations compose right to left (a * b applies b first).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat Identity() { return {}; }
  // Rotation of `degrees` about `axis` (need not be normalised).
  static Quat AngleAxis(float degrees, Vec3 axis);
  // Rotation from Euler angles in degrees, applied z first, then x, then y.
  static Quat Euler(Vec3 degrees);
  static Quat Euler(float x, float y, float z) { return Euler({x, y, z}); }

  // Euler angles in degrees, each in [0, 360), the inverse of Euler().
  Vec3 EulerAngles() const;
  Quat Normalized() const;
  Quat Inverse() const { return {-x, -y, -z, w}; }

  friend Quat operator*(Quat a, Quat b);
  friend Vec3 operator*(Quat q, Vec3 v);
  friend bool operator==(Quat a, Quat b) = default;
};

float Dot(Quat a, Quat b);
// Component-wise interpolation, normalised; takes the short way round.
Quat Lerp(Quat a, Quat b, float t);
// Spherical interpolation, the short way round.
Quat Slerp(Quat a, Quat b, float t);
// Angle between two rotations in degrees, 0 to 180.
float Angle(Quat a, Quat b);

// RGBA colour, each channel 0 to 1 (not clamped while computing).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color Hex(uint32_t rgb, float alpha = 1.0f) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
            alpha};
  }
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  friend bool operator==(Color a, Color b) = default;
};

inline Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
// Multiplies the colour channels by `f` (alpha unchanged).
inline Color Shade(Color c, float f) {
  return {c.r * f, c.g * f, c.b * f, c.a};
}
// Packs into 0xAABBGGRR (bytes R, G, B, A in memory on little-endian machines), clamped.
uint32_t PackRGBA(Color c);

// Affine 3D transform: a 3x3 rotation-and-scale part and a translation (column 3).
struct Mat34 {
  float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // Translation x rotation x scale: scales, then turns, then moves.
  static Mat34 TRS(Vec3 t, Quat r, Vec3 s);
  Vec3 Apply(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  Vec3 Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
  friend Mat34 operator*(const Mat34& a, const Mat34& b);  // a after b
};

// 2D affine transform for screen-space drawing: p' = [a c; b d] p + (tx, ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Affine2 Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine2 Rotate(float radians);
  static Affine2 ScaleXY(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  friend Affine2 operator*(const Affine2& m, const Affine2& n);  // m after n
};

}  // namespace cw
