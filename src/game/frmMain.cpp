#include "frmMain.h"

#include <limits>

#include "numeric.h"
#include "platform.h"
#include "subMain.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

// Virtual-key codes of the keys the game answers to.
constexpr std::int16_t vbKeyEscape = 27;
constexpr std::int16_t vbKeyLeft = 37;
constexpr std::int16_t vbKeyUp = 38;
constexpr std::int16_t vbKeyRight = 39;
constexpr std::int16_t vbKeyDown = 40;
constexpr std::int16_t vbKeyD = 68;
constexpr std::int16_t vbKeyE = 69;
constexpr std::int16_t vbKeyF = 70;
constexpr std::int16_t vbKeyS = 83;

// The main loop's counters: passes in the current measuring window, and the tick at which
// that window opened (0: not yet taken).
std::int16_t FrameCount = 0;
std::int32_t TickBase = 0;

bool IsMovementKey(std::int16_t code) {
  return code == vbKeyE || code == vbKeyUp || code == vbKeyD || code == vbKeyDown ||
         code == vbKeyS || code == vbKeyLeft || code == vbKeyF || code == vbKeyRight;
}

void Steer(std::int32_t direction) {
  Players[0].Direction = direction;
  Players[0].Moving = True;
}

}  // namespace

void StartUp() {
  MapWidth = 75;
  MapHeight = 75;
  GameSpeed = 100;

  typPlayer& player = Players[0];
  player.X = 640;
  player.Y = 640;
  player.Active = True;
  player.Visible = True;
  player.MaxSpeed = 25;
  player.AimDistance = 100;
  player.Acceleration = 5;
  player.Direction = DirUp;

  frmMain.Show();
  DoEvents();

  LoadGraphics();
  DrawMap();
  UpdateBallTexture();

  FrameCount = 0;
  TickBase = 0;
}

void MainLoopPass() {
  RenderFrame();
  Delay(static_cast<double>(static_cast<std::int16_t>(100 - GameSpeed)));
  DoEvents();

  if (TickBase == 0) {
    TickBase = GetTickCount();
  }
  const std::int32_t Elapsed = TicksBetween(TickBase, GetTickCount());
  if (Elapsed >= 1000) {
    FPS = FrameCount;
    DrawFPS();
    FrameCount = 0;
    TickBase = 0;
  }
  // A window that never closes (a stopped clock) holds the count at its ceiling.
  if (FrameCount < std::numeric_limits<std::int16_t>::max()) {
    FrameCount = static_cast<std::int16_t>(FrameCount + 1);
  }
}

void Form_Load() {
  StartUp();
  while (Quitting != True) {
    MainLoopPass();
  }
}

void Form_Resize() {
  picMain.SetWidth(frmMain.ScaleWidth());
  picMain.SetHeight(frmMain.ScaleHeight());
  DoEvents();
  DrawMap();
}

void Form_Unload(std::int16_t& /*Cancel*/) {
  Quitting = True;
  UnloadGraphics();
  End();
}

void picMain_KeyDown(std::int16_t& KeyCode, std::int16_t& /*Shift*/) {
  if (KeyCode == vbKeyUp || KeyCode == vbKeyE) {
    Steer(DirUp);
  }
  if (KeyCode == vbKeyDown || KeyCode == vbKeyD) {
    Steer(DirDown);
  }
  if (KeyCode == vbKeyLeft || KeyCode == vbKeyS) {
    Steer(DirLeft);
  } else if (KeyCode == vbKeyRight || KeyCode == vbKeyF) {
    Steer(DirRight);
  }
  if (KeyCode == vbKeyEscape) {
    std::int16_t Cancel = 0;
    Form_Unload(Cancel);
  }
}

void picMain_KeyUp(std::int16_t& KeyCode, std::int16_t& /*Shift*/) {
  if (IsMovementKey(KeyCode)) {
    Players[0].Moving = False;
  }
}

void picMain_MouseMove(std::int16_t /*Button*/, std::int16_t /*Shift*/, float x, float /*y*/) {
  if (!IsPlayerIndex(CurrentPlayer)) {
    return;
  }
  const double offset = static_cast<double>(x) - static_cast<double>(picMain.ScaleWidth()) / 2;
  Players[static_cast<std::size_t>(CurrentPlayer)].Heading = RoundToInt16(offset);
}
