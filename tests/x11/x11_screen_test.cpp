// Screen capture into a bitmap, a bitmap painted on the screen, the red line;
// from and onto the root, and from and onto the game's window as where the
// root has no pixels (rootless Xwayland), forced here on Xvfb.

// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/bitmap_dc.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/screen_reader.h"
#include "tests/x11/test_client.h"

namespace {

using desktop::x11::ScreenSource;
using x11test::Pattern;
using x11test::ScreenResize;
using x11test::TestClient;

constexpr const char* kGameTitle = "Patterned game";

// The game's window: 64 x 48 at (300, 250), its background the pattern.
TestClient::WindowSpec PatternedGame(const char* title) {
  TestClient::WindowSpec spec;
  spec.X = 300;
  spec.Y = 250;
  spec.Width = 64;
  spec.Height = 48;
  spec.Patterned = true;
  spec.NetTitle = title;
  return spec;
}

// A bitmap as the toolkit keeps one: its pixels and a device context naming them.
struct Bitmap {
  Bitmap(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w) * h, 0) {
    dc.SetBuffer(bits.data(), w, h);
  }
  std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y * width + x)]; }
  int width;
  int height;
  std::vector<std::uint32_t> bits;
  desktop::x11::BitmapDc dc;
};

class X11Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(client.display(), nullptr) << "no X display";
    patterned = client.Create(PatternedGame(kGameTitle));
    ASSERT_TRUE(client.Show(patterned));
    at = client.RootPosition(patterned);
    // The server paints the background on mapping: wait until it shows.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] { return client.ReadScreen(at.X, at.Y, 1, 1) == std::vector{Pattern(0, 0)}; }));
  }
  void TearDown() override { desktop::x11::SetPlatformScreenSource(ScreenSource::Choose); }

  // The platform's screen from that source, the patterned window its game
  // (found by its title), the window's own pattern back everywhere.
  void UseSource(ScreenSource source) {
    desktop::x11::SetPlatformScreenSource(source);
    ASSERT_EQ(desktop::FindWindowA(nullptr, kGameTitle), patterned);
    XClearWindow(client.display(), patterned);
    XSync(client.display(), False);
  }

  void PaintBitmapOverTheWindow();
  void DrawRedLine();

  TestClient client;
  Window patterned = None;
  TPoint at;
};

TEST_F(X11Screen, CaptureGivesThePixelsShown) {
  const Handle screen = desktop::GetDC(0);
  ASSERT_NE(screen, 0u);
  const struct {
    const char* what;
    int width, height;  // of the bitmap
    int x, y;           // where in the bitmap
    int sx, sy;         // where in the window
    int w, h;
  } kCases[] = {
      {"whole window", 64, 48, 0, 0, 0, 0, 64, 48},
      {"a part into the middle", 40, 40, 5, 7, 10, 12, 20, 16},
      {"past the bitmap's edge", 16, 16, 8, 8, 0, 0, 16, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bitmap b(c.width, c.height);
    ASSERT_TRUE(
        desktop::BitBlt(b.dc.Get(), c.x, c.y, c.w, c.h, screen, at.X + c.sx, at.Y + c.sy, desktop::kSrcCopy));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const std::uint32_t expected = inside ? Pattern(x - c.x + c.sx, y - c.y + c.sy) : 0u;
        ASSERT_EQ(b.At(x, y), expected) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(desktop::ReleaseDC(0, screen), 1);
}

TEST_F(X11Screen, SharedMemoryAndPlainReadsAgree) {
  for (const bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "MIT-SHM" : "XGetImage");
    desktop::x11::ScreenReader reader(client.display(), shm);
    for (int round = 0; round < 2; ++round) {  // a second read reuses the segment
      std::vector<std::uint32_t> pixels(64 * 48, 0xDEADBEEF);
      ASSERT_TRUE(reader.Read(at.X, at.Y, 64, 48, pixels.data(), 64));
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(pixels[static_cast<std::size_t>(y * 64 + x)], Pattern(x, y));
      }
    }
    EXPECT_EQ(reader.UsesSharedMemory(), shm) << "Xvfb offers MIT-SHM to local clients";
  }
}

