// The image of the cursor shown now, and the pixel checksum of a bitmap.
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

std::int32_t TForm1::SommeDeControle(const TBitmap& ABmp) const {
  // The sum wraps modulo 2^32, so the order of the pixels does not matter.
  std::uint32_t somme = 0;
  const std::uint32_t* pixel = ABmp.Bits();
  if (pixel == nullptr) return 0;
  const std::size_t nombre = static_cast<std::size_t>(ABmp.Width()) * static_cast<std::size_t>(ABmp.Height());
  for (std::size_t i = 0; i < nombre; ++i) {
    const std::uint32_t p = pixel[i];
    somme += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
  }
  return static_cast<std::int32_t>(somme);
}

std::int32_t TForm1::CaptureCurseur() {
  DrawCursor(*CursorBmp);
  return SommeDeControle(*CursorBmp);
}
