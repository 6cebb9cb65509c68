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

std::int32_t TForm1::SommeDeControle(const TBitmap& ABmp) const {
  if (ABmp.Bits() == nullptr) return 0;
  const std::size_t nombre = static_cast<std::size_t>(ABmp.Width()) * static_cast<std::size_t>(ABmp.Height());
  return static_cast<std::int32_t>(PixelChecksum({ABmp.Bits(), nombre}));
}

std::int32_t TForm1::CaptureCurseur() {
  DrawCursor(*CursorBmp);
  return SommeDeControle(*CursorBmp);
}