TEST_F(X11Screen, OffTheScreenReadsBlack) {
  desktop::x11::ScreenReader reader(client.display(), true);
  const int right = DisplayWidth(client.display(), DefaultScreen(client.display()));
  std::vector<std::uint32_t> pixels(8 * 4, 0xDEADBEEF);
  ASSERT_TRUE(reader.Read(right - 4, 0, 8, 4, pixels.data(), 8));
  const std::vector<std::uint32_t> shown = client.ReadScreen(right - 4, 0, 4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t expected = x < 4 ? shown[static_cast<std::size_t>(y * 4 + x)] : 0u;
      EXPECT_EQ(pixels[static_cast<std::size_t>(y * 8 + x)], expected) << x << "," << y;
    }
  }
  std::vector<std::uint32_t> none(4, 0xDEADBEEF);
  ASSERT_TRUE(reader.Read(-10, -10, 2, 2, none.data(), 2));
  EXPECT_EQ(none, std::vector<std::uint32_t>(4, 0u));
}

// The screen changes size (a new resolution, a game switching the video
// mode) after the platform's connection was opened: captures follow it both
// ways, through the same reader. Xvfb's one output, "screen", can shrink and
// grow back to the size the server started with.
TEST_F(X11Screen, CapturesFollowTheScreenSize) {
  const int width = DisplayWidth(client.display(), DefaultScreen(client.display()));
  const int height = DisplayHeight(client.display(), DefaultScreen(client.display()));
  ASSERT_GE(width, 1200);
  ASSERT_GE(height, 900);
  const ScreenResize screenSize(client.display());

  const Handle screen = desktop::GetDC(0);
  Bitmap across(20, 4);
  ASSERT_TRUE(desktop::BitBlt(across.dc.Get(), 0, 0, 20, 4, screen, 790, 10, desktop::kSrcCopy));

  ASSERT_TRUE(screenSize.Resize("--output screen --off --fb 800x600"))
      << "xrandr (x11-xserver-utils) could not resize";
  // Across the new right edge: what is left of the screen, black beyond.
  ASSERT_TRUE(desktop::BitBlt(across.dc.Get(), 0, 0, 20, 4, screen, 790, 10, desktop::kSrcCopy));
  const std::vector<std::uint32_t> shown = client.ReadScreen(790, 10, 10, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(across.At(x, y), x < 10 ? shown[static_cast<std::size_t>(y * 10 + x)] : 0u) << x << "," << y;
    }
  }

  // Grown back: a window past the old edge is read whole.
  ASSERT_TRUE(screenSize.Restore());
  TestClient::WindowSpec spec;
  spec.X = 1000;
  spec.Y = 700;
  spec.Width = 64;
  spec.Height = 48;
  spec.Patterned = true;
  const Window far = client.Create(spec);
  ASSERT_TRUE(client.Show(far));
  const TPoint farAt = client.RootPosition(far);
  ASSERT_GT(farAt.X, 800);
  ASSERT_TRUE(x11test::WaitUntil(
      [&] { return client.ReadScreen(farAt.X, farAt.Y, 1, 1) == std::vector{Pattern(0, 0)}; }));
  Bitmap whole(64, 48);
  ASSERT_TRUE(desktop::BitBlt(whole.dc.Get(), 0, 0, 64, 48, screen, farAt.X, farAt.Y, desktop::kSrcCopy));
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(whole.At(x, y), Pattern(x, y)) << x << "," << y;
  }
  desktop::ReleaseDC(0, screen);
}

TEST_F(X11Screen, BitmapPaintedOverTheWindows) {
  for (const ScreenSource source : {ScreenSource::Root, ScreenSource::GameWindow}) {
    SCOPED_TRACE(source == ScreenSource::Root ? "on the root" : "on the game's window");
    ASSERT_NO_FATAL_FAILURE(UseSource(source));
    ASSERT_NO_FATAL_FAILURE(PaintBitmapOverTheWindow());
  }
}

