// Screen capture into a bitmap, a bitmap painted on the screen, the red line.

// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/bitmap_dc.h"
#include "desktop/x11/screen_reader.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::Pattern;
using x11test::TestClient;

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
    TestClient::WindowSpec spec;
    spec.X = 300;
    spec.Y = 250;
    spec.Width = 64;
    spec.Height = 48;
    spec.Patterned = true;
    patterned = client.Create(spec);
    ASSERT_TRUE(client.Show(patterned));
    at = client.RootPosition(patterned);
    // The server paints the background on mapping: wait until it shows.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] { return client.ReadScreen(at.X, at.Y, 1, 1) == std::vector{Pattern(0, 0)}; }));
  }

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
  const auto resize = [](const std::string& arguments) {
    return std::system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  };
  const std::string full =
      "--fb " + std::to_string(width) + "x" + std::to_string(height) + " --output screen --auto";
  struct Restore {
    std::function<void()> f;
    ~Restore() { f(); }
  } restore{[&] { EXPECT_TRUE(resize(full)) << "the screen's size is not back"; }};

  const Handle screen = desktop::GetDC(0);
  Bitmap across(20, 4);
  ASSERT_TRUE(desktop::BitBlt(across.dc.Get(), 0, 0, 20, 4, screen, 790, 10, desktop::kSrcCopy));

  ASSERT_TRUE(resize("--output screen --off --fb 800x600")) << "xrandr (x11-xserver-utils) could not resize";
  // Across the new right edge: what is left of the screen, black beyond.
  ASSERT_TRUE(desktop::BitBlt(across.dc.Get(), 0, 0, 20, 4, screen, 790, 10, desktop::kSrcCopy));
  const std::vector<std::uint32_t> shown = client.ReadScreen(790, 10, 10, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(across.At(x, y), x < 10 ? shown[static_cast<std::size_t>(y * 10 + x)] : 0u) << x << "," << y;
    }
  }

  // Grown back: a window past the old edge is read whole.
  ASSERT_TRUE(resize(full));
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
