// The cursor shown on the screen, as the window system hands it out: a
// cursor handle of this layer names one captured image. The toolkit's bitmap
// draws it with DrawCursor, as Windows draws a cursor with its alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/types.h"

namespace desktop::x11 {

// Pre-multiplied 0xAARRGGBB words (colours already scaled by alpha), top-down rows.
struct CursorImage {
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  std::uint32_t Serial = 0;  // the server's number for this cursor
  std::vector<std::uint32_t> Pixels;
};

// Captures the cursor shown now and returns its handle (0 when it cannot be
// read). The same cursor shown again gives the same handle; the latest images
// are kept, so a handle stays good at least until many other cursors came.
Handle CaptureCursor();

// The image a handle of CaptureCursor names; nullptr when unknown.
const CursorImage* FindCursorImage(Handle cursor);

// Paints a pre-multiplied image over a 0xAARRGGBB raster with its top-left
// corner at (x, y), cut at the raster's edges: dst = src + dst * (255 - a) / 255
// per channel, so a raster that starts black receives the image's colours.
void DrawPremultiplied(const std::uint32_t* image, int imageWidth, int imageHeight, std::uint32_t* bits,
                       int width, int height, int x, int y);

// Paints the cursor named by `cursor` so (TBitmap::DrawIcon); false when the handle is unknown.
bool DrawCursor(Handle cursor, std::uint32_t* bits, int width, int height, int x, int y);

}  // namespace desktop::x11
