/*
 * Paints a DrawList into rows of four-byte pixels. Both Draw overloads end in DrawAll, which sizes
 * the buffer, sets up the working rows and runs the commands in list order, handing triangles to
 * DrawTriangles and texts to DrawPlacedText. The record kept in memory_ describes the last
 * picture, and each full draw drops it before anything else.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/raster.h"
#include "platform/raster/changes.h"
#include "platform/raster/primitives.h"
#include "platform/raster/text.h"

namespace cw {

using namespace raster;

Rasterizer::Rasterizer() : memory_(std::make_unique<Memory>()) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::Draw(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  DrawAll(list, text, rgba, true);
}

void Rasterizer::Draw(const DrawList& list, TextSource* text, uint8_t* pixels, size_t pitch) {
  const size_t rowBytes = static_cast<size_t>(std::max(list.width, 0)) * 4;
  // Even a refused draw calls EndFrame, as each path through DrawAll does, so the text source's
  // frame is closed once per draw.
  if (!pixels || rowBytes == 0 || pitch < rowBytes) {
    if (text) text->EndFrame();
    return;
  }
  // The picture is made in pitched_ and copied out, so keep is false and no record of it stays in
  // memory_.
  DrawAll(list, text, pitched_, false);
  // The bound comes from pitched_, so a list DrawAll refused as too large copies nothing. Bytes
  // between rowBytes and pitch are left as they were.
  for (size_t row = 0; row * rowBytes < pitched_.size(); ++row)
    std::memcpy(pixels + row * pitch, pitched_.data() + row * rowBytes, rowBytes);
}

void Rasterizer::DrawAll(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba,
                         bool keep) {
  Memory& memory = *memory_;
  memory.valid = false;
  memory.ForgetUnder();
  changed_.clear();
  if (list.width <= 0 || list.height <= 0 || list.width > kMaxSide || list.height > kMaxSide) {
    rgba.clear();
    if (text) text->EndFrame();
    return;
  }
  const size_t count = static_cast<size_t>(list.width) * static_cast<size_t>(list.height);
  rgba.resize(count * 4);
  const auto width = static_cast<size_t>(list.width);
  // Resized before the frame takes pointers into it, since growing may move the storage.
  scratch_.resize(4 * width);
  weights_.resize(width);
  const Frame frame{list.width, list.height, AtlasTexels(),
                    Target{rgba.data(), list.width, scratch_.data(), scratch_.data() + width,
                           scratch_.data() + 3 * width, weights_.data(), Clip{}, &memory.ramps}};

  // Texts are placed first (each bitmap asked for once), then everything drawn in order.
  const bool whole = memory.Itemise(list, text, memory.items);
  if (!OpensOpaque(list, frame.texels)) FillPixels(rgba.data(), count, PackStraight(list.clear));
  for (const DrawCommand& c : list.commands) {
    if (c.kind == DrawCommand::Kind::Triangles)
      DrawTriangles(frame, list, c);
    else if (text && c.first < list.texts.size())
      DrawPlacedText(frame.target, frame.height, list.texts[c.first], memory.placed[c.first],
                     textRow_);
  }
  changed_.push_back({0, 0, list.width, list.height});
  // What DrawChanges needs to draw the next picture over this one.
  if (keep && whole) {
    memory.list = list;
    // This is the address of the caller's storage, not a copy, so it goes stale if that vector
    // reallocates.
    memory.pixels = rgba.data();
    memory.bytes = rgba.size();
    memory.text = text;
    memory.valid = true;
  }
  if (text) text->EndFrame();
}

void Rasterizer::DrawTriangles(const Frame& frame, const DrawList& list,
                               const DrawCommand& command) {
  const size_t first = command.first;
  if (first > list.indices.size()) return;
  // Both limits are cut to whole triangles: with count 11, first 3 and 10 indices they are 9 and
  // 6, so end is 9.
  const size_t end = first + std::min<size_t>(command.count - command.count % 3,
                                              (list.indices.size() - first) / 3 * 3);
  const uint32_t* idx = list.indices.data();
  const size_t vertexCount = list.vertices.size();
  auto valid = [&](size_t at, size_t n) {
    for (size_t k = at; k < at + n; ++k)
      if (idx[k] >= vertexCount) return false;
    return true;
  };
  Primitive p;
  for (size_t at = first; at < end;) {
    // Two triangles are tried as one rectangle first. An accepted one uses up all six indices even
    // when its box is empty; otherwise one triangle is drawn and the next try starts three indices
    // on.
    if (at + 6 <= end && valid(at, 6) &&
        SetupRect(idx + at, list.vertices, frame.width, frame.height, frame.texels, p)) {
      if (p.c0 < p.c1 && p.r0 < p.r1) {
        Classify(p, frame.texels);
        DrawPrimitive(p, frame.texels, frame.target);
      }
      at += 6;
      continue;
    }
    if (valid(at, 3) &&
        SetupTriangle(&list.vertices[idx[at]], &list.vertices[idx[at + 1]],
                      &list.vertices[idx[at + 2]], frame.width, frame.height, frame.texels, p)) {
      Classify(p, frame.texels);
      DrawPrimitive(p, frame.texels, frame.target);
    }
    at += 3;
  }
}

void Rasterize(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  // One instance per thread keeps its buffers between calls and needs no lock.
  thread_local Rasterizer rasterizer;
  rasterizer.Draw(list, text, rgba);
}

}  // namespace cw
