/*
 * Tests the drawing, checksum and cursor helpers that the bite watch builds on. The plain
 * functions are checked on bitmaps made by hand; the cursor ones need the simulated desktop, where
 * the pointer's place decides which cursor is shown. Checksums double as a fingerprint of a
 * bitmap, so several tests compare sums instead of pixels.
 */
#include "app_fixture.h"
#include "common/lutils_unit.h"

TEST(UtilsTest, MaxAndMin) {
  EXPECT_EQ(Max(5, 5), 5);
  EXPECT_EQ(Min(-3, 2), -3);
  EXPECT_EQ(Max(-3, 2), 2);
}

TEST(UtilsTest, DrawRectangleWritesTheOutlineOnly) {
  const struct {
    const char* name;
    int width, height;
    int x1, y1, x2, y2;
    std::vector<TPoint> set;
  } kCases[] = {
      {"4x3",
       4,
       3,
       0,
       0,
       3,
       2,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {"reversed corners",
       4,
       3,
       3,
       2,
       0,
       0,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {"equal corners", 4, 3, 1, 1, 1, 1, {{1, 1}}},
      {"partly outside", 3, 3, -1, -1, 1, 1, {{1, 0}, {0, 1}, {1, 1}}},
      {"zero height", 10, 0, 0, 0, 9, -1, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp;
    bmp.SetSize(c.width, c.height);
    DrawRectangle(c.x1, c.y1, c.x2, c.y2, clRed, bmp);
    int red = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) red += bmp.Pixel(x, y) == clRed;
    }
    // An equal count together with every listed pixel being red proves that no other pixel was
    // drawn, since the lists hold no duplicates.
    EXPECT_EQ(red, static_cast<int>(c.set.size()));
    for (const TPoint& p : c.set) EXPECT_EQ(bmp.Pixel(p.X, p.Y), clRed) << p.X << "," << p.Y;
  }
}

using CaptureTest = AppTest;

TEST_F(CaptureTest, PositionSourisIsZeroWhenThePointerCannotBeRead) {
  // The pointer is first placed away from the origin, so the later zero can only come from the
  // failed read.
  w.SetPointer({-1280, 200});
  EXPECT_EQ(PositionSouris(), (TPoint{-1280, 200}));
  w.PointerUnreadable = true;
  EXPECT_EQ(PositionSouris(), (TPoint{0, 0}));
}

TEST_F(CaptureTest, ChecksumSumsRedGreenBlueOfEveryPixel) {
  Start();
  TBitmap bmp;
  bmp.SetSize(32, 32);
  EXPECT_EQ(Form1->SommeDeControle(bmp), 0);
  bmp.SetPixel(5, 7, clWhite);
  // One white pixel adds 3 * 255 = 765, and a full 32 x 32 bitmap 1024 times that.
  EXPECT_EQ(Form1->SommeDeControle(bmp), 765);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) bmp.SetPixel(x, y, clWhite);
  }
  EXPECT_EQ(Form1->SommeDeControle(bmp), 783360);
  TBitmap wide;
  wide.SetSize(40, 25);
  for (int y = 0; y < 25; ++y) {
    // Each pixel adds 1 + 2 + 3 = 6. The size is neither square nor 32 wide, so the sum has to
    // follow the bitmap's own dimensions.
    for (int x = 0; x < 40; ++x) wide.SetPixel(x, y, 0x010203);
  }
  EXPECT_EQ(Form1->SommeDeControle(wide), 1000 * 6);
  TBitmap empty;
  EXPECT_EQ(Form1->SommeDeControle(empty), 0);
}