void X11Screen::PaintBitmapOverTheWindow() {
  Bitmap b(20, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x)
      b.bits[static_cast<std::size_t>(y * 20 + x)] = 0xFF000000u | Pattern(x + 7, y + 9);
  }
  const Handle screen = desktop::GetDC(0);
  ASSERT_TRUE(desktop::BitBlt(screen, at.X + 30, at.Y + 20, 20, 10, b.dc.Get(), 0, 0, desktop::kSrcCopy));
  desktop::ReleaseDC(0, screen);
  const std::vector<std::uint32_t> shown = client.ReadScreen(at.X + 29, at.Y + 20, 22, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 22; ++x) {
      // One column of the window's own pattern on either side.
      const std::uint32_t expected = x == 0 || x == 21 ? Pattern(29 + x, 20 + y) : Pattern(x - 1 + 7, y + 9);
      ASSERT_EQ(shown[static_cast<std::size_t>(y * 22 + x)], expected) << x << "," << y;
    }
  }
}

TEST_F(X11Screen, RedLineAsTheWindowSystemDrawsIt) {
  for (const ScreenSource source : {ScreenSource::Root, ScreenSource::GameWindow}) {
    SCOPED_TRACE(source == ScreenSource::Root ? "on the root" : "on the game's window");
    ASSERT_NO_FATAL_FAILURE(UseSource(source));
    ASSERT_NO_FATAL_FAILURE(DrawRedLine());
  }
}

void X11Screen::DrawRedLine() {
  // A 2-pixel pen along y covers the rows y-1 and y, from the start to just before the end.
  const int x0 = at.X + 10;
  const int x1 = at.X + 40;
  const int y = at.Y + 20;
  const Handle screen = desktop::GetDC(0);
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  const Handle previous = desktop::SelectObject(screen, pen);
  EXPECT_NE(previous, 0u);
  ASSERT_TRUE(desktop::MoveToEx(screen, x0, y));
  ASSERT_TRUE(desktop::LineTo(screen, x1, y));
  EXPECT_EQ(desktop::SelectObject(screen, previous), pen);
  EXPECT_TRUE(desktop::DeleteObject(pen));
  EXPECT_FALSE(desktop::DeleteObject(pen));
  desktop::ReleaseDC(0, screen);

  const std::vector<std::uint32_t> shown = client.ReadScreen(x0 - 2, y - 3, 36, 6);
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 36; ++i) {
      const int x = x0 - 2 + i;
      const int row = y - 3 + j;
      const bool red = x >= x0 && x < x1 && (row == y - 1 || row == y);
      const std::uint32_t expected = red ? 0xFF0000u : Pattern(x - at.X, row - at.Y);
      ASSERT_EQ(shown[static_cast<std::size_t>(j * 36 + i)], expected) << x << "," << row;
    }
  }
}

// Where the root has no pixels the game's window gives its own, at the
// screen rectangle translated into it, black off it; its place comes from its
// events, so a read costs one request and no question about where it is.
TEST_F(X11Screen, CaptureFromTheGameWindow) {
  Display* display = desktop::x11::Connection();
  for (const bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "MIT-SHM" : "XGetImage");
    desktop::x11::ScreenReader reader(display, shm, ScreenSource::GameWindow);
    reader.SetGameWindow(patterned);
    EXPECT_TRUE(reader.ReadsGameWindow());
    // Across the window's left and top edges.
    const int x = at.X - 6;
    const int y = at.Y - 4;
    constexpr int w = 30;
    constexpr int h = 20;
    for (int round = 0; round < 2; ++round) {
      std::vector<std::uint32_t> pixels(w * h, 0xDEADBEEF);
      const unsigned long before = NextRequest(display);
      ASSERT_TRUE(reader.Read(x, y, w, h, pixels.data(), w));
      if (round == 1) {
        EXPECT_EQ(NextRequest(display) - before, 1u) << "one request a read";
      }
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const int wx = x + i - at.X;
          const int wy = y + j - at.Y;
          const std::uint32_t expected = wx >= 0 && wy >= 0 ? Pattern(wx, wy) : 0u;
          ASSERT_EQ(pixels[static_cast<std::size_t>(j * w + i)], expected) << i << "," << j;
        }
      }
    }
    EXPECT_EQ(reader.UsesSharedMemory(), shm);
  }
}

