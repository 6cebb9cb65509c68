// The image of the cursor shown now, and the pixel checksum of a bitmap.
#include "desktop/pixels.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

TCursorInfo GetCursorInfo2() {
  TCursorInfo info{};
  TPoint position;
  if (!GetCursorPos(position)) return info;
  info.ptScreenPos = position;

  const Handle fenetre = WindowFromPoint(position);
  if (!IsWindow(fenetre)) return info;
  const std::uint32_t sonThread = GetWindowThreadProcessId(fenetre);
  const std::uint32_t notreThread = GetCurrentThreadId();
  if (sonThread == notreThread) {
    info.hCursor = GetCursor();
    return info;
  }
  // While attached, GetCursor answers for the other thread's input state.
  if (!AttachThreadInput(notreThread, sonThread, true)) return info;
  info.hCursor = GetCursor();
  AttachThreadInput(notreThread, sonThread, false);
  return info;
}

void DrawCursor(TBitmap& ABmp) {
  const TCursorInfo info = GetCursorInfo2();
  TIcon MyCursor;
  if (info.hCursor == 0) return;
  // Start from black so that a cursor's soft edges are not blended again
  // over an earlier capture: the same cursor must always give the same checksum.
  ABmp.Clear();
  MyCursor.SetHandle(info.hCursor);
  ABmp.DrawIcon(0, 0, MyCursor);
}

namespace {

// The checksum of the pixels in columns [left, right) and rows [top, bottom),
// row by row over the bitmap's own memory: no copy.
std::int32_t Somme(const TBitmap& ABmp, int left, int top, int right, int bottom) {
  const std::uint32_t* pixels = ABmp.Bits();
  if (pixels == nullptr || left >= right || top >= bottom) return 0;
  const auto largeur = static_cast<std::size_t>(ABmp.Width());
  std::uint32_t somme = 0;
  for (int y = top; y < bottom; ++y) {
    somme += PixelChecksum({pixels + static_cast<std::size_t>(y) * largeur + static_cast<std::size_t>(left),
                            static_cast<std::size_t>(right - left)});
  }
  return static_cast<std::int32_t>(somme);
}

}  // namespace

std::int32_t TForm1::SommeDeControle(const TBitmap& ABmp) const {
  return Somme(ABmp, 0, 0, ABmp.Width(), ABmp.Height());
}

std::int32_t TForm1::SommeDeControleInterieure(const TBitmap& ABmp) const {
  return Somme(ABmp, 1, 1, ABmp.Width() - 1, ABmp.Height() - 1);
}

std::int32_t TForm1::CaptureCurseur() {
  DrawCursor(*CursorBmp);
  return SommeDeControle(*CursorBmp);
}
