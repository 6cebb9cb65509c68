// The simulated desktop's clock, windows, cursor queries, atoms and hotkeys.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop/platform.h"
#include "desktop/sim/world.h"

namespace {

using sim::World;

// Checks the simulated desktop without the toolkit: tests set up windows, cursors and scheduled
// events on the world, act mostly through the platform calls a program would use, then compare
// return values, the clock, the log and what window contents recorded. The world is one shared
// object, so it is reset before each test; otherwise time, windows and log entries would carry
// over.
class SimWorld : public ::testing::Test {
 protected:
  void SetUp() override { world.Reset(); }
  World& world = World::Get();
};

// Picks out entries of one kind in log order. The results point at the entries rather than copy
// them, so fetch them again after further logged actions.
std::vector<const sim::LogEntry*> Entries(sim::LogKind kind) {
  std::vector<const sim::LogEntry*> out;
  for (const sim::LogEntry& e : World::Get().Log()) {
    if (e.Kind == kind) out.push_back(&e);
  }
  return out;
}

struct TimeRecorder : sim::WindowContent {
  std::vector<std::uint64_t> times;
  void Advance(std::uint64_t now) override { times.push_back(now); }
};

TEST_F(SimWorld, AdvanceRunsDueEventsInTimeOrderAtTheirTimes) {
  std::vector<std::pair<std::string, std::uint64_t>> ran;
  // The clock is read when the event runs, not when it is scheduled, so each pair holds the time
  // the event saw.
  auto note = [&](const char* name) { return [&ran, name] { ran.emplace_back(name, World::Get().Now()); }; };
  // Scheduled out of order on purpose. Events "a" and "b" share time 10, so their order shows that
  // ties run in the order they were added.
  world.At(30, note("c"));
  world.At(10, note("a"));
  world.At(10, note("b"));
  world.At(50, note("late"));
  auto content = std::make_shared<TimeRecorder>();
  world.AddWindow("scene", {0, 0, 10, 10}, content);

  world.Advance(40);

  const std::vector<std::pair<std::string, std::uint64_t>> expected{{"a", 10}, {"b", 10}, {"c", 30}};
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(world.Now(), 40u);
  EXPECT_EQ(content->times.back(), 40u);
  // The content must also have been brought up to 30, the time of the last event, and not just
  // moved straight to 40.
  EXPECT_NE(std::find(content->times.begin(), content->times.end(), 30u), content->times.end());
  // 40 + 10 = 50: an event due exactly at the end of the stretch still runs.
  world.Advance(10);
  EXPECT_EQ(ran.back(), (std::pair<std::string, std::uint64_t>{"late", 50}));
}

TEST_F(SimWorld, SleepMovesTheClockAndIsLoggedOnlyOnRequest) {
  const struct {
    bool logSleeps;
    std::size_t entries;
  } kCases[] = {{false, 0}, {true, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logSleeps);
    // Puts the clock back to 0, so 250 is the expected reading in both cases.
    world.Reset();
    world.LogSleeps = c.logSleeps;
    desktop::Sleep(250);
    EXPECT_EQ(desktop::GetTickCount64(), 250u);
    EXPECT_EQ(Entries(sim::LogKind::Sleep).size(), c.entries);
  }
}

TEST_F(SimWorld, WindowFromPointOnAScreenReachingLeftOfTheOrigin) {
  sim::Screen& screen = world.GetScreen();
  screen.OriginX = -1280;
  screen.Width = 1280 + 1920;
  // The width is now 3200, covering x from -1280 to 1919; the pixel buffer has to be resized to
  // match.
  screen.Pixels.assign(static_cast<std::size_t>(screen.Width) * screen.Height, 0);
  const Handle left = world.AddWindow("left", {-1200, 100, -200, 600});
  const Handle game = world.AddWindow("World of Warcraft", {-300, 100, 800, 700});
  const Handle hidden = world.AddWindow("hidden", {0, 0, 1920, 1080});
  // This window covers every point tested at x >= 0, so it would be the answer for (800, 300) and
  // (100, 50) if hidden windows counted.
  world.FindWindow(hidden)->Visible = false;

  const struct {
    TPoint at;
    Handle expected;
  } kCases[] = {
      {{-1200, 100}, left}, {{-301, 599}, left}, {{-250, 300}, game},  // the later window lies on top
      {{-200, 300}, game},  {{799, 699}, game},  {{800, 300}, 0},      // right and bottom edges excluded
      {{-1250, 300}, 0},    {{100, 50}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y);
    EXPECT_EQ(desktop::WindowFromPoint(c.at), c.expected);
  }
  // A search by title still finds a hidden window, but needs the whole title, not its beginning.
  EXPECT_EQ(desktop::FindWindowA(nullptr, "hidden"), hidden);
  EXPECT_EQ(desktop::FindWindowA(nullptr, "World of"), 0u);
}

struct CursorScene : sim::WindowContent {
  Handle cursor = 0;
  Handle CursorAt(TPoint, std::uint64_t) override { return cursor; }
};

TEST_F(SimWorld, GetCursorAnswersForTheWindowsThreadOnlyWhileAttached) {
  auto scene = std::make_shared<CursorScene>();
  scene->cursor = world.AddCursor({1, 1, {0xFFFFFFFF}, {false}, false});
  // Both windows share one scene, so only the owning thread can make their answers differ.
  world.AddWindow("World of Warcraft", {0, 0, 800, 600}, scene, sim::kGameThread);
  world.AddWindow("own", {900, 0, 1000, 100}, scene, sim::kGuiThread);

  const struct {
    TPoint pointer;
    bool attach;
    bool refuse;
    bool attachOk;
    bool expectScene;
  } kCases[] = {
      {{10, 10}, false, false, false, false},  // another thread, not attached: our own arrow
      {{10, 10}, true, false, true, true},     // attached: the game's cursor
      {{10, 10}, true, true, false, false},    // attach refused
      {{950, 50}, false, false, false, true},  // our own window
      {{1500, 50}, false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pointer.X << " attach " << c.attach << " refuse " << c.refuse);
    world.SetPointer(c.pointer);
    world.RefuseAttach = c.refuse;
    if (c.attach) {
      EXPECT_EQ(desktop::AttachThreadInput(sim::kGuiThread, sim::kGameThread, true), c.attachOk);
    }
    EXPECT_EQ(desktop::GetCursor(), c.expectScene ? scene->cursor : world.ArrowCursor());
    // Detaches before the next case. Were the attachment left from the second case, the refused
    // one after it would still see the scene's cursor.
    if (c.attach) desktop::AttachThreadInput(sim::kGuiThread, sim::kGameThread, false);
  }
  // The last case left refusal off, so these two fail because of the thread ids: a thread paired
  // with itself, and an unknown one.
  EXPECT_FALSE(desktop::AttachThreadInput(sim::kGuiThread, sim::kGuiThread, true));
  EXPECT_FALSE(desktop::AttachThreadInput(sim::kGuiThread, 77, true));
}

TEST_F(SimWorld, ForegroundCanBeRefusedAndIsLogged) {
  const Handle game = world.AddWindow("World of Warcraft", {0, 0, 100, 100});
  const Handle other = world.AddWindow("other", {0, 0, 100, 100});
  EXPECT_TRUE(desktop::SetForegroundWindow(game));
  // Both windows cover the same area and "other" was added later, so only the raise puts the game
  // on top.
  EXPECT_EQ(desktop::WindowFromPoint({5, 5}), game);  // brought to the top
  world.RefuseForeground = true;
  EXPECT_FALSE(desktop::SetForegroundWindow(other));
  EXPECT_EQ(desktop::GetForegroundWindow(), game);
  world.RefuseForeground = false;
  EXPECT_FALSE(desktop::SetForegroundWindow(0xDEAD));
  const auto log = Entries(sim::LogKind::Foreground);
  // Failed attempts are logged too: one success, one refusal and one unknown handle.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]->A, 1);
  EXPECT_EQ(log[1]->A, 0);
  EXPECT_EQ(log[1]->Window, other);
}

TEST_F(SimWorld, InputGoesToTheForegroundAndToTheWindowUnderThePointer) {
  struct Recorder : sim::WindowContent {
    std::vector<int> keys, buttons;
    // A release is stored as the negated key code, so one list keeps both order and direction.
    void Key(std::uint8_t vk, bool down, std::uint64_t) override { keys.push_back(down ? vk : -vk); }
    void Button(std::uint32_t flags, TPoint, std::uint64_t) override {
      buttons.push_back(static_cast<int>(flags));
    }
  };
  auto game = std::make_shared<Recorder>();
  auto other = std::make_shared<Recorder>();
  const Handle g = world.AddWindow("World of Warcraft", {0, 0, 100, 100}, game);
  world.AddWindow("other", {200, 0, 300, 100}, other);
  world.SetForeground(g);
  // The pointer rests over "other" while the game has the foreground, so keys and clicks must part
  // ways.
  desktop::SetCursorPos(250, 50);
  desktop::keybd_event('Y', 0, 0, 0);
  desktop::keybd_event('Y', 0, desktop::kKeyEventKeyUp, 0);
  desktop::mouse_event(desktop::kMouseRightDown, 0, 0, 0, 0);
  EXPECT_EQ(game->keys, (std::vector<int>{'Y', -'Y'}));
  EXPECT_EQ(other->buttons, (std::vector<int>{static_cast<int>(desktop::kMouseRightDown)}));
  const auto clicks = Entries(sim::LogKind::MouseEvent);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]->X, 250);
  EXPECT_EQ(clicks[0]->Y, 50);
}

