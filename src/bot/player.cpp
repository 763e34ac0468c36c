/*
 * Plays the game through its input alone: each frame Act reads the view and adds at most a key or
 * a touch. A gesture already begun is finished first, then panels are answered, and only then does
 * Play steer the falling piece. Play plans once per piece and follows that plan through phases:
 * turn the hub, move across, drop, check the landing, slide, turn at rest. Each phase waits for
 * the view to show the result of the last input, with frame_ as the clock. When a move or a
 * landing does not come out as planned in time, the piece is left to lock and the next one gets a
 * new plan.
 */
#include "bot/player.h"

#include <algorithm>

#include "platform/gesture.h"

namespace cw::bot {

namespace {

constexpr int kPanelWait = 30;  // frames a panel is looked at before its button is pressed
constexpr int kRestFrames = 2;  // frames without movement that make a piece at rest
constexpr int kPatience = 90;   // frames a step may take before the plan is given up

}  // namespace

Player::Player(PlayerOptions options) : options_(options) {
  planner_.depth = options.depth;
  // Slides and turns at rest need a piece that stays where the keys put it; by touch the bot
  // drops straight.
  planner_.slides = !options.touch;
}

void Player::Act(const View& view, InputFrame& input) {
  ++frame_;
  if (!gesture_.empty()) {
    // One queued touch goes out per frame, and nothing else is decided until the queue is empty,
    // so no plan step can cut into a swipe.
    if (std::optional<Touch> t = gesture_.front()) input.touches.push_back(*t);
    gesture_.pop_front();
    return;
  }
  if (view.startScene) {
    // -1 means that no panel was showing; the wait counts from the first frame that one is seen.
    if (panelSince_ < 0) panelSince_ = frame_;
    if (frame_ - panelSince_ < kPanelWait) return;
    panelSince_ = frame_;
    Press(view, view.signIn ? "StoreSignIn" : view.underAge ? "CloseNo18" : "Start", input);
    return;
  }
  if (!view.gameScene) return;
  bool panel = view.won || view.lost || view.instructions || view.instructions2 || view.paused ||
               view.settings;
  if (panel) {
    if (panelSince_ < 0) panelSince_ = frame_;
    phase_ = Phase::Idle;
    plan_.reset();
    // Forgets the piece as well as the plan, so a piece still falling when the panel closes is
    // planned again from the board as it then is.
    pieceId_ = 0;
    if (frame_ - panelSince_ < kPanelWait) return;
    panelSince_ = frame_;  // pressed again later should this press not take
    // Several flags can be set at once; the first match in this order gets the press.
    const char* button = view.won             ? "Restart2"
                         : view.lost          ? "Restart"
                         : view.instructions2 ? "Read2"
                         : view.instructions  ? "Read"
                         : view.settings      ? "CloseSettings"
                                              : "Resume";
    Press(view, button, input);
    return;
  }
  panelSince_ = -1;
  Play(view, input);
}

void Player::Play(const View& view, InputFrame& input) {
  // Counts how often the piece's cells came unchanged from one look to the next; any movement
  // starts the count again.
  if (view.piece == lastCells_)
    ++restFrames_;
  else
    restFrames_ = 0;
  lastCells_ = view.piece;
  if (!view.pieceFalling) {
    // Between a lock and the next piece.
    phase_ = Phase::Idle;
    return;
  }
  // The search runs only when the id changes; later frames follow the stored plan. Both shapes are
  // shown to the planner first, so that its expected third piece can already be one of them.
  if (view.pieceId != pieceId_) {
    pieceId_ = view.pieceId;
    Shape piece = Shape::Of(view.piece), next = Shape::Of(view.preview);
    planner_.See(piece);
    planner_.See(next);
    Choice choice = planner_.Choose(State::Of(view), piece, next);
    // A bomb is spent only when no place was found that avoids losing.
    if (!choice.found && options_.bombs && UseBomb(view, input)) {
      pieceId_ = 0;  // the piece goes; the next one is planned when it comes
      return;
    }
    // Kept even when every place loses: the plan is then the best of the losing moves, or the
    // default Move if there was none at all.
    plan_ = choice;
    slideStep_ = 0;
    turnPending_ = false;
    ++counts_.pieces;
    if (!choice.move.slide.empty()) ++counts_.slides;
    if (choice.move.turn) ++counts_.turns;
    phase_ = Phase::Turn;
    phaseSince_ = frame_;
  }
  if (!plan_) return;
  const Move& m = plan_->move;
  auto next = [&](Phase p) {
    phase_ = p;
    phaseSince_ = frame_;
  };
  // Measured from the last phase change, or from the last turn or slide key sent within the phase.
  bool late = frame_ - phaseSince_ > kPatience;
  switch (phase_) {
    case Phase::Turn:
      if (view.plane == m.dropPlane) {
        next(Phase::Move);
        Play(view, input);  // the move may start in this frame
        return;
      }
      // A turn counts as done once the view shows another well. A target two wells away therefore
      // takes two turns, the second sent after the first has shown; a turn that shows nothing is
      // sent again after kPatience frames.
      if (turnPending_ && view.plane != planeBefore_) turnPending_ = false;
      if ((!turnPending_ || late) && !view.turning) {
        TurnHub(view, input);
        turnPending_ = true;
        planeBefore_ = view.plane;
        phaseSince_ = frame_;
      }
      return;
    case Phase::Move: {
      // Worked out from the view each time, so a key that did not take is simply pressed again.
      // With the piece at column 3 and the drop at 5, shift is 2, then 1, then 0.
      int shift = m.drop - LeftColumn(view);
      if (shift == 0) {
        next(Phase::Drop);
        DropPiece(view, input);
        next(Phase::Land);
        return;
      }
      if (late) {
        ++counts_.surprises;
        // Phase::Lock sends no more input: the piece falls where it is.
        next(Phase::Lock);
        return;
      }
      Shift(view, shift, input);
      return;
    }
    case Phase::Drop:
      DropPiece(view, input);
      next(Phase::Land);
      return;
    case Phase::Land:
      // The slides and the turn were planned from exactly this place, so both row and column must
      // match before they start.
      if (LowestRow(view) == m.dropRow && LeftColumn(view) == m.drop && AtRest(view)) {
        next(!m.slide.empty() ? Phase::Slide : m.turn ? Phase::TurnAtRest : Phase::Lock);
        if (phase_ != Phase::Lock) Play(view, input);
      } else if (late) {
        ++counts_.surprises;
        next(Phase::Lock);
      }
      return;
    case Phase::Slide: {
      if (!AtRest(view)) {
        if (late) {
          ++counts_.surprises;
          next(Phase::Lock);
        }
        return;
      }
      // Reached only at rest, so the last step's fall has ended before the turn; Moves also lets
      // the piece fall fully after each step.
      if (slideStep_ == m.slide.size()) {
        next(m.turn ? Phase::TurnAtRest : Phase::Lock);
        if (m.turn) Play(view, input);
        return;
      }
      Key(m.slide[slideStep_] < 0 ? Key::Left : Key::Right, input);
      ++slideStep_;
      // The old count says nothing about the new place; without the reset the next key could go
      // out before this one has moved the piece.
      restFrames_ = 0;
      phaseSince_ = frame_;
      return;
    }
    case Phase::TurnAtRest:
      if (!view.turning) {
        TurnHub(view, input);
        next(Phase::Lock);
      }
      return;
    // Nothing to do until a piece with a new id arrives, or a panel clears the plan.
    case Phase::Lock:
    case Phase::Idle:
      return;
  }
}

bool Player::AtRest(const View&) {
  return restFrames_ >= kRestFrames;
}

int Player::LeftColumn(const View& view) const {
  // With no cells the result is kColumns, which is no real column; LowestRow does the same with
  // kRows.
  int c = kColumns;
  for (const Cell& cell : view.piece) c = std::min(c, cell.column);
  return c;
}

int Player::LowestRow(const View& view) const {
  int r = kRows;
  for (const Cell& cell : view.piece) r = std::min(r, cell.row);
  return r;
}

bool Player::UseBomb(const View& view, InputFrame& input) {
  if (view.bombs > 0 && view.buttons.contains("Boom")) {
    // The first bomb takes the falling piece away; the next one comes instead.
    Press(view, "Boom", input);
    ++counts_.bombs;
    return true;
  }
  if (view.bombs2 > 0 && view.buttons.contains("Boom2")) {
    // The second bomb empties the active well, where the piece stands.
    Press(view, "Boom2", input);
    ++counts_.bombs;
    return true;
  }
  return false;
}

void Player::Press(const View& view, const std::string& button, InputFrame& input) {
  auto it = view.buttons.find(button);
  // A button that is not in the view is skipped silently; Act tries again after another kPanelWait
  // frames.
  if (it != view.buttons.end()) Tap(it->second, input);
}

void Player::Key(cw::Key key, InputFrame& input) {
  input.keysDown.push_back(key);
}

void Player::Tap(Vec2 at, InputFrame& input) {
  input.touches.push_back(Touch{.fingerId = 0, .position = at, .phase = TouchPhase::Began});
  // The release waits in gesture_ for the next frame, so press and release never share one.
  gesture_.push_back(Touch{.fingerId = 0, .position = at, .phase = TouchPhase::Ended});
}

void Player::TurnHub(const View& view, InputFrame& input) {
  if (options_.touch)
    Tap(view.freePoint, input);
  else
    Key(Key::Q, input);
}

void Player::Shift(const View& view, int columns, InputFrame& input) {
  if (!options_.touch) {
    Key(columns < 0 ? Key::Left : Key::Right, input);
    return;
  }
  // One swipe: a column for every thirteenth of the screen's width, and past a twelfth in all
  // so that the hub does not take it for a tap.
  float dir = columns < 0 ? -1.0f : 1.0f;
  // One more than PieceStep, so that each move passes the threshold for a column. Three columns to
  // the left make a press, three moves and a release, spread over five frames.
  float step = static_cast<float>(gesture::PieceStep(view.screenWidth) + 1);
  Vec2 p = view.freePoint;
  input.touches.push_back(Touch{.fingerId = 0, .position = p, .phase = TouchPhase::Began});
  int n = std::abs(columns);
  Vec2 at = p;
  for (int i = 1; i <= n; ++i) {
    at = {p.x + dir * step * static_cast<float>(i), p.y};
    gesture_.push_back(Touch{.fingerId = 0, .position = at, .phase = TouchPhase::Moved});
  }
  // Two columns already cover two thirteenths of the width, more than a twelfth; a single one does
  // not, so the finger goes on a little, still short of a second column.
  if (n == 1) {
    at = {p.x + dir * static_cast<float>(gesture::HubStep(view.screenWidth) + 2), p.y};
    gesture_.push_back(Touch{.fingerId = 0, .position = at, .phase = TouchPhase::Moved});
  }
  gesture_.push_back(Touch{.fingerId = 0, .position = at, .phase = TouchPhase::Ended});
}

void Player::DropPiece(const View& view, InputFrame& input) {
  if (!options_.touch) {
    Key(Key::Down, input);
    return;
  }
  Vec2 p = view.freePoint;
  // Down is towards smaller y, and the distance is taken from the screen's height, not its width
  // as in Shift.
  Vec2 down{p.x, p.y - static_cast<float>(gesture::HubStep(view.screenHeight) + 20)};
  input.touches.push_back(Touch{.fingerId = 0, .position = p, .phase = TouchPhase::Began});
  gesture_.push_back(Touch{.fingerId = 0, .position = down, .phase = TouchPhase::Moved});
  gesture_.push_back(Touch{.fingerId = 0, .position = down, .phase = TouchPhase::Ended});
}

}  // namespace cw::bot
