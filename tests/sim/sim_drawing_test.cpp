// Cursor images drawn on bitmaps, screen capture and blits, lines on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/world.h"

namespace {

using sim::World;

// The world is a single object shared by all tests, so each one starts by resetting it; otherwise
// log entries, live objects and the clock would carry over.
class SimDrawing : public ::testing::Test {
 protected:
  void SetUp() override { world.Reset(); }
  World& world = World::Get();
};

// Adds up the three colour bytes and leaves out the top one. A white pixel counts 3 * 255 = 765
// and a black one nothing, so on a black bitmap the sum tells how many white pixels were drawn.
std::uint32_t Sum(const TBitmap& bmp) {
  std::uint32_t sum = 0;
  for (int x = 0; x < bmp.Width(); ++x) {
    for (int y = 0; y < bmp.Height(); ++y) {
      const TColor c = bmp.Pixel(x, y);
      sum += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    }
  }
  return sum;
}

// The corner may lie outside the bitmap. The icon is gone when this returns, yet callers draw the
// same cursor again, so the handle has to outlive it.
void Draw(TBitmap& bmp, Handle cursor, int x = 0, int y = 0) {
  TIcon icon;
  icon.SetHandle(cursor);
  bmp.DrawIcon(x, y, icon);
}

// A square with its AND mask clear everywhere, so no pixel is masked out, and without alpha, so
// the top byte of the colour does not count.
sim::CursorImage Solid(int size, std::uint32_t color) {
  const std::size_t n = static_cast<std::size_t>(size) * size;
  return {size, size, std::vector<std::uint32_t>(n, color), std::vector<bool>(n, false), false};
}

// Colour cursors go through their mask and alpha; two-colour ones (masks
// only) are drawn as DrawIconEx draws them: AND mask, then XOR mask.
TEST_F(SimDrawing, CursorPixelsFollowMaskAndAlpha) {
  // The kinds differ in how the top byte is read: with kColour 0x00FF0000 is opaque, with kAlpha a
  // top byte of 0 leaves the bitmap as it was.
  enum Image { kColour, kAlpha, kTwoColour };
  // Alpha mixes each channel and rounds: black at 64 over 200 (0xC8) leaves 200 * 191 / 255 =
  // 149.8, so 150 (0x96). Inverting flips all colour bits, which turns 0x102030 into 0xEFDFCF.
  const struct {
    const char* what;
    bool transparent;  // the AND mask's bit
    Image image;
    std::uint32_t cursor;  // the colour; for two colours, the XOR mask's bit
    std::uint32_t before;
    std::uint32_t after;  // red, green, blue of the bitmap word
  } kCases[] = {
      {"mask keeps", true, kColour, 0x00FF0000, 0x00102030, 0x102030},
      {"opaque replaces", false, kColour, 0x00FF0000, 0x00102030, 0xFF0000},
      {"alpha 0 keeps", false, kAlpha, 0x00FFFFFF, 0x00102030, 0x102030},
      {"alpha 255 replaces", false, kAlpha, 0xFFABCDEF, 0x00102030, 0xABCDEF},
      {"alpha 128 mixes", false, kAlpha, 0x80FFFFFF, 0x00000000, 0x808080},
      {"alpha 64 shadow", false, kAlpha, 0x40000000, 0x00C8C8C8, 0x969696},
      {"two colours: AND 1, XOR 0 keeps", true, kTwoColour, 0, 0x00102030, 0x102030},
      {"two colours: AND 0, XOR 0 is black", false, kTwoColour, 0, 0x00102030, 0x000000},
      {"two colours: AND 0, XOR 1 is white", false, kTwoColour, 1, 0x00102030, 0xFFFFFF},
      {"two colours: AND 1, XOR 1 inverts", true, kTwoColour, 1, 0x00102030, 0xEFDFCF},
      {"two colours: inverted black is white", true, kTwoColour, 1, 0x00000000, 0xFFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::CursorImage image{1, 1, {c.cursor}, {c.transparent}, c.image == kAlpha};
    if (c.image == kTwoColour) {
      // A cursor without colours is drawn from its masks alone, so the colour is taken out and its
      // value becomes the XOR bit.
      image.Color.clear();
      image.Xor = {c.cursor != 0};
    }
    const Handle cursor = world.AddCursor(image);
    TBitmap bmp;
    bmp.SetSize(2, 2);
    bmp.Bits()[0] = c.before;
    Draw(bmp, cursor);
    EXPECT_EQ(bmp.Bits()[0] & 0xFFFFFF, c.after);
    // The opposite corner of the 2x2 bitmap: a cursor of one pixel must not reach it.
    EXPECT_EQ(bmp.Bits()[3], 0u);
  }
}

TEST_F(SimDrawing, CursorsThatDrawNothingOrAreCut) {
  const Handle big = world.AddCursor(Solid(48, 0xFFFFFFFF));
  // With the colours cleared and no XOR mask set, the clear AND mask alone decides, and the result
  // is black.
  sim::CursorImage masksOnly = Solid(32, 0);
  masksOnly.Color.clear();
  const Handle noColour = world.AddCursor(masksOnly);
  sim::CursorImage bigWhite = Solid(48, 0);  // two colours: AND 0, XOR 1 everywhere
  bigWhite.Color.clear();
  bigWhite.Xor.assign(48 * 48, true);
  const Handle twoColours = world.AddCursor(bigWhite);

  // Sums are visible white pixels times 765. All 32 * 32 give 783360. At 20,30 there is room for
  // 12 columns and 2 rows; at -40,-20 the 48x48 image keeps its last 8 columns and 28 rows.
  const struct {
    const char* what;
    Handle cursor;
    int x, y;
    std::uint32_t sum;
  } kCases[] = {
      {"48x48 cut to the bitmap", big, 0, 0, 783360},
      {"placed by its corner", big, 20, 30, 12 * 2 * 765},
      {"left and above the bitmap", big, -40, -20, 8 * 28 * 765},
      {"masks only, black", noColour, 0, 0, 0},
      {"two colours, white, cut to the bitmap", twoColours, 0, 0, 783360},
      {"two colours placed by its corner", twoColours, 20, 30, 12 * 2 * 765},
      {"two colours left and above the bitmap", twoColours, -40, -20, 8 * 28 * 765},
      {"no cursor", 0, 0, 0, 0},
      {"unknown handle", 0xBAD, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TBitmap bmp;
    bmp.SetWidth(32);
    bmp.SetHeight(32);
    Draw(bmp, c.cursor, c.x, c.y);
    EXPECT_EQ(Sum(bmp), c.sum);
  }
}

TEST_F(SimDrawing, SoftArrowMovesOnEveryBlendAndLeavesItsSurroundingsAlone) {
  TBitmap bmp;
  bmp.SetSize(32, 32);
  Draw(bmp, world.ArrowCursor());
  const std::uint32_t once = Sum(bmp);
  Draw(bmp, world.ArrowCursor());
  const std::uint32_t twice = Sum(bmp);
  EXPECT_GT(once, 0u);
  // Opaque pixels look the same after a second drawing; only partly transparent ones, blended over
  // their own result, change the sum.
  EXPECT_NE(once, twice);
  EXPECT_EQ(bmp.Pixel(31, 31), clBlack);
  EXPECT_EQ(bmp.Pixel(1, 3), clWhite);  // inside the arrow
}

TEST_F(SimDrawing, CaptureCopiesTheScreenAndCostsTime) {
  sim::Screen& screen = world.GetScreen();
  // Fills the last 20 columns and 10 rows of the screen. The 30x20 capture starts at the same
  // corner, so its right and lower parts hang over the edge and must stay black.
  screen.Fill({1900, 1070, 1920, 1080}, 0x00FF00FF);
  TBitmap bmp;
  bmp.SetSize(30, 20);
  const Handle dc = desktop::GetDC(0);
  ASSERT_TRUE(desktop::BitBlt(bmp.DC(), 0, 0, 30, 20, dc, 1900, 1070, desktop::kSrcCopy));
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFF00FFu);
  EXPECT_EQ(bmp.Pixel(19, 9), 0xFF00FFu);
  EXPECT_EQ(bmp.Pixel(20, 0), clBlack);  // beyond the screen
  EXPECT_EQ(bmp.Pixel(0, 10), clBlack);
  ASSERT_FALSE(world.Log().empty());
  const sim::LogEntry& capture = world.Log().back();
  EXPECT_EQ(capture.Kind, sim::LogKind::ScreenCapture);
  // The log keeps the source corner and the size asked for, not the 20x10 that lay on the screen.
  EXPECT_EQ(std::vector<std::int64_t>({capture.X, capture.Y, capture.X2, capture.Y2}),
            std::vector<std::int64_t>({1900, 1070, 30, 20}));

  // And back: the bitmap painted over the screen.
  bmp.SetPixel(0, 0, clLime);
  ASSERT_TRUE(desktop::BitBlt(dc, 10, 10, 2, 1, bmp.DC(), 0, 0, desktop::kSrcCopy));
  // The lime pixel was set after the capture, so it can have come only from the bitmap; its
  // neighbour is still the captured colour.
  EXPECT_EQ(screen.At(10, 10), 0x0000FF00u);
  EXPECT_EQ(screen.At(11, 10), 0x00FF00FFu);
  EXPECT_EQ(world.Log().back().Kind, sim::LogKind::ScreenBlit);
  desktop::ReleaseDC(0, dc);
  // The bitmap is still alive here, so its own DC is not among the objects counted.
  EXPECT_EQ(world.LiveObjects(), 0u);
}

TEST_F(SimDrawing, CaptureCostCarriesMicroseconds) {
  // Parts of a millisecond add up over the captures: 19 * 50 us is 950 us and moves nothing, the
  // 20th makes it 1 ms. Two captures of 2.6 ms take 5.2 ms, so 5; dropping the rest each time
  // would give 4.
  const struct {
    std::uint64_t ms, micros;
    int captures;
    std::uint64_t elapsed;
  } kCases[] = {{0, 50, 19, 0}, {0, 50, 20, 1}, {0, 50, 2000, 100}, {2, 600, 2, 5}, {0, 0, 10, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms " << c.micros << " us x" << c.captures);
    // Puts the clock back to 0, so Now() is the time this row's captures took.
    world.Reset();
    world.CaptureCostMs = c.ms;
    world.CaptureCostMicros = c.micros;
    TBitmap bmp;
    bmp.SetSize(1, 1);
    const Handle dc = desktop::GetDC(0);
    for (int i = 0; i < c.captures; ++i) desktop::BitBlt(bmp.DC(), 0, 0, 1, 1, dc, 0, 0, desktop::kSrcCopy);
    desktop::ReleaseDC(0, dc);
    EXPECT_EQ(world.Now(), c.elapsed);
  }
}

TEST_F(SimDrawing, LinesLeaveOutTheirEndPointAndNothingLeaks) {
  const Handle dc = desktop::GetDC(0);
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  const Handle previous = desktop::SelectObject(dc, pen);
  EXPECT_NE(previous, 0u);
  // The DC and the pen; the pen that the DC held before is not counted.
  EXPECT_EQ(world.LiveObjects(), 2u);
  desktop::MoveToEx(dc, 10, 20);
  desktop::LineTo(dc, 15, 20);
  desktop::MoveToEx(dc, 100, 50);
  desktop::LineTo(dc, 100, 47);
  // The old pen goes back first, because GDI does not allow a pen to be deleted while it is
  // selected into a DC.
  EXPECT_EQ(desktop::SelectObject(dc, previous), pen);
  desktop::ReleaseDC(0, dc);
  desktop::DeleteObject(pen);
  EXPECT_EQ(world.LiveObjects(), 0u);

  // The screen keeps red in the third byte, while a TColor such as clRed has it in the lowest.
  const std::uint32_t red = 0x00FF0000;
  const sim::Screen& screen = world.GetScreen();
  // A pen two pixels wide also covers the row above a level line and the column left of an upright
  // one. The first line therefore fills rows 19 and 20 from x 10 to 14, the second columns 99 and
  // 100 from y 50 up to 48.
  const struct {
    int x, y;
    std::uint32_t pixel;
  } kCases[] = {
      {10, 19, red}, {10, 20, red}, {14, 20, red},  {15, 20, 0},    {10, 21, 0},  {10, 18, 0},
      {9, 20, 0},    {99, 50, red}, {100, 50, red}, {100, 48, red}, {100, 47, 0}, {101, 50, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(screen.At(c.x, c.y), c.pixel);
  }
  // Holds pointers into the world's log, so nothing may be drawn or logged while they are in use.
  std::vector<const sim::LogEntry*> lines;
  for (const sim::LogEntry& e : world.Log()) {
    if (e.Kind == sim::LogKind::ScreenLine) lines.push_back(&e);
  }
  ASSERT_EQ(lines.size(), 2u);
  // The entry gives the end point as it was passed, though that pixel stays unpainted, and the
  // colour as a TColor.
  EXPECT_EQ(std::vector<std::int64_t>(
                {lines[0]->X, lines[0]->Y, lines[0]->X2, lines[0]->Y2, lines[0]->A, lines[0]->B}),
            std::vector<std::int64_t>({10, 20, 15, 20, clRed, 2}));
}

}  // namespace