TEST_F(SimWorld, AtomsAreSharedByNameAndHotKeysCannotBeTakenTwice) {
  const std::uint16_t atom = desktop::GlobalAddAtomA("HotKey1");
  EXPECT_GE(atom, 0xC000);
  EXPECT_EQ(desktop::GlobalAddAtomA("HotKey1"), atom);
  EXPECT_NE(desktop::GlobalAddAtomA("Other"), atom);
  // The name was added twice and so holds two references. Two deletions return 0 for success; the
  // third finds nothing left and returns the atom itself.
  EXPECT_EQ(desktop::GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(desktop::GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(desktop::GlobalDeleteAtom(atom), atom);  // gone after its last reference

  const Handle first = world.AddWindow("first", {0, 0, 10, 10}, nullptr, sim::kGuiThread);
  const Handle second = world.AddWindow("second", {0, 0, 10, 10}, nullptr, sim::kGuiThread);
  EXPECT_TRUE(desktop::RegisterHotKey(first, atom, desktop::kModControl, desktop::kVkF1));
  // Window and id both differ from the first registration, so the refusal rests on the key
  // combination alone.
  EXPECT_FALSE(desktop::RegisterHotKey(second, atom + 1, desktop::kModControl, desktop::kVkF1));
  const auto registrations = Entries(sim::LogKind::HotKeyRegister);
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0]->B, 1);
  EXPECT_EQ(registrations[1]->B, 0);

  // Releasing it with the same window and id frees the combination for the second window.
  EXPECT_TRUE(desktop::UnregisterHotKey(first, atom));
  EXPECT_TRUE(desktop::RegisterHotKey(second, atom + 1, desktop::kModControl, desktop::kVkF1));
}

}  // namespace
