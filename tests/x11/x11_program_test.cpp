// The program on X11: the real tolvank in a process of its own (it starts,
// shows both windows laid out at the desktop's scale, Ctrl+F1 turns the
// indicator green, the window manager's close request ends it with status 0),
// and the same start-up in this process where the labels and the trace can be read.
// Google Test first, the program's headers before X11's: X11 headers define
// None, Bool and Button1 as macros.
#include <gtest/gtest.h>

#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tests/x11/test_client.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

extern char** environ;

// How a failed check shows a point.
static void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

// Where Label14, the automation indicator, lies in the main window.
constexpr TRect kIndicator{24, 376, 24 + 226, 376 + 30};

// Both windows' client areas and the indicator at a display scale; where the
// windows open, for a screen that holds them whole.
struct ScaledLayout {
  int Dpi;
  TPoint Form1At;
  int Form1Width, Form1Height;
  TPoint TraceAt;
  int TraceWidth, TraceHeight;
  TRect Indicator;
};
constexpr ScaledLayout kAt96{96, {942, 57}, 310, 474, {1021, 541}, 554, 300, kIndicator};
constexpr ScaledLayout kAt144{144,         {1413, 86}, 465, 711,
                              {1532, 812}, 831,        450, {36, 564, 36 + 339, 564 + 45}};

// What the window manager sends when the user closes a window.
void RequestClose(TestClient& client, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = client.Intern("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(client.Intern("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(client.display(), w, False, NoEventMask, &e);
  XSync(client.display(), False);
}

void PressCtrlF1(TestClient& client) {
  const KeyCode ctrl = XKeysymToKeycode(client.display(), XK_Control_L);
  const KeyCode f1 = XKeysymToKeycode(client.display(), XK_F1);
  XTestFakeKeyEvent(client.display(), ctrl, True, CurrentTime);
  XTestFakeKeyEvent(client.display(), f1, True, CurrentTime);
  XTestFakeKeyEvent(client.display(), f1, False, CurrentTime);
  XTestFakeKeyEvent(client.display(), ctrl, False, CurrentTime);
  XSync(client.display(), False);
}

// The top-level window with that title once it shows, 0 if it does not within the wait.
Window ShownWindow(TestClient& client, const char* title, const std::function<void()>& pump) {
  Window found = 0;
  WaitUntil(
      [&] {
        pump();
        found = static_cast<Window>(desktop::FindWindowA(nullptr, title));
        XWindowAttributes a{};
        return found != 0 && XGetWindowAttributes(client.display(), found, &a) != 0 &&
               a.map_state == IsViewable;
      },
      10000);
  return found;
}

// How many pixels of exactly that colour the client area shows in the rectangle.
int CountColour(TestClient& client, Window w, const TRect& r, TColor color) {
  TPoint origin = client.RootPosition(w);
  const std::uint32_t rgb = ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
  const auto pixels =
      client.ReadScreen(origin.X + r.Left, origin.Y + r.Top, r.Right - r.Left, r.Bottom - r.Top);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

// A program of ours in a process of its own, ended (if still running) with it.
class Child {
 public:
  Child(const char* path, std::vector<std::string> args, const std::string& output = {}) {
    std::vector<char*> argv{const_cast<char*>(path)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, path, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (!Ended()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ != 0; }
  void Signal(int signal) const { kill(pid_, signal); }
  bool Ended() {
    if (pid_ != 0 && !ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return pid_ == 0 || ended_;
  }
  bool WaitEnd(int milliseconds) {
    return WaitUntil([&] { return Ended(); }, milliseconds);
  }
  // The exit status, -1 for a process that did not exit on its own.
  int ExitStatus() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

// Starts the program, checks its windows against `layout`, switches it on and
// off and closes it. `placed`: the screen holds both windows where they open.
void RunTheProgram(TestClient& client, const ScaledLayout& layout, bool placed) {
  Child tolvank(TOLVANK_PROGRAM, {});
  ASSERT_TRUE(tolvank.Started());

  const auto nothing = [] {};
  const Window form1 = ShownWindow(client, "Form1", nothing);
  const Window trace = ShownWindow(client, "Trace", nothing);
  ASSERT_NE(form1, 0u);
  ASSERT_NE(trace, 0u);
  XWindowAttributes a{};
  XGetWindowAttributes(client.display(), form1, &a);
  EXPECT_EQ(a.width, layout.Form1Width);
  EXPECT_EQ(a.height, layout.Form1Height);
  XGetWindowAttributes(client.display(), trace, &a);
  EXPECT_EQ(a.width, layout.TraceWidth);
  EXPECT_EQ(a.height, layout.TraceHeight);
  if (placed) {
    EXPECT_EQ(client.RootPosition(form1), layout.Form1At);
    EXPECT_EQ(client.RootPosition(trace), layout.TraceAt);
  }

  // The indicator, lime before the first switch, green with "ACTIF", red with "INACTIF".
  const TRect& indicator = layout.Indicator;
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clLime) > 50; }));
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clGreen) > 30; }));
  EXPECT_EQ(CountColour(client, form1, indicator, clLime), 0);
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clRed) > 30; }));

  RequestClose(client, form1);
  EXPECT_TRUE(tolvank.WaitEnd(10000)) << "still running after the close request";
  EXPECT_EQ(tolvank.ExitStatus(), 0);
}

