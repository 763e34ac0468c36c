// One engine frame with a few hundred objects, some of them ticking, a routine and tweens.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {
namespace {

class Spinner : public Component {
 public:
  void Tick() override { transform().localPosition.x += engine().time().deltaTime(); }
};

class Waiter : public Component {
 public:
  void Start() override { StartRoutine(Loop()); }

 private:
  Routine Loop() {
    // At 1/60 s a frame the wait spans about 30 frames, so most timed frames find the routine
    // still waiting.
    for (;;) co_await WaitForSeconds(0.5f);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 300; ++i) {
    GameObject& o = engine.Create("Object");
    o.AddComponent<SpriteRenderer>();
    // Every tenth object ticks: i = 0, 10, ... 290, so 30 of the 300.
    if (i % 10 == 0) o.AddComponent<Spinner>();
  }
  engine.Create("Waiter").AddComponent<Waiter>();
  for (int i = 0; i < 8; ++i) {
    GameObject& o = engine.Create("Tweened");
    // One pass lasts 1 s, about 60 frames; the tweens must keep looping to load every timed frame
    // alike.
    engine.tweens().Play(ScaleTween(o.transform(), {2, 2, 2},
                                    {.duration = 1, .loops = -1, .loopType = LoopType::Yoyo}));
  }
  // Run once untimed, so that first-frame work stays out of the figure.
  engine.Frame(1.0 / 60, InputFrame{});
  for (auto _ : state) engine.Frame(1.0 / 60, InputFrame{});
}
BENCHMARK(BM_EngineFrame);

}  // namespace
}  // namespace cw
