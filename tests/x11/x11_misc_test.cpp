// The atom table, the clock and the desktop's scale.
#include <gtest/gtest.h>

#include "desktop/display_scale.h"
#include "desktop/platform.h"
#include "desktop/x11/desktop_dpi.h"

namespace {

TEST(X11Atoms, CountedNamesFromC000) {
  const std::uint16_t first = desktop::GlobalAddAtomA("HotKey1");
  ASSERT_GE(first, 0xC000);
  EXPECT_EQ(desktop::GlobalAddAtomA("hotkey1"), first) << "names compare without case";
  const std::uint16_t other = desktop::GlobalAddAtomA("Autre");
  EXPECT_GE(other, 0xC000);
  EXPECT_NE(other, first);
  EXPECT_EQ(desktop::GlobalAddAtomA(""), 0);
  EXPECT_EQ(desktop::GlobalAddAtomA(nullptr), 0);

  // Two references: the first deletion keeps the atom, the second ends it.
  EXPECT_EQ(desktop::GlobalDeleteAtom(first), 0);
  EXPECT_EQ(desktop::GlobalAddAtomA("HotKey1"), first);
  EXPECT_EQ(desktop::GlobalDeleteAtom(first), 0);
  EXPECT_EQ(desktop::GlobalDeleteAtom(first), 0);
  EXPECT_EQ(desktop::GlobalDeleteAtom(first), first) << "gone: the deletion fails";
  EXPECT_EQ(desktop::GlobalDeleteAtom(other), 0);
}

TEST(X11Clock, SleepLastsAtLeastItsTime) {
  // Lower bounds only: a busy machine may make a sleep longer, never shorter.
  const std::uint64_t before = desktop::GetTickCount64();
  EXPECT_GT(before, 0u);
  desktop::Sleep(30);
  const std::uint64_t after = desktop::GetTickCount64();
  EXPECT_GE(after - before, 30u);
  desktop::Sleep(0);
  EXPECT_GE(desktop::GetTickCount64(), after);
}

TEST(X11DesktopScale, XftDpiFromTheResources) {
  const struct {
    const char* resources;
    int dpi;
  } kCases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size: 24\nXft.antialias: 1\nXft.dpi: 120\nXft.hinting: 1\n", 120},
      {"Xft.dpi: 110.6\n", 111},
      {"*dpi: 192\n", 192},                  // the database's own matching, as other programs read it
      {"Xft.dpi: 96\nXft.dpi: 168\n", 168},  // the last one holds
      {"Xcursor.size: 24\n", 96},
      {"", 96},
      {nullptr, 96},
      {"Xft.dpi: 0\n", 96},
      {"Xft.dpi: -144\n", 96},
      {"Xft.dpi: 9000\n", 96},
      {"Xft.dpi: large\n", 96},
      {"Xft.dpi: 144px\n", 96},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(desktop::x11::XftDpiOf(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
  }
}

// Both backends round as Windows' MulDiv does: halves away from zero.
TEST(X11DesktopScale, LayoutArithmetic) {
  const struct {
    int value, dpi, scaled;
  } kCases[] = {
      {310, 144, 465}, {474, 144, 711}, {57, 144, 86},     {-11, 144, -17}, {11, 144, 17},
      {1, 120, 1},     {2, 120, 3},     {-2, 120, -3},     {0, 144, 0},     {554, 96, 554},
      {300, 192, 600}, {-11, 72, -8},   {1021, 144, 1532},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(desktop::ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
  }
  // The corner and the size apart: a rectangle keeps its scaled size wherever it lies.
  EXPECT_EQ(desktop::ScaleRectForDpi(TRect{24, 376, 250, 406}, 144), (TRect{36, 564, 375, 609}));
  EXPECT_EQ(desktop::ScaleRectForDpi(TRect{1, 1, 2, 2}, 120), (TRect{1, 1, 2, 2}));
}

}  // namespace
