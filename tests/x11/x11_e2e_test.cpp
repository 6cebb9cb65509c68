// The native tool against a pond, each in its own process, as a player runs
// them. The pond is either the native one or pond.exe under Wine
// (TOLVANK_WINE_POND names it; the caller gives Wine its prefix on this
// display). A window of another program stands beside them, in front when the
// tool is switched on: none of the tool's input may reach it.
// Google Test first, the program's headers before X11's: X11 headers define
// None, Bool and Button1 as macros.
#include <gtest/gtest.h>

#include "desktop/platform.h"
#include "pond/pond_stats.h"
#include "tests/x11/program_harness.h"
#include "tests/x11/test_client.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using x11test::Bystander;
using x11test::Child;
using x11test::CountColour;
using x11test::kIndicator;
using x11test::kPointerLabel;
using x11test::PressCtrlF1;
using x11test::ShownWindow;
using x11test::TestClient;
using x11test::WaitUntil;

// The programs built beside this test, or the copies that the session script
// made for a user who may not read the build (TOLVANK_TOOL, TOLVANK_POND).
const char* ToolProgram() { return x11test::OurProgram("TOLVANK_TOOL", TOLVANK_PROGRAM); }
const char* PondProgram() { return x11test::OurProgram("TOLVANK_POND", POND_PROGRAM); }

int Field(const std::string& json, const char* name) {
  return int(pond::StatsNumber(json, name).value_or(-1));
}

// The statistics without the list of every input, to print.
std::string Summary(const std::string& json) { return json.substr(0, json.find(",\"inputs\"")); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "; ";
  return all;
}

// A pond in a process of its own (the native pond, or pond.exe under Wine),
// keeping its statistics in a file of its own.
class Pond {
 public:
  Pond(const char* wineExe, std::vector<std::string> args) {
    char path[] = "/tmp/tolvank-pond-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    statsPath_ = path;
    std::remove(path);  // the pond's own first write makes it
    if (wineExe != nullptr) {
      // Wine sees / as Z:.
      std::string windowsPath = "Z:" + statsPath_;
      std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
      args.insert(args.begin(), wineExe);
      args.push_back("--stats=" + windowsPath);
      child_ = std::make_unique<Child>("/usr/bin/wine", std::move(args));
    } else {
      args.push_back("--stats=" + statsPath_);
      child_ = std::make_unique<Child>(PondProgram(), std::move(args));
    }
  }
  ~Pond() { std::remove(statsPath_.c_str()); }
  Pond(const Pond&) = delete;
  Pond& operator=(const Pond&) = delete;

  bool Started() const { return child_->Started(); }

  // The statistics the pond wrote last; empty before it has written any.
  std::string LastWritten() const {
    std::ifstream in(statsPath_);
    std::string line;
    std::getline(in, line);
    return line;
  }

