// Captured cursor images (XFixes) and their drawing with alpha.
#include "desktop/x11/cursor_image.h"

#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <deque>

#include "desktop/x11/connection.h"
#include "desktop/x11/handles.h"

namespace desktop::x11 {

namespace {

constexpr std::size_t kKeptImages = 32;

std::deque<CursorImage>& Images() {
  static std::deque<CursorImage> images;  // most recent first
  return images;
}

bool HaveXFixes(Display* display) {
  // Asked once, with the display of the first call; later calls reuse the answer.
  static const bool have = [display] {
    int event = 0;
    int error = 0;
    if (XFixesQueryExtension(display, &event, &error) == 0) return false;
    // The server answers a client's XFixes requests only after it told its version.
    int major = 0;
    int minor = 0;
    return XFixesQueryVersion(display, &major, &minor) != 0 && major >= 1;
  }();
  return have;
}

}  // namespace

Handle CaptureCursor() {
  Display* display = Connection();
  if (display == nullptr || !HaveXFixes(display)) return 0;
  XFixesCursorImage* shown = XFixesGetCursorImage(display);
  if (shown == nullptr) return 0;
  CursorImage image;
  image.Width = shown->width;
  image.Height = shown->height;
  image.HotX = shown->xhot;
  image.HotY = shown->yhot;
  image.Serial = static_cast<std::uint32_t>(shown->cursor_serial);
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
  // Xlib hands the 32-bit pixels out as unsigned long, sign-extended on 64-bit systems.
  for (std::size_t k = 0; k < image.Pixels.size(); ++k)
    image.Pixels[k] = static_cast<std::uint32_t>(shown->pixels[k]);
  // Size, hot spot, serial and pixels have all been copied by now, so Xlib's block can go.
  XFree(shown);

  auto& images = Images();
  // Dropping the older copy keeps serials unique and moves a cursor shown again to the front: 5,
  // 9, 7 becomes 7, 5, 9 when 7 is captured.
  std::erase_if(images, [&](const CursorImage& kept) { return kept.Serial == image.Serial; });
  images.push_front(std::move(image));
  // A call adds at most one image, so removing the one captured longest ago is enough to keep the
  // limit.
  if (images.size() > kKeptImages) images.pop_back();
  // Serial 0 is a real cursor too: the kind bits keep the handle non-zero.
  return MakeHandle(HandleKind::Cursor, images.front().Serial);
}

const CursorImage* FindCursorImage(Handle cursor) {
  if (KindOf(cursor) != HandleKind::Cursor) return nullptr;
  for (const CursorImage& image : Images()) {
    // The pointer is into the kept list: a later CaptureCursor may drop or replace this image, so
    // use it before capturing again. Looking an image up does not renew its place.
    if (image.Serial == NumberOf(cursor)) return &image;
  }
  return nullptr;
}

void DrawPremultiplied(const std::uint32_t* image, int imageWidth, int imageHeight, std::uint32_t* bits,
                       int width, int height, int x, int y) {
  if (image == nullptr || bits == nullptr) return;
  // Clipping in image coordinates: a 16 wide image at x = -3 on a 10 wide raster runs from column
  // 3 up to 13, landing on raster columns 0 to 9. An image wholly outside leaves an empty range.
  const int iFirst = std::max(0, -x);
  const int jFirst = std::max(0, -y);
  const int iEnd = std::min(imageWidth, width - x);
  const int jEnd = std::min(imageHeight, height - y);
  for (int j = jFirst; j < jEnd; ++j) {
    const std::uint32_t* src = image + static_cast<std::ptrdiff_t>(j) * imageWidth;
    // With a negative x this points before the row's first pixel; it is only used with i >= -x,
    // which leads back inside.
    std::uint32_t* dst = bits + static_cast<std::ptrdiff_t>(y + j) * width + x;
    for (int i = iFirst; i < iEnd; ++i) {
      const std::uint32_t s = src[i];
      const std::uint32_t keep = 255 - (s >> 24);
      std::uint32_t blended = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFFu;
        const std::uint32_t dc = (dst[i] >> shift) & 0xFFu;
        // The 127 rounds to nearest: source 100 with alpha 128 over 200 gives 100 + (200 * 127 +
        // 127) / 255 = 200. The cap stops a colour larger than its alpha from carrying into the
        // next channel. Alpha itself is blended the same way.
        blended |= std::min<std::uint32_t>(sc + (dc * keep + 127) / 255, 255) << shift;
      }
      dst[i] = blended;
    }
  }
}

bool DrawCursor(Handle cursor, std::uint32_t* bits, int width, int height, int x, int y) {
  const CursorImage* image = FindCursorImage(cursor);
  if (image == nullptr) return false;
  DrawPremultiplied(image->Pixels.data(), image->Width, image->Height, bits, width, height, x, y);
  return true;
}

}  // namespace desktop::x11
