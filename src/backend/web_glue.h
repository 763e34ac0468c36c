// The functions of the web page's JavaScript glue as C++ sees them: WebGL drawing and text
// pictures (web_draw.js), Web Audio (web_audio.js), touches and the screen (web_input.js) and
// the persistent folder (web_storage.js). Only the web backend's sources include this; mouse,
// keys and the page's visibility come through emscripten's html5.h.
#pragma once

#include <cstdint>

extern "C" {

// ---- Drawing (WebGL on the page's canvas) ------------------------------------------------
// Makes the context and uploads the atlas (rgba: width x height x 4, straight alpha). 0 when
// the browser has no WebGL.
int cw_gl_init(const uint8_t* rgba, int width, int height);
// Starts a frame: the list's size in pixels, and its vertex and index data.
void cw_gl_begin(int width, int height, const void* vertices, int vertexBytes,
                 const uint32_t* indices, int indexCount);
// 1 when the canvas still shows the last frame drawn (same size, no context lost since).
int cw_gl_intact(void);
// Limits what follows to the rectangle x0, y0 to x1, y1 (list pixels, origin top left).
void cw_gl_clip(float x0, float y0, float x1, float y1);
// Fills the clipped part of the canvas with one colour, or with a vertical gradient from `top`
// to `bottom` (PackRGBA, opaque), pixel for pixel as a quad with those corner colours would,
// by clearing bands.
void cw_gl_fill(float r, float g, float b);
void cw_gl_background(uint32_t top, uint32_t bottom);
// Draws `count` indices from `first`; `solid` 1 when every one of them lies on the atlas's solid
// white, which draws them with the vertex colours alone.
void cw_gl_triangles(int first, int count, int solid);
// A text run, rasterised at `rasterSize` pixels, with an outline of `outline` pixels first
// when that is above 0, drawn with its corners scaled by `extra` and mapped by the affine
// (a, b, c, d, tx, ty). align: 0 left, 1 centre, 2 right. Colours: PackRGBA.
void cw_gl_text(const char* text, int length, int rasterSize, int bold, int outline, uint32_t color,
                uint32_t outlineColor, int align, float extra, float a, float b, float c, float d,
                float tx, float ty);
void cw_gl_end(void);
int cw_gl_cached_texts(void);
// 1 while the browser has taken the WebGL context away (until it gives it back and the textures
// are made again), else 0.
int cw_gl_lost(void);

// ---- Sound (Web Audio) ---------------------------------------------------------------------
// The loudness rules (backend/loudness.h): the limiter's ceiling in full scale, its look-ahead
// and release in seconds, and the window in seconds in which repeats of a one-shot merge.
void cw_audio_init(float ceiling, double lookaheadSeconds, double releaseSeconds,
                   double repeatWindowSeconds);
// 16-bit samples, interleaved when stereo; returns the clip's id (> 0), or 0.
int cw_audio_clip(const int16_t* samples, int frames, int channels, int sampleRate);
void cw_audio_free_clip(int clip);
void cw_audio_play(int source, int clip, float volume, int loop);
void cw_audio_stop(int source);
void cw_audio_volume(int source, float volume);
void cw_audio_one_shot(int source, int clip, float scale);
void cw_audio_release(int source);
int cw_audio_is_playing(int source);
void cw_audio_paused(int paused);

// ---- Touches and the screen ---------------------------------------------------------------
// Calls callback(userData, type, identifier, x, y, now) for every changed touch on the canvas:
// type 1 start, 2 move, 3 end, 4 cancel; x, y CSS pixels from the canvas's top left; now in ms.
void cw_input_listen(void (*callback)(void*, int, double, double, double, double), void* userData);
// out[0..7]: canvas CSS width and height, device pixel ratio, safe-area insets in CSS pixels
// (top, right, bottom, left), and 1 while the page shows its "turn your phone upright" screen.
void cw_page_screen(double* out);

// ---- Vibration -------------------------------------------------------------------------------
// 1 when the browser can vibrate the device (navigator.vibrate on a touch screen).
int cw_haptics_available(void);
// Vibrates for `milliseconds` if the player has touched the page and it is shown; 1 if asked.
int cw_haptics_vibrate(int milliseconds);

// ---- The persistent folder (IDBFS) ---------------------------------------------------------
// Mounts the browser's persistent storage at `path`, loads it, then calls ready(arg).
void cw_storage_mount(const char* path, void (*ready)(void*), void* arg);
// Writes the folder back to the browser's storage (coalesced while a write is under way). When
// a write back fails, failed(arg, why) is called, once until a write succeeds again.
void cw_storage_persist(void (*failed)(void*, const char*), void* arg);

// ---- The page -------------------------------------------------------------------------------
// Called after the first frame has been drawn (hides the loading indicator).
void cw_page_first_frame(void);

}  // extern "C"
