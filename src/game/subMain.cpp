#include "subMain.h"

#include <charconv>
#include <string>

#include "numeric.h"
#include "raster.h"
#include "subMap.h"
#include "subPlayers.h"

std::int16_t CurrentPlayer = 0;
std::int16_t Quitting = False;
std::int16_t GameSpeed = 0;
std::int16_t FPS = 0;

std::int32_t MapDC = 0;
std::int32_t FrameDC = 0;
std::int32_t ScreenDC = 0;
std::int32_t SpriteDC = 0;
std::int32_t PlayerMaskDC = 0;
std::int32_t PlayerDC = 0;
std::int32_t TileDC = 0;
std::array<std::int32_t, PlayerCount> BallMapDCs{};

namespace {

std::int32_t MapPixelWidth() {
  return std::int32_t{MapWidth} * 32;
}
std::int32_t MapPixelHeight() {
  return std::int32_t{MapHeight} * 32;
}

}  // namespace

void Delay(double milliseconds) {
  const std::int32_t Start = GetTickCount();
  // Busy on purpose: the wait pumps events once per tick reading and never sleeps.
  while (static_cast<double>(TicksBetween(Start, GetTickCount())) < milliseconds) {
    DoEvents();
  }
}

void LoadGraphics() {
  const std::string path = App.Path() + PathSeparator + "images" + PathSeparator;
  MapDC = CreateMapDC();
  PlayerMaskDC = PictureToDC(LoadPicture(path + "Player_Mask.bmp"));
  PlayerDC = PictureToDC(LoadPicture(path + "Player.bmp"));
  ScreenDC = picMain.hDC();
  FrameDC = CreateMapDC();
  // The scratch surface starts as a second, independent copy of the mask.
  SpriteDC = PictureToDC(LoadPicture(path + "Player_Mask.bmp"));
  TileDC = PictureToDC(LoadPicture(path + "TestTile.bmp"));
  for (std::int32_t& ballMap : BallMapDCs) {
    ballMap = PictureToDC(LoadPicture(path + "BallMap.bmp"));
  }
}

std::int32_t PictureToDC(const StdPicture& picture) {
  const std::int32_t surface = CreateCompatibleDC(frmMain.hDC());
  SelectObject(surface, picture.Handle);
  return surface;
}

std::int32_t CreateMapDC() {
  const std::int32_t store =
      CreateCompatibleBitmap(frmMain.hDC(), MapPixelWidth(), MapPixelHeight());
  const std::int32_t surface = CreateCompatibleDC(0);
  SelectObject(surface, store);
  return surface;
}

void UnloadGraphics() {
  for (std::int32_t* surface : {&MapDC, &PlayerMaskDC, &PlayerDC, &FrameDC, &TileDC, &SpriteDC}) {
    DeleteDC(*surface);
    *surface = 0;
  }
  for (std::int32_t& ballMap : BallMapDCs) {
    DeleteDC(ballMap);
    ballMap = 0;
  }
}

void RenderFrame() {
  BitBlt(FrameDC, 0, 0, MapPixelWidth(), MapPixelHeight(), MapDC, 0, 0, SRCCOPY);
  DrawPlayer();
  DrawCrosshair();

  // The camera puts the ball's centre on the drawing area's centre.
  const double W = picMain.ScaleWidth();
  const double H = picMain.ScaleHeight();
  const std::int32_t sourceY = RoundToInt32(static_cast<double>(Players[0].Y) - H / 2 + 16);
  const std::int32_t sourceX = RoundToInt32(static_cast<double>(Players[0].X) - W / 2 + 16);
  BitBlt(ScreenDC, 0, 0, MapPixelWidth(), MapPixelHeight(), FrameDC, sourceX, sourceY, SRCCOPY);

  DrawFPS();
  picMain.Refresh();
}

void DrawFPS() {
  // Built in place: the text is drawn every frame and must not allocate. The whole number is
  // drawn, however many digits it has: a count cut short would misreport fast machines.
  std::array<char, 16> text{'F', 'P', 'S', ':', ' '};
  const char* end = std::to_chars(text.data() + 5, text.data() + text.size(), FPS).ptr;
  const auto length = static_cast<std::int32_t>(end - text.data());
  TextOutA(ScreenDC, 0, 0, std::string_view(text.data(), static_cast<std::size_t>(length)), length);
}
