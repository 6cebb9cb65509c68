#include "app_fixture.h"

class HotKeyTest : public AppTest {
 protected:
  void Press(std::uint64_t at) {
    w.At(at, [this] { w.PressHotKey(desktop::kModControl, desktop::kVkF1); });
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

TEST_F(HotKeyTest, IdentifierIsTheAtomOfHotKey1) {
  Start();
  const std::uint16_t atom = desktop::GlobalAddAtomA("HotKey1");
  EXPECT_EQ(Form1->HotKeyIdForTests(), atom);
  desktop::GlobalDeleteAtom(atom);
  const auto reg = Entries(sim::LogKind::HotKeyRegister);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].A, atom);
  EXPECT_EQ(reg[0].B, 1);
}

// A second copy of the program finds Ctrl+F1 taken: it runs on, never switched on.
TEST_F(HotKeyTest, SecondRegistrationFailsQuietly) {
  const Handle other = w.AddWindow("autre copie", {0, 0, 10, 10}, nullptr, sim::kGuiThread);
  ASSERT_TRUE(desktop::RegisterHotKey(other, desktop::GlobalAddAtomA("HotKey1"), desktop::kModControl,
                                      desktop::kVkF1));
  Start();
  Press(w.Now() + 10);
  PumpUntil(w.Now() + 500);
  EXPECT_FALSE(Form1->BotActif);
  EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
  EXPECT_EQ(Toggles(), 0u);
  EXPECT_EQ(Entries(sim::LogKind::HotKeyRegister).back().B, 0);
}
