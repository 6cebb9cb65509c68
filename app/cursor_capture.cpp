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

// Row by row over the pixels' own memory: no copy.
std::int32_t SommeDesPixels(PixelView v) {
  if (v.Pixels == nullptr || v.Width <= 0 || v.Height <= 0) return 0;
  std::uint32_t somme = 0;
  for (int y = 0; y < v.Height; ++y) {
    somme += PixelChecksum({v.Pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(v.Stride),
                            static_cast<std::size_t>(v.Width)});
  }
  return static_cast<std::int32_t>(somme);
}

PixelView InterieurDe(const TBitmap& ABmp) {
  const std::uint32_t* pixels = ABmp.Bits();
  if (pixels == nullptr || ABmp.Width() < 3 || ABmp.Height() < 3) return {};
  return {pixels + ABmp.Width() + 1, ABmp.Width() - 2, ABmp.Height() - 2, ABmp.Width()};
}

std::int32_t TForm1::SommeDeControle(const TBitmap& ABmp) const {
  return SommeDesPixels({ABmp.Bits(), ABmp.Width(), ABmp.Height(), ABmp.Width()});
}

std::int32_t TForm1::SommeDeControleInterieure(const TBitmap& ABmp) const {
  return SommeDesPixels(InterieurDe(ABmp));
}

std::int32_t TForm1::CaptureCurseur() {
  DrawCursor(*CursorBmp);
  return SommeDeControle(*CursorBmp);
}
