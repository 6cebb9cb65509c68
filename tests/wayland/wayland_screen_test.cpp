// The screen as the program sees it in a Wayland session, where Xwayland's
// root window has no pixels: captures come from the game's own window, and
// the red marks land in it, also once the game has closed and started again
// (its new window may come back with the old one's id).

// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "desktop/platform.h"
#include "desktop/x11/bitmap_dc.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::Pattern;
using x11test::TestClient;
using x11test::WaitUntil;

constexpr int kPatternWidth = 64;
constexpr int kPatternHeight = 48;

// What the patterned window shows at a point of its own: its background
// pixmap repeats over the size the compositor gave it.
std::uint32_t Shown(int x, int y) { return Pattern(x % kPatternWidth, y % kPatternHeight); }

struct Bitmap {
  Bitmap(int w, int h) : width(w), bits(static_cast<std::size_t>(w) * h, 0) {
    dc.SetBuffer(bits.data(), w, h);
  }
  std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y * width + x)]; }
  int width;
  std::vector<std::uint32_t> bits;
  desktop::x11::BitmapDc dc;
};

// One run of the game: its window shown, found by the program, read, drawn on.
void PlayOnce() {
  TestClient client;  // the game's own connection, closed with it
  ASSERT_NE(client.display(), nullptr) << "no X display";
  ASSERT_FALSE(client.RootHasPixels()) << "this test needs a rootless X server (Xwayland)";
  // Large enough for every read below where the compositor keeps the size
  // asked for (mutter); sway tiles it larger still. The pattern repeats.
  TestClient::WindowSpec spec;
  spec.Width = 640;
  spec.Height = 480;
  spec.Patterned = true;
  spec.PatternWidth = kPatternWidth;
  spec.PatternHeight = kPatternHeight;
  spec.NetTitle = "World of Warcraft";
  const Window game = client.Create(spec);
  ASSERT_TRUE(client.Show(game));
  // It shows once the compositor has mapped it at its size.
  ASSERT_TRUE(WaitUntil([&] {
    return client.ReadWindow(game, 5, 7, 1, 1) == std::vector{Shown(5, 7)} &&
           client.ReadWindow(game, 345, 235, 1, 1) == std::vector{Shown(345, 235)};
  }));
  ASSERT_EQ(desktop::FindWindowA(nullptr, "World of Warcraft"), game);
  const TPoint at = client.RootPosition(game);
  std::printf("game window 0x%lx at %d,%d\n", game, at.X, at.Y);

  const Handle screen = desktop::GetDC(0);
  ASSERT_NE(screen, 0u);
  constexpr int w = 40;
  constexpr int h = 30;
  for (const TPoint in : {TPoint{0, 0}, TPoint{301, 203}}) {
    SCOPED_TRACE("captured at " + std::to_string(in.X) + "," + std::to_string(in.Y));
    Bitmap b(w, h);
    ASSERT_TRUE(desktop::BitBlt(b.dc.Get(), 0, 0, w, h, screen, at.X + in.X, at.Y + in.Y, desktop::kSrcCopy));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(b.At(x, y), Shown(in.X + x, in.Y + y)) << x << "," << y;
    }
  }

  // The marker line: two rows from the start to just before the end, as a 2-pixel pen draws it.
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  desktop::SelectObject(screen, pen);
  ASSERT_TRUE(desktop::MoveToEx(screen, at.X + 200, at.Y + 100));
  ASSERT_TRUE(desktop::LineTo(screen, at.X + 260, at.Y + 100));
  desktop::ReleaseDC(0, screen);
  desktop::DeleteObject(pen);
  std::vector<std::uint32_t> expected;
  for (int y = 99; y <= 100; ++y) {
    for (int x = 190; x < 270; ++x) expected.push_back(x >= 200 && x < 260 ? 0xFF0000u : Shown(x, y));
  }
  // Drawn through the program's connection, read through the game's.
  std::vector<std::uint32_t> shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = client.ReadWindow(game, 190, 99, 80, 2);
    return shown == expected;
  }));
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t k = 0; k < shown.size(); ++k) ASSERT_EQ(shown[k], expected[k]) << k % 80 << "," << k / 80;
}

TEST(WaylandScreen, TheGameWindowReadAndDrawnOnAfterARestartToo) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_NO_FATAL_FAILURE(PlayOnce());
  }
}

}  // namespace
