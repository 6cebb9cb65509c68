// The cursor query answers with the cursor shown now, whichever client set
// it, and the image is drawn with its alpha as Windows draws a cursor.
// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/cursor_image.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

// Adds up the three colour bytes of each pixel and leaves the alpha byte out: 0x40102030 gives 16
// + 32 + 48 = 96. A 32x32 image adds up to at most 1024 * 765, well within 32 bits. Moving pixels
// about does not change the sum, so tests that care about the picture itself compare the pixel
// vectors.
std::uint32_t Checksum(const std::vector<std::uint32_t>& pixels) {
  std::uint32_t sum = 0;
  for (std::uint32_t p : pixels) sum += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
  return sum;
}

// A 32x32 colour cursor, pre-multiplied: opaque green, half-transparent red
// (0x80800000, whose top bit Xlib sign-extends), a soft shadow and clear parts.
std::vector<std::uint32_t> ColourImage() {
  std::vector<std::uint32_t> image(32 * 32, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      std::uint32_t& p = image[static_cast<std::size_t>(y * 32 + x)];
      if (y < 16) {
        p = x < 16 ? 0xFF00FF00u : 0x80800000u;
      } else if (x == y) {
        p = 0xFF0000FFu;
      } else if (x + 1 == y) {
        // No colour byte may exceed the alpha in a pre-multiplied pixel: 0x10, 0x20 and 0x30 all
        // stay under 0x40.
        p = 0x40102030u;
      }
    }
  }
  return image;
}

// Uploads the pixels to a 32-bit deep pixmap and lets XRender make a cursor of it with its hot
// spot at 3,4. The image must hold 32 * 32 pixels, since the size is fixed here.
Cursor MakeColourCursor(Display* display, Window window, const std::vector<std::uint32_t>& image) {
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  const Pixmap pixmap = XCreatePixmap(display, window, 32, 32, 32);
  // XCreateImage wants a mutable char pointer, but XPutImage only reads through it, so the
  // caller's const pixels stay as they are. The last 0 lets Xlib work out the row length.
  XImage* ximage =
      XCreateImage(display, nullptr, 32, ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<std::uint32_t*>(image.data())), 32, 32, 32, 0);
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, 32, 32);
  XFreeGC(display, gc);
  // XDestroyImage frees the data along with the structure. These pixels belong to the caller's
  // vector, so the pointer is cleared first.
  ximage->data = nullptr;
  XDestroyImage(ximage);
  const Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
  const Cursor cursor = XRenderCreateCursor(display, picture, 3, 4);
  // The server's cursor does not depend on the picture and pixmap once it is made, so both can go.
  XRenderFreePicture(display, picture);
  XFreePixmap(display, pixmap);
  return cursor;
}

// The cursor image as the test's own connection reads it.
std::vector<std::uint32_t> ShownImage(Display* display, int& width, int& height) {
  int major = 0;
  int minor = 0;
  // XFixes expects a client to negotiate the version before its other requests.
  XFixesQueryVersion(display, &major, &minor);
  std::vector<std::uint32_t> pixels;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  // With no image, width and height keep the caller's values and the result is empty.
  if (image == nullptr) return pixels;
  width = image->width;
  height = image->height;
  // Xlib stores each 32-bit pixel in an unsigned long, which may be 64 bits wide. The pixels are
  // therefore narrowed one by one; a block copy would mix in the upper halves.
  for (int k = 0; k < width * height; ++k) pixels.push_back(static_cast<std::uint32_t>(image->pixels[k]));
  XFree(image);
  return pixels;
}

// What the program's cursor capture does: the query of the window under the
// pointer, then the cursor drawn on a black 32x32 bitmap.
struct Capture {
  // Stays 0, with black bits, when a step before the cursor query fails, so callers check it
  // before they compare pixels.
  Handle cursor = 0;
  std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(32 * 32, 0);
};