TEST_F(X11Screen, TheGameWindowIsFollowedAsItMoves) {
  Display* display = desktop::x11::Connection();
  desktop::x11::ScreenReader reader(display, true, ScreenSource::GameWindow);
  reader.SetGameWindow(patterned);
  std::vector<std::uint32_t> pixels(64 * 48, 0);
  ASSERT_TRUE(reader.Read(at.X, at.Y, 64, 48, pixels.data(), 64));
  XMoveWindow(client.display(), patterned, at.X + 170, at.Y + 90);
  XSync(client.display(), False);
  ASSERT_TRUE(x11test::WaitUntil([&] { return client.RootPosition(patterned) != at; }));
  const TPoint moved = client.RootPosition(patterned);
  const auto whole = [&] {
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (pixels[static_cast<std::size_t>(y * 64 + x)] != Pattern(x, y)) return false;
      }
    }
    return true;
  };
  // A window manager tells where the frame went a little after the move.
  EXPECT_TRUE(x11test::WaitUntil(
      [&] { return reader.Read(moved.X, moved.Y, 64, 48, pixels.data(), 64) && whole(); }));
  const unsigned long before = NextRequest(display);
  ASSERT_TRUE(reader.Read(moved.X, moved.Y, 64, 48, pixels.data(), 64));
  EXPECT_EQ(NextRequest(display) - before, 1u) << "one request a read, moved or not";
  EXPECT_TRUE(whole());
}

// On an X server of its own, the reader keeps the root: a window over the
// game shows in the capture there, as it always did.
TEST_F(X11Screen, AnXServerOfItsOwnKeepsTheRoot) {
  EXPECT_FALSE(desktop::x11::IsXwayland(desktop::x11::Connection()));
  EXPECT_TRUE(desktop::x11::RootHasPixels(desktop::x11::Connection()));
  TestClient::WindowSpec spec;
  spec.X = at.X + 32;
  spec.Y = at.Y;
  spec.Width = 100;
  spec.Height = 100;
  spec.Background = 0x123456;
  const Window over = client.Create(spec);
  ASSERT_TRUE(client.Show(over));
  const TPoint overAt = client.RootPosition(over);
  // Under a window manager the frame's title bar comes first: a row of the window's own.
  const int row = overAt.Y + 2;
  ASSERT_LT(overAt.X, at.X + 64);
  ASSERT_LT(row, at.Y + 48);
  desktop::x11::ScreenReader reader(desktop::x11::Connection(), true);
  reader.SetGameWindow(patterned);
  std::vector<std::uint32_t> pixels(64, 0);
  ASSERT_TRUE(x11test::WaitUntil(
      [&] { return reader.Read(at.X, row, 64, 1, pixels.data(), 64) && pixels[63] == 0x123456u; }));
  EXPECT_FALSE(reader.ReadsGameWindow());
  EXPECT_EQ(pixels[0], Pattern(0, row - at.Y));
}

// The bobber's framed capture copied back: the frame lands on the capture's
// outermost pixels only, never inside them, where the watch looks.
TEST_F(X11Screen, FramedCaptureCopiedBackLeavesTheInsideAlone) {
  for (const ScreenSource source : {ScreenSource::Root, ScreenSource::GameWindow}) {
    SCOPED_TRACE(source == ScreenSource::Root ? "on the root" : "on the game's window");
    ASSERT_NO_FATAL_FAILURE(UseSource(source));
    constexpr int w = 30;
    constexpr int h = 22;
    const TPoint zone{at.X + 10, at.Y + 8};
    const Handle screen = desktop::GetDC(0);
    Bitmap framed(w, h);
    ASSERT_TRUE(desktop::BitBlt(framed.dc.Get(), 0, 0, w, h, screen, zone.X, zone.Y, desktop::kSrcCopy));
    const auto ring = [](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (ring(x, y)) framed.bits[static_cast<std::size_t>(y * w + x)] = 0xFF0000u;
      }
    }
    ASSERT_TRUE(desktop::BitBlt(screen, zone.X, zone.Y, w, h, framed.dc.Get(), 0, 0, desktop::kSrcCopy));
    Bitmap sample(w, h);
    ASSERT_TRUE(desktop::BitBlt(sample.dc.Get(), 0, 0, w, h, screen, zone.X, zone.Y, desktop::kSrcCopy));
    desktop::ReleaseDC(0, screen);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t expected = ring(x, y) ? 0xFF0000u : Pattern(zone.X - at.X + x, zone.Y - at.Y + y);
        ASSERT_EQ(sample.At(x, y), expected) << x << "," << y;
      }
    }
  }
}

