// The game scene: the cross of four wells round the hub, the spawner and its preview, the
// guide lines, the game manager with the progress record and the sound manager, the HUD and
// the panels. Cell [c, r] of the active well lies at world (c, r); the hub's origin is at
// (2, -3), the centre of the 5 x 5 square below row 0; the camera looks at (2, 1.5).
#include "scenes/game_scene.h"

#include <string>
#include <vector>

#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "fx/color_lerp.h"
#include "fx/ghost_piece.h"
#include "fx/line_parent.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/layout.h"
#include "scenes/pieces.h"
#include "scenes/scene_base.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"
#include "scenes/widgets.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

namespace {

constexpr Vec3 kHubOrigin{2, -3, 0};
constexpr Vec3 kCameraPosition{2, 1.5f, -10};
constexpr Vec3 kSpawnerPosition{8.4f, 16.2f, 0};

// The turn that carries each well from the top place to its own: a turn of +90 degrees about
// the hub brings the next well of the cycle N, W, S, E to the top.
float WellAngle(int plane) {
  switch (plane) {
    case kPlaneN:
      return 0;
    case kPlaneW:
      return -90;
    case kPlaneS:
      return 180;
    default:
      return 90;  // E
  }
}

const char* WellName(int plane) {
  static const char* const names[] = {"", "E", "S", "W", "N"};
  return names[plane];
}

SpriteRenderer& AddSprite(GameObject& o, Sprite sprite, Vec2 size, Color color, int order,
                          float corner = 0) {
  auto& s = o.AddComponent<SpriteRenderer>();
  s.sprite = sprite;
  s.size = size;
  s.color = color;
  s.sortingOrder = order;
  s.cornerRadius = corner;
  return s;
}

struct Board {
  GameObject* hub;
  TextMesh* coefficient[5];  // by plane
};

Board BuildBoard(Engine& e) {
  Board board{};
  GameObject& hub = e.Create("Center");
  hub.transform().localPosition = kHubOrigin;
  board.hub = &hub;

  // Child 0: the centre-line indicators, E, S, W, N; only the active well's is shown.
  GameObject& lines = e.Create("CenterLine", &hub.transform());
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    GameObject& ind = e.Create(std::string("centerLine") + WellName(plane), &lines.transform());
    ind.transform().localPosition = WellCellInHub(plane, 2, 9.25f);
    ind.transform().localRotation = Quat::AngleAxis(WellAngle(plane), {0, 0, 1});
    AddSprite(ind, Sprite::Solid, {0.07f, 19.5f}, theme::kAccent.WithAlpha(0.55f),
              theme::kOrderIndicator);
    GameObject& glow = e.Create("Glow", &ind.transform());
    AddSprite(glow, Sprite::SoftCircle, {0.9f, 19.5f}, theme::kAccent.WithAlpha(0.18f),
              theme::kOrderIndicator);
    ind.SetActive(plane == kPlaneN);
  }

  // The four wells: a faint column with barely visible cell lines, turning with the hub.
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    GameObject& well = e.Create(std::string("Well") + WellName(plane), &hub.transform());
    well.transform().localRotation = Quat::AngleAxis(WellAngle(plane), {0, 0, 1});
    GameObject& column = e.Create("Column", &well.transform());
    column.transform().localPosition = {0, 12.5f, 0};
    AddSprite(column, Sprite::RoundRect, {5.0f, 20.0f}, Color{1, 1, 1, 0.06f}, theme::kOrderWell,
              0.25f);
    for (int c = 1; c < TetrisBlock::width; ++c) {
      GameObject& l = e.Create("GridColumn", &well.transform());
      l.transform().localPosition = {static_cast<float>(c) - 2.5f, 12.5f, 0};
      AddSprite(l, Sprite::Solid, {0.03f, 20.0f}, Color{1, 1, 1, 0.045f}, theme::kOrderGrid);
    }
    for (int r = 1; r < TetrisBlock::height; ++r) {
      GameObject& l = e.Create("GridRow", &well.transform());
      l.transform().localPosition = {0, static_cast<float>(r) + 2.5f, 0};
      AddSprite(l, Sprite::Solid, {5.0f, 0.03f}, Color{1, 1, 1, 0.045f}, theme::kOrderGrid);
    }
    // The game-over line above row 10, dashed, on every well: the test applies to all four.
    GameObject& limit = e.Create("GameOverLine", &well.transform());
    limit.transform().localPosition = {0, 10.5f + 3, 0};
    AddSprite(limit, Sprite::Dashes, {5.0f, 0.05f}, Color{1, 1, 1, 0.34f}, theme::kOrderGuide);
  }

  // The multiplier of each well, inside the hub at the edge facing that well (placed each frame
  // by WellBadge, since the hub turns and the labels stay upright).
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    GameObject& label = e.Create(std::string("Coefficient") + WellName(plane));
    auto& tm = label.AddComponent<TextMesh>();
    tm.text = "X1.0";
    tm.size = 0.85f;
    tm.bold = true;
    tm.color = theme::kTextDim;
    tm.outline = theme::kOutline;
    tm.outlineWidth = 3;
    tm.sortingOrder = theme::kOrderWorldText;
    board.coefficient[plane] = &tm;
    GameObject& arrow = e.Create(std::string("CoefficientArrow") + WellName(plane));
    auto& as =
        AddSprite(arrow, Sprite::Triangle, {0.5f, 0.5f}, theme::kTextDim, theme::kOrderWorldText);
    GameObject& pill = e.Create(std::string("CoefficientPill") + WellName(plane));
    auto& ps = AddSprite(pill, Sprite::RoundRect, {1, 1}, theme::kBadge, theme::kOrderBadge);
    auto& badge = label.AddComponent<WellBadge>();
    badge.hub = &hub.transform();
    badge.angle = WellAngle(plane);
    badge.label = &tm;
    badge.arrow = &as;
    badge.pill = &ps;
  }

  // The hub itself: a rounded square under everything that turns, slowly changing colour
  // through soft tones of the pieces' palette.
  GameObject& face = e.Create("HubFace", &hub.transform());
  AddSprite(face, Sprite::RoundRect, {4.8f, 4.8f}, theme::Hex(0x2B3A66), theme::kOrderWell, 0.6f);
  std::vector<Color> tones;
  for (Color c : {theme::kPieceJ, theme::kPieceT, theme::kPieceS, theme::kPieceI, theme::kPieceL})
    tones.push_back(Lerp(theme::Hex(0x1E2A47), c, 0.42f));
  face.AddComponent<ColorLerp>(0.45f, std::move(tones));
  GameObject& core = e.Create("HubCore", &hub.transform());
  AddSprite(core, Sprite::SoftCircle, {4.0f, 4.0f}, theme::kAccent.WithAlpha(0.22f),
            theme::kOrderGrid);

  // Fixed in the world: the outline of the active place.
  GameObject& frame = e.Create("ActiveFrame");
  frame.transform().localPosition = {2, 9.5f, 0};
  AddSprite(frame, Sprite::GlowFrame, {5.62f, 20.62f}, theme::kAccent.WithAlpha(0.85f),
            theme::kOrderFrame, 0.8f);
  return board;
}

