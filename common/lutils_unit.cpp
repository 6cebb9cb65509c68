/*
 * Reads the pointer position, compares integers and draws one-pixel outlines into a bitmap, using
 * Min and Max to take corners in either order.
 */
#include "common/lutils_unit.h"

TPoint PositionSouris() { return Mouse.CursorPos(); }

std::int32_t Max(std::int32_t A, std::int32_t B) { return A >= B ? A : B; }

std::int32_t Min(std::int32_t A, std::int32_t B) { return A < B ? A : B; }

void DrawRectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor Color,
                   TBitmap& ABmp) {
  // 64-bit counters so that a corner at the end of the integer range cannot overflow.
  const std::int64_t xFrom = Min(X1, X2), xTo = Max(X1, X2);
  // Both ends are included: X1 = 5, X2 = 2 paints columns 2 to 5.
  for (std::int64_t X = xFrom; X <= xTo; ++X) ABmp.SetPixel(static_cast<int>(X), Y1, Color);
  for (std::int64_t X = xFrom; X <= xTo; ++X) ABmp.SetPixel(static_cast<int>(X), Y2, Color);
  const std::int64_t yFrom = Min(Y1, Y2), yTo = Max(Y1, Y2);
  // The sides repaint the corner pixels in the same colour.
  for (std::int64_t Y = yFrom; Y <= yTo; ++Y) ABmp.SetPixel(X1, static_cast<int>(Y), Color);
  for (std::int64_t Y = yFrom; Y <= yTo; ++Y) ABmp.SetPixel(X2, static_cast<int>(Y), Color);
}
