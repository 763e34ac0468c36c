/*
 * Handles presses of two bomb buttons. A press with a count left spends one from the Level record,
 * gathers the tagged objects afresh and acts on each one that has a TetrisBlock: the first handler
 * destroys the piece and spawns an effect, the second clears by the active plane. Start has to run
 * before any press counts, since it attaches the listeners and finds the Feedback object. The
 * count drops before the blocks are touched and Save comes last, so the file receives the lowered
 * count.
 */
#include "rules/button_boom.h"

#include <string>

#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "core/tetris_block.h"
#include "flow/game_stats.h"
#include "fx/feedback.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

void ButtonBoom::Start() {
  if (GameObject* f = engine().Find("Feedback")) feedback = f->GetComponent<Feedback>();
  // The listeners capture a Ref, not a bare this, and test it on every click, so a click that
  // finds the Ref empty does nothing.
  Ref<ButtonBoom> self = this;
  if (Button* b = boomBtn.Get())
    b->AddListener([self] {
      if (self) self->OnButtonBoom();
    });
  if (Button* b = boomBtn2.Get())
    b->AddListener([self] {
      if (self) self->OnButtonBoom2();
    });
  if (Level* l = level.Get()) {
    if (Text* t = boomText.Get()) t->text = std::to_string(l->boomNum);
    if (Text* t = boom2Text.Get()) t->text = std::to_string(l->boom2Num);
  }
}

// Rebuilds the list on each use. Its entries are Refs that both handlers look up again inside
// their loops, so an object that is gone by its turn is skipped.
void ButtonBoom::FindBlocks() {
  tetrisBlockObjs.clear();
  for (GameObject* o : engine().FindWithTag("Block")) tetrisBlockObjs.push_back(o);
}

void ButtonBoom::Save() {
  if (GameSaveManager* sm = gameSaveManager.Get()) sm->SaveGame();
}

void ButtonBoom::OnButtonBoom() {
  Level* l = level.Get();
  if (!l || l->boomNum < 1) return;
  PlaySound(SoundGlobal::Boom, l->volume, 2);
  l->boomNum -= 1;
  GameStats::BombUsed();
  if (Text* t = boomText.Get()) t->text = std::to_string(l->boomNum);
  FindBlocks();
  for (const Ref<GameObject>& o : tetrisBlockObjs) {
    GameObject* obj = o.Get();
    TetrisBlock* piece = obj ? obj->GetComponent<TetrisBlock>() : nullptr;
    if (!piece) continue;
    tetrisBlock = piece;
    // Read before DestroySelf, because the effect is placed here after the piece has been told to
    // go.
    Vec3 at = obj->transform().Position();
    piece->DestroySelf();
    if (boomEffectPrefab) {
      GameObject& effect = engine().Instantiate(boomEffectPrefab, at, Quat::Identity());
      StartRoutine(DestroyParticleAfterDelay(&effect, 0.8f));
    }
  }
  if (Feedback* f = feedback.Get()) f->Bombed(1);
  Save();
}

void ButtonBoom::OnButtonBoom2() {
  Level* l = level.Get();
  if (l && l->boom2Num > 0) {
    PlaySound(SoundGlobal::Boom2, l->volume, 2);
    l->boom2Num -= 1;
    GameStats::BombUsed();
    if (Text* t = boom2Text.Get()) t->text = std::to_string(l->boom2Num);
    FindBlocks();
    int plane = spawnTetromino ? spawnTetromino->plane : 0;
    bool emptied = false;
    for (const Ref<GameObject>& o : tetrisBlockObjs) {
      GameObject* obj = o.Get();
      TetrisBlock* piece = obj ? obj->GetComponent<TetrisBlock>() : nullptr;
      if (!piece) continue;
      tetrisBlock = piece;
      // Stays false when no piece is found or the plane lies outside kPlaneE to kPlaneN, so Bombed
      // learns whether a well was acted on.
      emptied = emptied || (plane >= kPlaneE && plane <= kPlaneN);
      switch (plane) {
        case kPlaneE:
          piece->DeleteAllE();
          break;
        case kPlaneS:
          piece->DeleteAllS();
          break;
        case kPlaneW:
          piece->DeleteAllW();
          break;
        case kPlaneN:
          piece->DeleteAllN();
          break;
        default:
          break;
      }
    }
    if (Feedback* f = feedback.Get()) f->Bombed(2, emptied);
  }
  Save();
}

Routine ButtonBoom::DestroyParticleAfterDelay(Ref<GameObject> particleEffect, float delay) {
  co_await WaitForSeconds(delay);
  // The effect may have gone during the wait, so the Ref is looked up again.
  if (GameObject* o = particleEffect.Get()) engine().Destroy(*o);
}

}  // namespace cw
