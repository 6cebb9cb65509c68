// The program on X11: the real tolvank in a process of its own (it starts,
// shows both windows, Ctrl+F1 turns the indicator green, the window manager's
// close request ends it with status 0), and the same start-up in this process
// where the labels and the trace can be read.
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
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

constexpr TColor clGreenText = clGreen;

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

TEST(X11Program, RunsInItsOwnProcessAndEndsOnTheCloseRequest) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  const char* argv[] = {TOLVANK_PROGRAM, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  bool ended = false;
  const auto finish = [&] {
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  };

  const auto nothing = [] {};
  const Window form1 = ShownWindow(client, "Form1", nothing);
  const Window trace = ShownWindow(client, "Trace", nothing);
  EXPECT_NE(form1, 0u);
  EXPECT_NE(trace, 0u);
  if (form1 == 0) return finish();
  XWindowAttributes a{};
  XGetWindowAttributes(client.display(), form1, &a);
  EXPECT_EQ(a.width, 310);
  EXPECT_EQ(a.height, 474);
  XGetWindowAttributes(client.display(), trace, &a);
  EXPECT_EQ(a.width, 554);
  EXPECT_EQ(a.height, 300);

  // The indicator, lime before the first switch, green with "ACTIF", red with "INACTIF".
  const TRect indicator{24, 376, 24 + 226, 376 + 30};
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clLime) > 50; }));
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clGreenText) > 30; }));
  EXPECT_EQ(CountColour(client, form1, indicator, clLime), 0);
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clRed) > 30; }));

  RequestClose(client, form1);
  ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  EXPECT_TRUE(ended) << "still running after the close request";
  finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

}  // namespace