Capture CaptureAt(int x, int y) {
  Capture c;
  if (!desktop::SetCursorPos(x, y)) return c;
  TPoint at;
  if (!desktop::GetCursorPos(at) || at != TPoint{x, y}) return c;
  const Handle window = desktop::WindowFromPoint(at);
  if (!desktop::IsWindow(window)) return c;
  const std::uint32_t thread = desktop::GetWindowThreadProcessId(window);
  // Input is attached only for a window of another thread. Windows of other X clients report the
  // caller's own thread id, as WindowUnderPointerIsItsTopLevel checks, so they skip this step.
  if (thread != desktop::GetCurrentThreadId() &&
      !desktop::AttachThreadInput(desktop::GetCurrentThreadId(), thread, true)) {
    return c;
  }
  c.cursor = desktop::GetCursor();
  desktop::x11::DrawCursor(c.cursor, c.bits.data(), 32, 32, 0, 0);
  return c;
}

class X11Cursor : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a display.
  void SetUp() override { ASSERT_NE(client.display(), nullptr) << "no X display"; }
  TestClient client;
};

TEST_F(X11Cursor, PointerMovesWhereAsked) {
  for (const TPoint p : {TPoint{10, 20}, TPoint{640, 480}, TPoint{0, 0}}) {
    ASSERT_TRUE(desktop::SetCursorPos(p.X, p.Y));
    TPoint at;
    ASSERT_TRUE(desktop::GetCursorPos(at));
    EXPECT_EQ(at, p);
    // The other clients see it too: it went through the server's input path.
    EXPECT_EQ(client.Pointer(), p);
  }
}

TEST_F(X11Cursor, WindowUnderPointerIsItsTopLevel) {
  TestClient::WindowSpec spec;
  spec.X = 300;
  spec.Y = 300;
  const Window w = client.Create(spec);
  ASSERT_TRUE(client.Show(w));
  const TPoint inside = client.RootPosition(w);
  const Handle found = desktop::WindowFromPoint({inside.X + 10, inside.Y + 10});
  // The answer is the top-level window, which need not be the client's own window: a window
  // manager may have put a frame around it.
  EXPECT_EQ(found, client.TopLevel(w));
  EXPECT_TRUE(desktop::IsWindow(found));
  EXPECT_EQ(desktop::GetWindowThreadProcessId(found), desktop::GetCurrentThreadId());
  EXPECT_NE(desktop::GetCurrentThreadId(), 0u);
  // Off every window: the root, still a window.
  EXPECT_EQ(desktop::WindowFromPoint({5, 1000}), client.root());
}

TEST_F(X11Cursor, ColourAndThemeCursorsOfAnotherClient) {
  const std::vector<std::uint32_t> colour = ColourImage();
  TestClient::WindowSpec left;
  left.X = 100;
  left.Y = 200;
  TestClient::WindowSpec right;
  right.X = 500;
  right.Y = 200;
  const Window a = client.Create(left);
  const Window b = client.Create(right);
  XDefineCursor(client.display(), a, MakeColourCursor(client.display(), a, colour));
  XDefineCursor(client.display(), b, XCreateFontCursor(client.display(), XC_hand2));
  ASSERT_TRUE(client.Show(a));
  ASSERT_TRUE(client.Show(b));
  const TPoint overA = client.RootPosition(a);
  const TPoint overB = client.RootPosition(b);

  const Capture colourCapture = CaptureAt(overA.X + 50, overA.Y + 50);
  ASSERT_NE(colourCapture.cursor, 0u);
  // Equality also shows that the image's corner lands at 0,0: the hot spot does not shift the
  // drawing.
  EXPECT_EQ(colourCapture.bits, colour) << "drawn from black, the image keeps its pre-multiplied pixels";
  const desktop::x11::CursorImage* image = desktop::x11::FindCursorImage(colourCapture.cursor);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->HotX, 3);
  EXPECT_EQ(image->HotY, 4);

  const Capture themeCapture = CaptureAt(overB.X + 50, overB.Y + 50);
  ASSERT_NE(themeCapture.cursor, 0u);
  EXPECT_NE(themeCapture.cursor, colourCapture.cursor);
  int width = 0;
  int height = 0;
  // Read while the pointer still rests over the second window, because XFixes gives only the
  // cursor shown now.
  const std::vector<std::uint32_t> shown = ShownImage(client.display(), width, height);
  ASSERT_FALSE(shown.empty());
  // The theme decides the size of this cursor, so the expected bitmap is drawn from what the
  // server shows, cut or padded to 32x32.
  std::vector<std::uint32_t> expected(32 * 32, 0);
  desktop::x11::DrawPremultiplied(shown.data(), width, height, expected.data(), 32, 32, 0, 0);
  EXPECT_EQ(themeCapture.bits, expected);
  // Two black bitmaps would also be equal, so the drawing must have left some colour.
  EXPECT_NE(Checksum(themeCapture.bits), 0u);
  EXPECT_NE(Checksum(themeCapture.bits), Checksum(colourCapture.bits));

  // Back and forth: the same cursor gives the same handle and the same checksum.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Another spot in the same window: the handle must follow the cursor, not the position.
    const Capture again = CaptureAt(overA.X + 20, overA.Y + 30);
    EXPECT_EQ(again.cursor, colourCapture.cursor);
    EXPECT_EQ(Checksum(again.bits), Checksum(colourCapture.bits));
    const Capture themeAgain = CaptureAt(overB.X + 20, overB.Y + 30);
    EXPECT_EQ(themeAgain.cursor, themeCapture.cursor);
    EXPECT_EQ(Checksum(themeAgain.bits), Checksum(themeCapture.bits));
  }
}