Prefab GuideLineTemplate() {
  return Prefab{"GuideLine", [](Engine& e) -> GameObject& {
                  GameObject& o = e.Create("GuideLine");
                  auto& l = o.AddComponent<LineRenderer>();
                  l.width = 0.07f;
                  l.color = Color{1, 1, 1, 0.22f};
                  l.endColor = Color{1, 1, 1, 0.02f};
                  l.fadeToEnd = true;
                  l.sortingOrder = theme::kOrderGuide;
                  return o;
                }};
}

}  // namespace

Vec3 WellCellInHub(int plane, float c, float r) {
  return Quat::AngleAxis(WellAngle(plane), {0, 0, 1}) * Vec3{c - 2, r + 3, 0};
}

void BuildGameScene(Engine& e) {
  SceneBase base = BuildSceneBase(e);
  base.camera.transform().localPosition = kCameraPosition;
  base.camera.orthographicSize = CameraFit::FitOrthographicSize(1080, 1920);
  base.camera.gameObject().AddComponent<CameraFit>();
  Level& level = base.level;
  GameSaveManager& save = base.save;
  GameManager& gm = base.manager;

  Board board = BuildBoard(e);
  gm.scoreCoefficientEText = board.coefficient[kPlaneE];
  gm.scoreCoefficientSText = board.coefficient[kPlaneS];
  gm.scoreCoefficientWText = board.coefficient[kPlaneW];
  gm.scoreCoefficientNText = board.coefficient[kPlaneN];

  // The spawner, its preview holder beside the wells, and the card behind the preview.
  GameObject& spawnerObj = e.Create("Spawner");
  spawnerObj.transform().localPosition = kSpawnerPosition;
  GameObject& holder = e.Create("NextHolder", &spawnerObj.transform());
  auto& spawner = spawnerObj.AddComponent<SpawnTetromino>();
  spawner.tetrominoes = PieceTemplates();
  spawner.spawnerObj = &holder;
  spawner.center = board.hub;
  spawner.gameManager = &gm;
  GameObject& card = e.Create("NextCard");
  card.transform().localPosition = kSpawnerPosition;
  card.AddComponent<PreviewCard>().spawner = &spawner;  // centred on each preview
  AddSprite(card, Sprite::RoundRect, {3.6f, 2.6f}, Color{1, 1, 1, 0.07f}, theme::kOrderWell, 0.45f);
  GameObject& caption = e.Create("NextCaption");
  caption.transform().localPosition = kSpawnerPosition + Vec3{0, 1.85f, 0};
  auto& ct = caption.AddComponent<TextMesh>();
  ct.text = "NEXT";
  ct.size = 0.9f;
  ct.color = theme::kTextDim;
  ct.sortingOrder = theme::kOrderWorldText;

  GameObject& lineParentObj = e.Create("LineParent");
  lineParentObj.AddComponent<LineParent>().linePrefab = GuideLineTemplate();
  GameObject& ghostObj = e.Create("Ghost");
  auto& ghost = ghostObj.AddComponent<GhostPiece>();
  ghost.spawner = &spawner;
  ghost.lines = lineParentObj.GetComponent<LineParent>();
  ghost.cellObj = GhostCellTemplate();

  BuildHud(e, gm, level, spawner, save);

  // The player's records and the figures of this game, for the end panels' summary.
  e.Create("Stats").AddComponent<GameStats>().gameManager = &gm;
}

}  // namespace cw