TEST_F(CaptureTest, InteriorChecksumLeavesOutTheOutermostRing) {
  Start();
  const struct {
    const char* what;
    int width, height;
    TPoint white;  // the one white pixel on black, or (-1, -1) for all white
    std::int32_t sum;
  } kCases[] = {
      {"top-left corner", 31, 23, {0, 0}, 0},
      {"last column", 31, 23, {30, 11}, 0},
      {"last row", 31, 23, {15, 22}, 0},
      {"first inner pixel", 31, 23, {1, 1}, 765},
      {"last inner pixel", 31, 23, {29, 21}, 765},
      {"all white", 31, 23, {-1, -1}, 29 * 21 * 765},
      {"all white 40 x 10", 40, 10, {-1, -1}, 38 * 8 * 765},
      {"2 x 2 has no inside", 2, 2, {-1, -1}, 0},
      {"1 x 5 has no inside", 1, 5, {-1, -1}, 0},
      {"empty", 0, 0, {-1, -1}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TBitmap bmp;
    bmp.SetSize(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (c.white.X < 0 || (TPoint{x, y} == c.white)) bmp.SetPixel(x, y, clWhite);
    // For 31 x 23 the counted columns are 1 to 29 and the rows 1 to 21. When either side is 2 or
    // less the ring is the whole bitmap and the sum must be 0.
    EXPECT_EQ(Form1->SommeDeControleInterieure(bmp), c.sum);
  }
  // Framed in red as the bite watch frames its capture: the frame does not count.
  TBitmap bmp;
  bmp.SetSize(31, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 31; ++x) bmp.SetPixel(x, y, 0x404040);
  const std::int32_t before = Form1->SommeDeControleInterieure(bmp);
  DrawRectangle(0, 0, 30, 22, clRed, bmp);
  EXPECT_EQ(Form1->SommeDeControleInterieure(bmp), before);
  EXPECT_EQ(before, 29 * 21 * 192);
  // The ring holds 2 * 31 + 2 * 21 = 104 pixels, now red at 255 each. The interior's 609 grey
  // pixels still add 3 * 64 = 192 each.
  EXPECT_EQ(Form1->SommeDeControle(bmp), before + 104 * 255);  // the whole capture holds it
}

TEST_F(CaptureTest, CursorQueryFollowsTheWindowUnderThePointer) {
  auto game = AddGame();
  game->Bobber = {100, 100, 200, 200};
  Start();
  w.SetPointer({150, 150});
  EXPECT_EQ(GetCursorInfo2().hCursor, game->BobberCursor);
  EXPECT_EQ(GetCursorInfo2().ptScreenPos, (TPoint{150, 150}));
  // The refusal stays in force for the rest of the test, so the non-zero handle over the trace
  // window below is obtained without attaching.
  w.RefuseAttach = true;
  EXPECT_EQ(GetCursorInfo2().hCursor, 0u);
  // Over our own window no attachment is needed.
  TRect own;
  desktop::GetWindowRect(Trace_Form->WindowHandle(), own);
  w.SetPointer({own.Left + 50, own.Top + 100});
  EXPECT_NE(GetCursorInfo2().hCursor, 0u);
  w.PointerUnreadable = true;
  const TCursorInfo none = GetCursorInfo2();
  EXPECT_EQ(none.hCursor, 0u);
  EXPECT_EQ(none.ptScreenPos, (TPoint{0, 0}));
}

// A soft-edged cursor blended again over its own earlier image drifts; a
// capture must depend only on the cursor shown now.
TEST_F(CaptureTest, SameSoftCursorGivesTheSameChecksumEveryTime) {
  auto game = AddGame();
  game->BobberCursor = w.AddCursor(scene::Curseur(0x3060C0, 32, true));
  game->Bobber = {100, 100, 200, 200};
  Start();
  w.SetPointer({150, 150});

  TIcon soft;
  soft.SetHandle(game->BobberCursor);
  TBitmap blended;
  blended.SetSize(32, 32);
  blended.DrawIcon(0, 0, soft);
  const std::int32_t once = Form1->SommeDeControle(blended);
  // An edge pixel is only partly opaque, so a second drawing brings it closer to the full cursor
  // colour and changes the sum.
  blended.DrawIcon(0, 0, soft);
  EXPECT_NE(Form1->SommeDeControle(blended), once) << "drawing over the last capture blends the edges again";

  TBitmap bmp;
  bmp.SetSize(32, 32);
  std::vector<std::int32_t> sums;
  for (int i = 0; i < 4; ++i) {
    DrawCursor(bmp);
    sums.push_back(Form1->SommeDeControle(bmp));
  }
  // Every pass must equal a single drawing on a fresh bitmap, so DrawCursor has to erase the old
  // image before it draws.
  EXPECT_EQ(sums, std::vector<std::int32_t>(4, once));

  // A large cursor then a smaller one: nothing of the first is left.
  w.SetPointer({500, 500});
  DrawCursor(bmp);
  const std::int32_t arrow = Form1->SommeDeControle(bmp);
  w.SetPointer({150, 150});
  DrawCursor(bmp);
  w.SetPointer({500, 500});
  DrawCursor(bmp);
  EXPECT_EQ(Form1->SommeDeControle(bmp), arrow);
}

TEST_F(CaptureTest, NoCursorLeavesTheBitmapUntouched) {
  AddGame();
  Start();
  TBitmap bmp;
  bmp.SetSize(32, 32);
  // The single white pixel shows whether the bitmap was erased: with no cursor to draw, DrawCursor
  // must leave even the old content, and the sum stays 765.
  bmp.SetPixel(3, 3, clWhite);
  const struct {
    const char* name;
    bool unreadable;
    TPoint at;
  } kCases[] = {{"pointer unreadable", true, {150, 150}},
                {"no window under the pointer", false, {1900, 1070}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    w.PointerUnreadable = c.unreadable;
    w.SetPointer(c.at);
    DrawCursor(bmp);
    EXPECT_EQ(Form1->SommeDeControle(bmp), 765);
  }
}
