#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"

class HotKeyTest : public AppTest {
 protected:
  void Press(std::uint64_t at) {
    w.At(at, [this] { w.PressHotKey(desktop::kModControl, desktop::kVkF1); });
  }
  // What the tool told outside its windows of a refused Ctrl+F1: `held`, held by another program.
  std::vector<sim::LogEntry> Refusals(std::int64_t held) const {
    std::vector<sim::LogEntry> found;
    for (const auto& e : Entries(sim::LogKind::HotKeyRefused)) {
      if (e.X == held && e.A == desktop::kModControl && e.B == desktop::kVkF1) found.push_back(e);
    }
    return found;
  }
  std::size_t Toggles() const {
    std::size_t n = 0;
    for (const auto& line : Trace()) n += line == "Toggle Actif";
    return n;
  }
};

TEST_F(HotKeyTest, PressWhileIdleSwitchesOnAtOnceAndACycleStartsAtTheNextTick) {
  AddGame();
  Start();
  const std::uint64_t at = w.Now() + 50;
  Press(at);
  PumpUntil(at + 1);
  EXPECT_TRUE(Form1->BotActif);
  EXPECT_EQ(Form1->Label14->Caption(), "ACTIF");
  EXPECT_EQ(Form1->Label14->FontColor(), clGreen);
  EXPECT_EQ(Toggles(), 1u);
  PumpUntil(at + 2000);
  const auto fg = Entries(sim::LogKind::Foreground, at);
  ASSERT_FALSE(fg.empty());
  EXPECT_LE(fg.front().Time, at + 100);
}

TEST_F(HotKeyTest, PressesDuringABusyStretchAreAllTakenAtTheNextPumpInOrder) {
  Start();
  const std::uint64_t t = w.Now();
  Press(t + 1000);
  Press(t + 2000);
  desktop::Sleep(5000);  // the GUI thread is busy: nothing is dispatched
  EXPECT_EQ(Toggles(), 0u);
  Application->HandleMessage();
  EXPECT_FALSE(Form1->BotActif);
  EXPECT_EQ(Toggles(), 2u);
  EXPECT_EQ(Captions("Label14", t), (std::vector<std::string>{"ACTIF", "INACTIF"}));
  EXPECT_EQ(Form1->Label14->FontColor(), clRed);
}

TEST_F(HotKeyTest, AnotherIdentifierChangesNothing) {
  Start();
  w.PostMessage(Form1->WindowHandle(), desktop::kWmHotKey,
                static_cast<std::uint64_t>(Form1->HotKeyIdForTests()) + 1);
  Application->HandleMessage();
  EXPECT_FALSE(Form1->BotActif);
  EXPECT_EQ(Toggles(), 0u);
  EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
}

// Whoever holds Ctrl+F1 first keeps it. When another program holds it before
// the tool starts, the tool says so once, in its trace and outside its windows
// (stderr on Linux), and its indicator stays as designed whatever is pressed;
// a program that tries after the tool is refused and changes nothing for it.
class HotKeyHolderTest : public HotKeyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HotKeyHolderTest, TheToolSaysWhenAnotherProgramHoldsCtrlF1) {
  const bool otherFirst = GetParam();
  const Handle other = w.AddWindow("autre programme", {0, 0, 10, 10}, nullptr, sim::kGuiThread);
  const auto otherRegisters = [&] {
    return desktop::RegisterHotKey(other, 1, desktop::kModControl, desktop::kVkF1);
  };
  if (otherFirst) {
    ASSERT_TRUE(otherRegisters());
  }
  Start();
  if (!otherFirst) {
    ASSERT_FALSE(otherRegisters());
  }
  const auto said = [&] {
    const auto trace = Trace();
    return std::count(trace.begin(), trace.end(), std::string(kTraceHotKeyPris));
  };
  // As soon as the windows are up.
  EXPECT_EQ(said(), otherFirst ? 1 : 0);
  EXPECT_EQ(Refusals(1).size(), otherFirst ? 1u : 0u);

  Press(w.Now() + 10);
  PumpUntil(w.Now() + 500);
  if (otherFirst) {
    EXPECT_FALSE(Form1->BotActif);
    EXPECT_EQ(Toggles(), 0u);
    EXPECT_TRUE(Captions("Label14").empty());
    EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
    EXPECT_EQ(Form1->Label14->FontColor(), clLime);
  } else {
    EXPECT_TRUE(Form1->BotActif);
    EXPECT_EQ(Toggles(), 1u);
    EXPECT_EQ(Form1->Label14->Caption(), "ACTIF");
  }
  // Said once, not again at each press or tick.
  EXPECT_EQ(said(), otherFirst ? 1 : 0);
  EXPECT_EQ(Refusals(1).size(), otherFirst ? 1u : 0u);
}

// Refused while no other program holds it: the tool says so, and not that the key is taken.
TEST_F(HotKeyTest, ARefusalOfAKeyNobodyHoldsIsNotCalledTaken) {
  w.RefuseHotKeys = true;
  Start();
  const auto trace = Trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(kTraceHotKeyRefuse)), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(kTraceHotKeyPris)), 0);
  EXPECT_EQ(Refusals(0).size(), 1u);
  EXPECT_TRUE(Refusals(1).empty());
  EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
}

INSTANTIATE_TEST_SUITE_P(WhoHoldsIt, HotKeyHolderTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "AnotherProgramFirst" : "TheToolFirst");
                         });