TEST(X11CursorDrawing, PremultipliedOverTheRaster) {
  // Each byte becomes source + before * (255 - alpha) / 255, rounded and held at 255. For the
  // shadow, alpha is 64 and 200 * 191 / 255 = 149.8, so grey 0xC8 turns into 0x96. In the last
  // case 255 + 127 is cut to 255.
  const struct {
    const char* what;
    std::uint32_t source;
    std::uint32_t before;
    std::uint32_t after;
  } kCases[] = {
      {"clear keeps", 0x00000000, 0x00102030, 0x00102030},
      {"opaque replaces", 0xFFABCDEF, 0x00102030, 0xFFABCDEF},
      {"half red from black", 0x80800000, 0x00000000, 0x80800000},
      {"half white over white", 0x80808080, 0x00FFFFFF, 0x80FFFFFF},
      {"shadow over grey", 0x40000000, 0x00C8C8C8, 0x40969696},
      {"sums stay within a byte", 0x80FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::uint32_t pixel = c.before;
    desktop::x11::DrawPremultiplied(&c.source, 1, 1, &pixel, 1, 1, 0, 0);
    EXPECT_EQ(pixel, c.after);
  }
}

TEST(X11CursorDrawing, CutAtTheRasterEdges) {
  // A 3x3 image of distinct opaque pixels, placed so that parts fall off each side.
  std::vector<std::uint32_t> image;
  for (std::uint32_t k = 1; k <= 9; ++k) image.push_back(0xFF000000u | k);
  // x and y say where the image's top left corner goes. At -1,-1 the raster's first pixel is the
  // image's middle one, 5, which gives 5, 6, 8, 9. At -2,1 only the image's last column and first
  // row remain, so 3 lands at the lower left.
  const struct {
    int x, y;
    std::vector<std::uint32_t> after;  // 2x2 raster, low bytes
  } kCases[] = {
      {0, 0, {1, 2, 4, 5}},  {-1, -1, {5, 6, 8, 9}}, {1, 1, {0, 0, 0, 1}},
      {-2, 1, {0, 0, 3, 0}}, {2, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    std::vector<std::uint32_t> raster(4, 0);
    desktop::x11::DrawPremultiplied(image.data(), 3, 3, raster.data(), 2, 2, c.x, c.y);
    // Drawn pixels carry alpha 0xFF and untouched ones are 0; the mask leaves just the pixel's
    // number.
    for (std::uint32_t& p : raster) p &= 0xFFu;
    EXPECT_EQ(raster, c.after);
  }
}

TEST(X11CursorDrawing, UnknownHandleDrawsNothing) {
  // Filled with 7 rather than 0, so that even clearing the raster would be noticed.
  std::vector<std::uint32_t> raster(4, 7);
  EXPECT_FALSE(desktop::x11::DrawCursor(0, raster.data(), 2, 2, 0, 0));
  EXPECT_FALSE(desktop::x11::DrawCursor(0x1234, raster.data(), 2, 2, 0, 0));
  EXPECT_EQ(raster, std::vector<std::uint32_t>(4, 7));
}

}  // namespace