  // Statistics taken after the call. The pond rewrites its file twice a
  // second with a sequence number one higher each time: two rewrites after
  // the one read now, they were taken after this moment.
  std::string Stats() {
    const std::int64_t seen = pond::StatsNumber(LastWritten(), "sequence").value_or(0);
    std::string fresh;
    const bool rewritten = WaitUntil(
        [&] {
          fresh = LastWritten();
          return pond::StatsNumber(fresh, "sequence").value_or(0) >= seen + 2;
        },
        20'000);
    EXPECT_TRUE(rewritten) << "the pond did not rewrite its statistics after sequence " << seen;
    return fresh;
  }
  // Ends the pond and gives its last statistics.
  std::string End() {
    const std::string last = Stats();
    child_->Signal(SIGTERM);
    EXPECT_TRUE(child_->WaitEnd(10000));
    return last;
  }
  // The last statistics of a pond that ended on its own (its window closed):
  // it writes them as it ends. Empty if it is still running after the wait.
  std::string Ended(int milliseconds) {
    return child_->WaitEnd(milliseconds) ? LastWritten() : std::string();
  }
  int ExitStatus() const { return child_->ExitStatus(); }

 private:
  std::string statsPath_;
  std::unique_ptr<Child> child_;
};

class X11EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(client.display(), nullptr) << "no X display"; }

  // Starts a pond (pond.exe under Wine when the test names one) and waits for its window.
  void StartPond(std::vector<std::string> args, std::unique_ptr<Pond>& pond, Window& window) {
    pond = std::make_unique<Pond>(wineExe, std::move(args));
    ASSERT_TRUE(pond->Started());
    window = ShownWindow(
        client, "World of Warcraft", [] {}, wineExe != nullptr ? 60'000 : 10'000);
    ASSERT_NE(window, 0u) << "the pond showed no window";
    ASSERT_TRUE(WaitUntil([&] { return !pond->LastWritten().empty(); }, 10'000))
        << "the pond writes no statistics";
  }

  // Waits until the tool has ticked `ticks` times more, as its pointer label
  // shows: the pointer goes to a new place over the game each time (nothing
  // there takes a move for a gesture), and the label's pixels change with it.
  bool Ticked(Window form1, Window game, int ticks) {
    TRect outer{};
    if (!desktop::GetWindowRect(game, outer)) return false;
    for (int k = 0; k < ticks; ++k) {
      const auto shown = x11test::ReadClient(client, form1, kPointerLabel);
      XTestFakeMotionEvent(client.display(), -1, outer.Left + 40 + 9 * (k % 20),
                           outer.Bottom - 60 - 7 * (k % 3), CurrentTime);
      XSync(client.display(), False);
      if (!WaitUntil([&] { return x11test::ReadClient(client, form1, kPointerLabel) != shown; }, 10'000))
        return false;
    }
    return true;
  }

  // Ten casts with a bobber the grid cannot miss: at least nine catches, never
  // a strike early or beside the bobber, nothing sent while off, nothing to
  // any other window. On X11 another program's window is in front when the
  // tool is switched on and the tool brings the game forward; on a Wayland
  // desktop the player gives the game the focus (`playerFocuses`).
  void TenCasts(Pond& pond, Window game, bool playerFocuses = false) {
    Child tolvank(ToolProgram(), {});
    const Window form1 = ShownWindow(client, "Form1", [] {});
    ASSERT_NE(form1, 0u);
    Bystander bystander(client);
    if (!playerFocuses) {
      ASSERT_TRUE(bystander.ShownInFront());
    } else {
      ASSERT_TRUE(FocusedByTheCompositor(game));
    }
    // Switched off, it sends nothing: the tool is seen to tick a few times first.
    ASSERT_TRUE(Ticked(form1, game, 5)) << "the pointer label does not follow the pointer";
    EXPECT_EQ(Field(pond.Stats(), "keysReceived"), 0);
    EXPECT_EQ(Field(pond.Stats(), "clicksReceived"), 0);

    PressCtrlF1(client);
    if (!playerFocuses) {
      EXPECT_GE(bystander.CtrlF1Keys(), 1) << "the bystander did not have the keyboard";
    }
    int casts = 0;
    WaitUntil(
        [&] {
          desktop::Sleep(1000);
          casts = Field(pond.Stats(), "casts");
          return casts >= 10;
        },
        360'000);
    ASSERT_GE(casts, 10);
    // Switched off during a cycle: the cycle finishes, then the indicator turns red.
    PressCtrlF1(client);
    ASSERT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clRed) > 30; }, 60'000));
    // Ticks that would each start a cycle if it were still on.
    const std::string atOff = pond.Stats();
    EXPECT_TRUE(Ticked(form1, game, 5)) << "the pointer label does not follow the pointer";
    const std::string later = pond.Stats();
    EXPECT_EQ(Field(later, "keysReceived"), Field(atOff, "keysReceived")) << "a key after the switch off";
    EXPECT_EQ(Field(later, "clicksReceived"), Field(atOff, "clicksReceived"))
        << "a click after the switch off";

    client.RequestClose(form1);
    EXPECT_TRUE(tolvank.WaitEnd(10000));
    EXPECT_EQ(tolvank.ExitStatus(), 0);
    const std::string final = pond.End();
    std::printf("pond: %s\n", Summary(final).c_str());
    EXPECT_GE(Field(final, "casts"), 10);
    EXPECT_GE(Field(final, "catches"), 9);
    EXPECT_EQ(Field(final, "earlyHooks"), 0);
    EXPECT_EQ(Field(final, "clicksOffBobber"), 0);
    EXPECT_EQ(Field(final, "clicksWithoutShift"), 0);
    EXPECT_TRUE(bystander.Received().empty()) << Joined(bystander.Received());
  }

  // Waits until the tool watches the bobber: after its search the pointer came
  // back to the rest point and stays there. The search itself rests there only
  // for the half second it samples the ordinary cursor.
  bool WatchBegun(Window game, int milliseconds) {
    enum class Phase { BeforeSearch, Sampling, Searching, Watching };
    Phase phase = Phase::BeforeSearch;
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
          TRect outer;
          if (!desktop::GetWindowRect(game, outer)) return false;
          const TPoint rest{outer.Left + (outer.Right - outer.Left) / 2, outer.Bottom - 200};
          const bool atRest = client.Pointer() == rest;
          const auto now = std::chrono::steady_clock::now();
          switch (phase) {
            case Phase::BeforeSearch:
              if (atRest) phase = Phase::Sampling;
              break;
            case Phase::Sampling:
              if (!atRest) phase = Phase::Searching;
              break;
            case Phase::Searching:
              if (atRest) phase = Phase::Watching, since = now;
              break;
            case Phase::Watching:
              if (!atRest) phase = Phase::Searching;
              break;
          }
          return phase == Phase::Watching && now - since >= std::chrono::seconds(2);
        },
        milliseconds);
  }

  // The game is closed while the tool watches its bobber, then comes back.
  // The tool runs on, says it waits for the game and sends nothing anywhere
  // until the game is back; then it fishes at the new game.
  void GameClosedDuringTheWatch() {
    x11test::InputWatch input;
    ASSERT_TRUE(input.Ready()) << "no XInput 2 raw events";
    Child tolvank(ToolProgram(), {});
    const Window form1 = ShownWindow(
        client, "Form1", [] {}, 20'000);
    ASSERT_NE(form1, 0u);
    // No game yet: the status line shows how the tool looks while it waits for one.
    ASSERT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clLime) > 50; }, 20'000));
    desktop::Sleep(500);
    const auto waiting = x11test::ReadClient(client, form1, x11test::kStatusLine);
    ASSERT_NE(std::adjacent_find(waiting.begin(), waiting.end(), std::not_equal_to<>()), waiting.end())
        << "no status line to read";

    std::unique_ptr<Pond> pond;
    Window game = 0;
    // The bite comes late: the watch has long begun when the game closes.
    ASSERT_NO_FATAL_FAILURE(
        StartPond({"--seed=12", "--bobber=48x40", "--bite-min=20000", "--bite-max=22000"}, pond, game));
    Bystander bystander(client);
    ASSERT_TRUE(bystander.ShownInFront());
    XTestFakeMotionEvent(client.display(), DefaultScreen(client.display()), 700, 900, CurrentTime);
    PressCtrlF1(client);
    EXPECT_GE(bystander.CtrlF1Keys(), 1) << "the bystander did not have the keyboard";
    ASSERT_TRUE(WatchBegun(game, 90'000)) << "the tool did not come to watch a bobber";
    const std::string watched = pond->Stats();
    EXPECT_GE(Field(watched, "bobbersShown"), 1);
    EXPECT_EQ(Field(watched, "bites"), 0);
    EXPECT_EQ(Field(watched, "clicksReceived"), 0);

    input.Restart();
    client.RequestClose(game);
    const std::string closed = pond->Ended(30'000);
    ASSERT_FALSE(closed.empty()) << "the pond still runs after the close request";
    EXPECT_EQ(pond->ExitStatus(), 0);
    EXPECT_EQ(Field(closed, "clicksReceived"), 0) << "a click at the game as it closed";

    // Tick after tick the tool looks for the game and finds none.
    EXPECT_TRUE(WaitUntil([&] { return x11test::ReadClient(client, form1, x11test::kStatusLine) == waiting; },
                          30'000))
        << "the status line does not say that the game is missing";
    desktop::Sleep(2000);
    EXPECT_FALSE(tolvank.Ended()) << "the tool ended with the game";
    const auto sent = input.Take();
    EXPECT_EQ(sent.Keys, 0) << "keys sent while the game was gone";
    EXPECT_EQ(sent.Buttons, 0) << "buttons sent while the game was gone";
    EXPECT_EQ(sent.Moves, 0) << "the pointer moved while the game was gone";

    // The game is back: the tool fishes at it.
    std::unique_ptr<Pond> again;
    ASSERT_NO_FATAL_FAILURE(
        StartPond({"--seed=13", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000"}, again, game));
    int catches = 0;
    WaitUntil(
        [&] {
          desktop::Sleep(1000);
          catches = Field(again->Stats(), "catches");
          return catches >= 1;
        },
        120'000);
    EXPECT_GE(catches, 1) << "no catch at the game that came back";

    PressCtrlF1(client);
    EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clRed) > 30; }, 60'000));
    client.RequestClose(form1);
    EXPECT_TRUE(tolvank.WaitEnd(10000));
    EXPECT_EQ(tolvank.ExitStatus(), 0);
    const std::string final = again->End();
    std::printf("pond after the return: %s\n", Summary(final).c_str());
    EXPECT_GE(Field(final, "catches"), 1);
    EXPECT_EQ(Field(final, "earlyHooks"), 0);
    EXPECT_EQ(Field(final, "clicksOffBobber"), 0);
    EXPECT_EQ(Field(final, "clicksWithoutShift"), 0);
    EXPECT_TRUE(bystander.Received().empty()) << Joined(bystander.Received());
  }

  // The game in front, as the player's click leaves it: sway gives an X
  // client's own activation request no focus (it marks the window urgent);
  // other compositors (mutter) take a taskbar's request, the one the
  // program sends.
  bool FocusedByTheCompositor(Window game) {
    if (std::getenv("SWAYSOCK") != nullptr) {
      Child swaymsg("/usr/bin/swaymsg", {"[title=\"World of Warcraft\"]", "focus"}, "/dev/null");
      if (!swaymsg.WaitEnd(10'000) || swaymsg.ExitStatus() != 0) return false;
    } else {
      desktop::SetForegroundWindow(game);
    }
    return WaitUntil([&] { return desktop::GetForegroundWindow() == game && client.Focus() == game; });
  }

  // Wine runs this pond.exe for the test: the scripts that run these tests
  // name it, or end with a skip of their own when the windows preset is not built.
  bool UseWinePond() {
    const char* exe = std::getenv("TOLVANK_WINE_POND");
    if (exe == nullptr || *exe == 0) return false;
    wineExe = exe;
    return true;
  }

  TestClient client;
  const char* wineExe = nullptr;
};

TEST_F(X11EndToEnd, TenCastsAtTheNativePond) {
  std::unique_ptr<Pond> pond;
  Window game = 0;
  ASSERT_NO_FATAL_FAILURE(
      StartPond({"--seed=11", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000"}, pond, game));
  TenCasts(*pond, game);
}

TEST_F(X11EndToEnd, TenCastsAtTheWindowsPondUnderWine) {
  ASSERT_TRUE(UseWinePond()) << "TOLVANK_WINE_POND names no pond.exe";
  std::unique_ptr<Pond> pond;
  Window game = 0;
  ASSERT_NO_FATAL_FAILURE(
      StartPond({"--seed=11", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000"}, pond, game));
  TenCasts(*pond, game);
}

// A game that fills the screen has the tool's windows, at their designed
// places, over the middle where the search looks. Once the tool has brought
// it forward (as it does when switched on), the game is over them there and
// at the rest point: the search sees the game's cursor, not the tool's.
TEST_F(X11EndToEnd, FullScreenGameInFrontOfTheToolWindows) {
  std::unique_ptr<Pond> pond;
  Window game = 0;
  ASSERT_NO_FATAL_FAILURE(StartPond({"--seed=15"}, pond, game));
  client.RequestFullScreen(game);
  const int width = DisplayWidth(client.display(), DefaultScreen(client.display()));
  const int height = DisplayHeight(client.display(), DefaultScreen(client.display()));
  TRect outer{};
  ASSERT_TRUE(WaitUntil([&] {
    return desktop::GetWindowRect(game, outer) && outer.Right - outer.Left == width &&
           outer.Bottom - outer.Top == height;
  })) << "the game did not fill the screen";
  Child tolvank(ToolProgram(), {});
  const Window form1 = ShownWindow(client, "Form1", [] {});
  const Window trace = ShownWindow(client, "Trace", [] {});
  ASSERT_NE(form1, 0u);
  ASSERT_NE(trace, 0u);
  TRect tool{};
  ASSERT_TRUE(desktop::GetWindowRect(form1, tool));
  const TPoint overBoth{tool.Left + 20, tool.Top + 200};
  ASSERT_EQ(desktop::WindowFromPoint(overBoth), client.TopLevel(form1))
      << "the tool's window is not over the game";

  desktop::SetForegroundWindow(game);
  ASSERT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == game; }));
  const TPoint rest{width / 2, height - 200};
  for (const TPoint p : {overBoth, rest}) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    EXPECT_TRUE(WaitUntil([&] { return desktop::WindowFromPoint(p) == client.TopLevel(game); }));
  }
  client.RequestClose(form1);
  EXPECT_TRUE(tolvank.WaitEnd(10000));
  EXPECT_EQ(tolvank.ExitStatus(), 0);
  pond->End();
}

TEST_F(X11EndToEnd, GameClosedDuringTheWatchAtTheNativePond) { GameClosedDuringTheWatch(); }

TEST_F(X11EndToEnd, GameClosedDuringTheWatchAtTheWindowsPondUnderWine) {
  ASSERT_TRUE(UseWinePond()) << "TOLVANK_WINE_POND names no pond.exe";
  GameClosedDuringTheWatch();
}

}  // namespace

// The same in a Wayland session (tests/wayland/sway_env.sh, with the sway
// rules the README gives players, or mutter_env.sh): the tool and the game
// are X clients of Xwayland, as a game under Wine or Proton is.
class WaylandEndToEnd : public X11EndToEnd {
 protected:
  // The rectangle of a shown top-level window, its frame included.
  TRect Outer(Window w) {
    TRect r{};
    EXPECT_TRUE(desktop::GetWindowRect(w, r));
    return r;
  }

  // Ten casts, the player having given the game the focus.
  void TenCastsWithTheGameInFront() {
    std::unique_ptr<Pond> pond;
    Window game = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartPond({"--seed=11", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000"}, pond, game));
    TenCasts(*pond, game, true);
  }
};

// The middle of the game's window where the tool looks for the bobber.
TRect CentralZone(const TRect& r) {
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  return {r.Left + w / 4, r.Top + h / 5, r.Left + 3 * w / 4, r.Top + 2 * h / 5};
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The tool's windows float where they never hide the game's middle from the
// search: neither over the central zone nor over the rest point.
TEST_F(WaylandEndToEnd, ToolWindowsClearOfTheSearch) {
  std::unique_ptr<Pond> pond;
  Window game = 0;
  ASSERT_NO_FATAL_FAILURE(StartPond({"--seed=15"}, pond, game));
  Child tolvank(ToolProgram(), {});
  const Window form1 = ShownWindow(client, "Form1", [] {});
  const Window trace = ShownWindow(client, "Trace", [] {});
  ASSERT_NE(form1, 0u);
  ASSERT_NE(trace, 0u);
  // sway gives no X client the focus back, so the player's rules keep it with
  // the game; elsewhere the tool's window takes it as on Windows, and the
  // tool brings the game forward when switched on.
  if (std::getenv("SWAYSOCK") != nullptr) {
    EXPECT_EQ(desktop::GetForegroundWindow(), game) << "the tool's windows took the focus from the game";
  }
  // The windows settle where the rules put them: the same places on reads 300 ms apart.
  std::vector<TRect> last;
  const auto places = [&] { return std::vector<TRect>{Outer(game), Outer(form1), Outer(trace)}; };
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto now = places();
        const bool settled = now == last;
        last = now;
        if (!settled) desktop::Sleep(300);
        return settled;
      },
      20'000))
      << "the windows kept moving";
  const TRect outer = Outer(game);
  const TRect zone = CentralZone(outer);
  const TPoint rest{outer.Left + (outer.Right - outer.Left) / 2, outer.Bottom - 200};
  std::printf("game %d,%d-%d,%d, central zone %d,%d-%d,%d, rest point %d,%d\n", outer.Left, outer.Top,
              outer.Right, outer.Bottom, zone.Left, zone.Top, zone.Right, zone.Bottom, rest.X, rest.Y);
  for (const Window w : {form1, trace}) {
    const TRect r = Outer(w);
    SCOPED_TRACE(w == form1 ? "Form1" : "Trace");
    std::printf("%s %d,%d-%d,%d\n", w == form1 ? "Form1" : "Trace", r.Left, r.Top, r.Right, r.Bottom);
    EXPECT_FALSE(Overlap(r, zone));
    EXPECT_FALSE(Overlap(r, TRect{rest.X, rest.Y, rest.X + 1, rest.Y + 1}));
    EXPECT_TRUE(Overlap(r, outer)) << "off the screen";
  }
  client.RequestClose(form1);
  EXPECT_TRUE(tolvank.WaitEnd(10000));
  EXPECT_EQ(tolvank.ExitStatus(), 0);
  pond->End();
}

TEST_F(WaylandEndToEnd, TenCastsAtTheNativePond) { TenCastsWithTheGameInFront(); }

TEST_F(WaylandEndToEnd, TenCastsAtTheWindowsPondUnderWine) {
  ASSERT_TRUE(UseWinePond()) << "TOLVANK_WINE_POND names no pond.exe";
  TenCastsWithTheGameInFront();
}

// A window of a Wayland program comes in front while the tool watches the
// bobber. For 40 s nothing reaches any window: not the hook when the bite
// comes, not the casts of the cycles after it.
TEST_F(WaylandEndToEnd, NothingSentWhileAWaylandWindowIsInFront) {
  x11test::InputWatch input;
  ASSERT_TRUE(input.Ready()) << "no XInput 2 raw events";
  std::unique_ptr<Pond> pond;
  Window game = 0;
  // The bite comes some 15 s after the cast, well inside the 40 s.
  ASSERT_NO_FATAL_FAILURE(
      StartPond({"--seed=16", "--bobber=48x40", "--bite-min=15000", "--bite-max=16000"}, pond, game));
  Child tolvank(ToolProgram(), {});
  const Window form1 = ShownWindow(client, "Form1", [] {});
  ASSERT_NE(form1, 0u);
  Bystander bystander(client);
  ASSERT_TRUE(FocusedByTheCompositor(game));
  PressCtrlF1(client);
  ASSERT_TRUE(WatchBegun(game, 90'000)) << "the tool did not come to watch a bobber";
  EXPECT_GT(input.Take().Moves, 0) << "the witness saw none of the search's pointer moves";
  const std::string before = pond->Stats();
  EXPECT_EQ(Field(before, "bites"), 0);

  Child terminal("/usr/bin/weston-terminal", {}, "/dev/null");
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == 0; }, 20'000))
      << "no Wayland window came in front of the X windows";
  input.Restart();
  desktop::Sleep(40'000);
  const auto sent = input.Take();
  EXPECT_EQ(sent.Keys, 0) << "keys sent behind the Wayland window";
  EXPECT_EQ(sent.Buttons, 0) << "buttons sent behind the Wayland window";
  EXPECT_EQ(sent.Moves, 0) << "the pointer moved behind the Wayland window";
  const std::string after = pond->Stats();
  EXPECT_GE(Field(after, "bites"), 1) << "the bite did not come within the 40 s";
  EXPECT_EQ(Field(after, "keysReceived"), Field(before, "keysReceived"));
  EXPECT_EQ(Field(after, "clicksReceived"), Field(before, "clicksReceived"));
  EXPECT_FALSE(tolvank.Ended()) << "the tool ended";
  EXPECT_FALSE(terminal.Ended()) << "the Wayland window closed on its own";

  // Closed while the game is still behind: with the game back in front a
  // new cycle would start, and a close waits for the cycle's end.
  client.RequestClose(form1);
  EXPECT_TRUE(tolvank.WaitEnd(10000));
  EXPECT_EQ(tolvank.ExitStatus(), 0);
  terminal.Signal(SIGTERM);
  EXPECT_TRUE(terminal.WaitEnd(10'000));
  std::printf("pond: %s\n", Summary(pond->End()).c_str());
  EXPECT_TRUE(bystander.Received().empty()) << Joined(bystander.Received());
}

// Where the compositor lets an X client bring a window forward (mutter), the
// tool does so as on X11: a Wayland program's window that comes in front
// while the tool watches the bobber goes behind the game again, and the tool
// fishes on, its strikes on the bobber.
TEST_F(WaylandEndToEnd, GameBroughtBackInFrontOfAWaylandWindow) {
  std::unique_ptr<Pond> pond;
  Window game = 0;
  ASSERT_NO_FATAL_FAILURE(
      StartPond({"--seed=16", "--bobber=48x40", "--bite-min=15000", "--bite-max=16000"}, pond, game));
  Child tolvank(ToolProgram(), {});
  const Window form1 = ShownWindow(client, "Form1", [] {});
  ASSERT_NE(form1, 0u);
  Bystander bystander(client);
  ASSERT_TRUE(FocusedByTheCompositor(game));
  PressCtrlF1(client);
  ASSERT_TRUE(WatchBegun(game, 90'000)) << "the tool did not come to watch a bobber";
  EXPECT_EQ(Field(pond->Stats(), "bites"), 0);

  Child terminal("/usr/bin/weston-terminal", {}, "/dev/null");
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == 0; }, 20'000))
      << "no Wayland window came in front of the X windows";
  EXPECT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == game; }, 60'000))
      << "the game stayed behind the Wayland window";
  int catches = 0;
  WaitUntil(
      [&] {
        desktop::Sleep(1000);
        catches = Field(pond->Stats(), "catches");
        return catches >= 2;
      },
      120'000);
  EXPECT_GE(catches, 2) << "the tool did not fish on";
  EXPECT_FALSE(terminal.Ended()) << "the Wayland window closed on its own";

  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clRed) > 30; }, 60'000));
  client.RequestClose(form1);
  EXPECT_TRUE(tolvank.WaitEnd(10000));
  EXPECT_EQ(tolvank.ExitStatus(), 0);
  terminal.Signal(SIGTERM);
  EXPECT_TRUE(terminal.WaitEnd(10'000));
  const std::string final = pond->End();
  std::printf("pond: %s\n", Summary(final).c_str());
  EXPECT_EQ(Field(final, "earlyHooks"), 0);
  EXPECT_EQ(Field(final, "clicksOffBobber"), 0);
  EXPECT_EQ(Field(final, "clicksWithoutShift"), 0);
  EXPECT_TRUE(bystander.Received().empty()) << Joined(bystander.Received());
}