TEST(X11Program, RunsInItsOwnProcessAndEndsOnTheCloseRequest) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  RunTheProgram(client, kAt96, false);
}

// At 150 %, as the desktop's settings publish it (Xft.dpi in the root window's
// RESOURCE_MANAGER), on a screen that holds the bigger windows.
TEST(X11ProgramScaled, LaysItselfOutAtTheDesktopScale) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  const std::string resources = "Xcursor.size:\t24\nXft.dpi:\t144\n";
  XChangeProperty(client.display(), client.root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(client.display(), False);
  RunTheProgram(client, kAt144, true);
  XDeleteProperty(client.display(), client.root(), XA_RESOURCE_MANAGER);
  XSync(client.display(), False);
}

TEST(X11Program, ShowsItsStatusAndSwitchesOnCtrlF1) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  {
    const TDemarrage demarrage;
    ASSERT_NE(Form1, nullptr);
    ASSERT_NE(Trace_Form, nullptr);
    Form1->Show();  // as Run does, which this test does step by step
    const auto pump = [] { Application->HandleMessage(); };
    const Window form1 = ShownWindow(client, "Form1", pump);
    ASSERT_NE(form1, 0u);
    ASSERT_NE(ShownWindow(client, "Trace", pump), 0u);
    EXPECT_TRUE(Trace_Form->Visible());

    // No game: the status line says so; the indicator waits for Ctrl+F1.
    EXPECT_EQ(Form1->Remarques_Label->Caption(), "pas de fenetre Wow Détectée");
    EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
    EXPECT_EQ(Form1->Label5->Caption(), "0 , 0");

    PressCtrlF1(client);
    EXPECT_TRUE(WaitUntil([&] {
      pump();
      return Form1->Label14->Caption() == "ACTIF";
    }));
    EXPECT_EQ(Form1->Label14->FontColor(), clGreen);
    ASSERT_GE(Trace_Form->Trace_Memo->LineCount(), 1u);
    EXPECT_EQ(Trace_Form->Trace_Memo->Line(0), "Toggle Actif");

    // The close request ends the loop; the close event gives Ctrl+F1 back.
    RequestClose(client, form1);
    EXPECT_TRUE(WaitUntil([&] {
      pump();
      return Application->Terminated();
    }));
  }
  EXPECT_TRUE(desktop::RegisterHotKey(1, 1, desktop::kModControl, desktop::kVkF1)) << "Ctrl+F1 still held";
  desktop::UnregisterHotKey(1, 1);
}

