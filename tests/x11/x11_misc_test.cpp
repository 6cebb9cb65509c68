// The atom table and the clock.
#include <gtest/gtest.h>

#include "desktop/platform.h"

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

}  // namespace