// A game window of 32 bits a pixel (with alpha): read as 0x00RRGGBB, drawn
// on opaque.
TEST_F(X11Screen, AGameWindowOf32Bits) {
  Display* display = client.display();
  XVisualInfo info{};
  if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) == 0)
    GTEST_SKIP() << "the server offers no 32-bit visual";
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display, client.root(), info.visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = 0;
  constexpr int w = 40;
  constexpr int h = 30;
  const Window deep = XCreateWindow(display, client.root(), 500, 400, w, h, 0, 32, InputOutput, info.visual,
                                    CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  const std::string title = "Deep game";
  XChangeProperty(display, deep, client.Intern("_NET_WM_NAME"), client.Intern("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XMapRaised(display, deep);
  XSync(display, False);
  ASSERT_TRUE(x11test::WaitUntil([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, deep, &a) != 0 && a.map_state == IsViewable;
  }));
  XImage* image = XCreateImage(display, info.visual, 32, ZPixmap, 0, nullptr, w, h, 32, 0);
  std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) * h);
  image->data = data.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) XPutPixel(image, x, y, 0xFF000000ul | Pattern(x, y));
  }
  const GC gc = XCreateGC(display, deep, 0, nullptr);
  const auto paint = [&] {
    XPutImage(display, deep, gc, image, 0, 0, 0, 0, w, h);
    XSync(display, False);
  };
  paint();
  const TPoint deepAt = client.RootPosition(deep);

  desktop::x11::ScreenReader reader(desktop::x11::Connection(), true, ScreenSource::GameWindow);
  reader.SetGameWindow(deep);
  std::vector<std::uint32_t> pixels(w * h, 0xDEADBEEF);
  ASSERT_TRUE(reader.Read(deepAt.X, deepAt.Y, w, h, pixels.data(), w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * w + x)], Pattern(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(reader.UsesSharedMemory());

  desktop::x11::SetPlatformScreenSource(ScreenSource::GameWindow);
  ASSERT_EQ(desktop::FindWindowA(nullptr, title.c_str()), deep);
  const Handle screen = desktop::GetDC(0);
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  desktop::SelectObject(screen, pen);
  ASSERT_TRUE(desktop::MoveToEx(screen, deepAt.X + 5, deepAt.Y + 10));
  ASSERT_TRUE(desktop::LineTo(screen, deepAt.X + 25, deepAt.Y + 10));
  desktop::ReleaseDC(0, screen);
  desktop::DeleteObject(pen);
  XImage* shown = XGetImage(display, deep, 0, 0, w, h, AllPlanes, ZPixmap);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(XGetPixel(shown, 10, 10)), 0xFFFF0000u) << "opaque red";
  EXPECT_EQ(static_cast<std::uint32_t>(XGetPixel(shown, 10, 12)), 0xFF000000u | Pattern(10, 12));
  XDestroyImage(shown);
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XDestroyWindow(display, deep);
  XFreeColormap(display, attributes.colormap);
  XSync(display, False);
}