// The native tool against a pond, each in its own process, as a player runs
// them: ten casts with a bobber the grid cannot miss, at least nine catches,
// never a strike early or beside the bobber, nothing sent while off. The pond
// is either the native one or pond.exe under Wine (TOLVANK_WINE_POND names it;
// the caller gives Wine its prefix on this display).
class X11EndToEnd : public ::testing::Test {
 protected:
  static int Field(const std::string& json, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = json.find(key);
    return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size());
  }

  // The last non-empty line of the statistics file.
  std::string LastLine() const {
    std::ifstream in(statsPath);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    return last;
  }

  void SetUp() override {
    char path[] = "/tmp/tolvank-pond-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    statsPath = path;
  }
  void TearDown() override { std::remove(statsPath.c_str()); }

  // `stats` reads the pond's statistics as they stand, `end` ends the pond and
  // gives its last statistics.
  void TenCasts(TestClient& client, const std::function<std::string()>& stats,
                const std::function<std::string()>& end) {
    Child tolvank(TOLVANK_PROGRAM, {});
    const Window form1 = ShownWindow(client, "Form1", [] {});
    ASSERT_NE(form1, 0u);
    // Switched off, it sends nothing: a few ticks go by first.
    desktop::Sleep(1000);
    EXPECT_EQ(Field(stats(), "keysReceived"), 0);
    EXPECT_EQ(Field(stats(), "clicksReceived"), 0);

    PressCtrlF1(client);
    int casts = 0;
    WaitUntil(
        [&] {
          desktop::Sleep(1000);
          casts = Field(stats(), "casts");
          return casts >= 10;
        },
        360'000);
    ASSERT_GE(casts, 10);
    // Switched off during a cycle: the cycle finishes, then the indicator turns red.
    PressCtrlF1(client);
    ASSERT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clRed) > 30; }, 60'000));
    const std::string atOff = stats();
    desktop::Sleep(1500);
    const std::string later = stats();
    EXPECT_EQ(Field(later, "keysReceived"), Field(atOff, "keysReceived")) << "a key after the switch off";
    EXPECT_EQ(Field(later, "clicksReceived"), Field(atOff, "clicksReceived"))
        << "a click after the switch off";

    RequestClose(client, form1);
    EXPECT_TRUE(tolvank.WaitEnd(10000));
    EXPECT_EQ(tolvank.ExitStatus(), 0);
    const std::string final = end();
    std::printf("pond: %s\n", final.substr(0, final.find(",\"inputs\"")).c_str());
    EXPECT_GE(Field(final, "casts"), 10);
    EXPECT_GE(Field(final, "catches"), 9);
    EXPECT_EQ(Field(final, "earlyHooks"), 0);
    EXPECT_EQ(Field(final, "clicksOffBobber"), 0);
    EXPECT_EQ(Field(final, "clicksWithoutShift"), 0);
  }

  std::string statsPath;
};

TEST_F(X11EndToEnd, TenCastsAtTheNativePond) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  Child pond(POND_PROGRAM, {"--seed=11", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000"}, statsPath);
  ASSERT_TRUE(pond.Started());
  ASSERT_NE(ShownWindow(client, "World of Warcraft", [] {}), 0u);
  // The pond prints its statistics on SIGUSR1, one line more each time.
  int reports = 0;
  const auto stats = [&] {
    pond.Signal(SIGUSR1);
    std::string last;
    WaitUntil([&] {
      std::ifstream in(statsPath);
      std::string line;
      int lines = 0;
      while (std::getline(in, line)) {
        if (!line.empty()) last = line, ++lines;
      }
      return lines > reports;
    });
    ++reports;
    return last;
  };
  TenCasts(client, stats, [&] {
    pond.Signal(SIGTERM);
    EXPECT_TRUE(pond.WaitEnd(10000));
    return LastLine();
  });
}

TEST_F(X11EndToEnd, TenCastsAtTheWindowsPondUnderWine) {
  const char* exe = std::getenv("TOLVANK_WINE_POND");
  if (exe == nullptr || *exe == 0) GTEST_SKIP() << "TOLVANK_WINE_POND names no pond.exe";
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  std::remove(statsPath.c_str());
  // pond.exe rewrites its statistics file twice a second; Wine sees / as Z:.
  std::string windowsPath = "Z:" + statsPath;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  Child pond("/usr/bin/wine", {exe, "--seed=11", "--bobber=48x40", "--bite-min=9000", "--bite-max=11000",
                               "--stats=" + windowsPath});
  ASSERT_TRUE(pond.Started());
  Window shown = 0;
  WaitUntil(
      [&] {
        shown = ShownWindow(client, "World of Warcraft", [] {});
        return shown != 0;
      },
      60'000);
  ASSERT_NE(shown, 0u) << "pond.exe showed no window";
  ASSERT_TRUE(WaitUntil([&] { return !LastLine().empty(); }, 10'000)) << "pond.exe writes no statistics";
  // A read waits for the next rewrite: what it gives is no older than the call.
  const auto stats = [&] {
    desktop::Sleep(600);
    return LastLine();
  };
  TenCasts(client, stats, [&] {
    const std::string last = stats();
    pond.Signal(SIGTERM);
    EXPECT_TRUE(pond.WaitEnd(10000));
    return last;
  });
}

}  // namespace
