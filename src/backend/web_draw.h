// Draws a draw list on the web page's canvas through WebGL: the atlas as one texture uploaded
// once, the list's vertices and indices streamed each frame, and text pictures rasterised by
// the browser and cached per text, size, weight and outline. The canvas keeps its last frame,
// and a frame redraws only what changed in it (web_damage.h). Sizing the canvas is the
// caller's.
#pragma once

#include "platform/draw_list.h"

namespace cw {

class WebDrawer {
 public:
  // Makes the WebGL context on the page's canvas and uploads the atlas.
  WebDrawer();
  WebDrawer(const WebDrawer&) = delete;
  WebDrawer& operator=(const WebDrawer&) = delete;

  // False when the browser offers no WebGL; Draw does nothing then.
  bool ok() const { return ok_; }
  // True while the browser has taken the context away (Draw does nothing); the textures are
  // made again when it gives the context back.
  bool lost() const;
  // Clears to list.clear and draws the commands in order, the list stretched over the canvas;
  // where the canvas still shows the last list, only the parts that differ.
  void Draw(const DrawList& list);
  // Text pictures held at the moment.
  int cachedTextCount() const;

 private:
  bool ok_ = false;
  DrawList last_;  // what the canvas shows
  bool haveLast_ = false;
};

}  // namespace cw