// The game's window read and drawn on through the platform's own screen, as
// it chooses its source: the root on an X server of its own, the window on
// rootless Xwayland. Nothing here relies on the root's pixels, on a window
// manager's frame or on where the window goes (sway tiles it at its size),
// so the same test runs under Xvfb and in a Wayland session.
TEST(X11GameWindow, ReadAndDrawnOnWhereverTheScreenIs) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  const Window game = client.Create(PatternedGame("Patterned game under any server"));
  XMapRaised(client.display(), game);
  XSync(client.display(), False);
  // The window's own pixels, read from it: the background repeats the pattern over any size.
  const auto own = [&](int x, int y) -> std::optional<std::uint32_t> {
    XImage* image = XGetImage(client.display(), game, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
  };
  int width = 0;
  int height = 0;
  ASSERT_TRUE(x11test::WaitUntil([&] {
    XWindowAttributes a{};
    if (XGetWindowAttributes(client.display(), game, &a) == 0 || a.map_state != IsViewable) return false;
    width = a.width;
    height = a.height;
    return own(0, 0) == Pattern(0, 0) &&
           own(width - 1, height - 1) == Pattern((width - 1) % 64, (height - 1) % 48);
  }));
  ASSERT_GE(width, 40);
  ASSERT_GE(height, 30);
  // Once it stopped moving (a compositor places it after mapping).
  TPoint at = client.RootPosition(game);
  ASSERT_TRUE(x11test::WaitUntil([&] {
    const TPoint now = client.RootPosition(game);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool still = now == at && client.RootPosition(game) == now;
    at = client.RootPosition(game);
    return still;
  }));
  const auto pattern = [](int x, int y) { return Pattern(x % 64, y % 48); };

  desktop::x11::SetPlatformScreenSource(ScreenSource::Choose);
  struct Restore {
    ~Restore() { desktop::x11::SetPlatformScreenSource(ScreenSource::Choose); }
  } restore;
  ASSERT_EQ(desktop::FindWindowA(nullptr, "Patterned game under any server"), game);
  const Handle screen = desktop::GetDC(0);
  Bitmap b(30, 20);
  ASSERT_TRUE(desktop::BitBlt(b.dc.Get(), 0, 0, 30, 20, screen, at.X + 4, at.Y + 6, desktop::kSrcCopy));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(b.At(x, y), pattern(x + 4, y + 6)) << x << "," << y;
  }

  // The red line over the zone, in the window's own pixels where the screen shows it.
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  const Handle previous = desktop::SelectObject(screen, pen);
  ASSERT_TRUE(desktop::MoveToEx(screen, at.X + 10, at.Y + 20));
  ASSERT_TRUE(desktop::LineTo(screen, at.X + 30, at.Y + 20));
  desktop::SelectObject(screen, previous);
  desktop::DeleteObject(pen);
  desktop::ReleaseDC(0, screen);
  XSync(desktop::x11::Connection(), False);
  EXPECT_EQ(own(10, 19), 0xFF0000u);
  EXPECT_EQ(own(29, 20), 0xFF0000u);
  EXPECT_EQ(own(30, 20), pattern(30, 20)) << "the end point left out";
  EXPECT_EQ(own(10, 21), pattern(10, 21));
}

TEST(X11Blit, BetweenBitmapsAndUnknownContexts) {
  Bitmap from(4, 4);
  Bitmap to(4, 4);
  for (std::uint32_t k = 0; k < 16; ++k) from.bits[k] = k + 1;
  ASSERT_TRUE(desktop::BitBlt(to.dc.Get(), 1, 1, 4, 4, from.dc.Get(), 0, 0, desktop::kSrcCopy));
  EXPECT_EQ(to.At(0, 0), 0u);
  EXPECT_EQ(to.At(1, 1), 1u);
  EXPECT_EQ(to.At(3, 3), 11u);
  EXPECT_FALSE(desktop::BitBlt(to.dc.Get(), 0, 0, 1, 1, 0x1234, 0, 0, desktop::kSrcCopy));
  EXPECT_FALSE(desktop::BitBlt(to.dc.Get(), 0, 0, 1, 1, from.dc.Get(), 0, 0, 0x00EE0086));
  Handle gone = 0;
  {
    desktop::x11::BitmapDc dc;
    gone = dc.Get();
    EXPECT_NE(desktop::x11::FindBitmapDc(gone), nullptr);
  }
  EXPECT_EQ(desktop::x11::FindBitmapDc(gone), nullptr);
  EXPECT_FALSE(desktop::BitBlt(gone, 0, 0, 1, 1, from.dc.Get(), 0, 0, desktop::kSrcCopy));
}

}  // namespace
