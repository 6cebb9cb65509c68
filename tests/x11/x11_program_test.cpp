// The program on X11: the real tolvank in a process of its own (it starts,
// shows both windows laid out at the desktop's scale, Ctrl+F1 turns the
// indicator green, the window manager's close request ends it with status 0),
// the same start-up in this process where the labels and the trace can be
// read, and two copies side by side, of which only the first gets Ctrl+F1.
// Google Test first, the program's headers before X11's: X11 headers define
// None, Bool and Button1 as macros.
#include <gtest/gtest.h>

#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tests/x11/program_harness.h"
#include "tests/x11/test_client.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// How a failed check shows a point.
static void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

using x11test::Child;
using x11test::CountColour;
using x11test::kIndicator;
using x11test::PressCtrlF1;
using x11test::ShownWindow;
using x11test::TestClient;
using x11test::WaitUntil;

// Both windows' client areas and the indicator at a display scale; where the
// windows' frames open, for a screen that holds them whole.
struct ScaledLayout {
  int Dpi;
  TPoint Form1At;
  int Form1Width, Form1Height;
  TPoint TraceAt;
  int TraceWidth, TraceHeight;
  TRect Indicator;
};
constexpr ScaledLayout kAt96{96, {942, 57}, 310, 474, {1021, 541}, 554, 300, x11test::kIndicator};
constexpr ScaledLayout kAt144{144,         {1413, 86}, 465, 711,
                              {1532, 812}, 831,        450, {36, 564, 36 + 339, 564 + 45}};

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
    // As on Windows, the frame's corner is at the designed place, once the
    // program has moved the window the window manager framed.
    const auto corner = [](Window w) {
      TRect outer{};
      desktop::GetWindowRect(static_cast<Handle>(w), outer);
      return TPoint{outer.Left, outer.Top};
    };
    WaitUntil([&] { return corner(form1) == layout.Form1At && corner(trace) == layout.TraceAt; });
    EXPECT_EQ(corner(form1), layout.Form1At);
    EXPECT_EQ(corner(trace), layout.TraceAt);
  }

  // The indicator, lime before the first switch, green with "ACTIF", red with "INACTIF".
  const TRect& indicator = layout.Indicator;
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clLime) > 50; }));
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clGreen) > 30; }));
  EXPECT_EQ(CountColour(client, form1, indicator, clLime), 0);
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, indicator, clRed) > 30; }));

  client.RequestClose(form1);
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
    client.RequestClose(form1);
    EXPECT_TRUE(WaitUntil([&] {
      pump();
      return Application->Terminated();
    }));
  }
  EXPECT_TRUE(desktop::RegisterHotKey(1, 1, desktop::kModControl, desktop::kVkF1)) << "Ctrl+F1 still held";
  desktop::UnregisterHotKey(1, 1);
}

// A second copy started beside a running one cannot take Ctrl+F1: it says
// nothing, never switches on and keeps its indicator as designed; the first
// keeps the hotkey, also once the second has closed. No game is there, so
// neither copy has anywhere to send input: the server sees none at all.
TEST(X11SecondCopy, CannotTakeCtrlF1FromTheFirst) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  x11test::InputWatch input;
  ASSERT_TRUE(input.Ready()) << "no XInput 2 raw events";
  const auto nothing = [] {};

  Child first(TOLVANK_PROGRAM, {});
  ASSERT_TRUE(first.Started());
  const Window firstForm = ShownWindow(client, "Form1", nothing, 20'000);
  ASSERT_NE(firstForm, 0u);
  ASSERT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clLime) > 50; }, 20'000));

  Child second(TOLVANK_PROGRAM, {});
  ASSERT_TRUE(second.Started());
  Window secondForm = 0;
  WaitUntil(
      [&] {
        for (Window w : x11test::WindowsTitled(client, "Form1")) {
          XWindowAttributes a{};
          if (w != firstForm && XGetWindowAttributes(client.display(), w, &a) != 0 &&
              a.map_state == IsViewable)
            secondForm = w;
        }
        return secondForm != 0;
      },
      20'000);
  ASSERT_NE(secondForm, 0u) << "the second copy showed no main window";
  // Both open at the designed place: the second goes aside so that both
  // indicators show, again if it was still putting its frame in place.
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (client.RootPosition(secondForm).X < 800) return true;
        XMoveWindow(client.display(), secondForm, 420, 57);
        XSync(client.display(), False);
        return false;
      },
      20'000))
      << "the second copy did not move";
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clLime) > 50; }, 20'000));
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, secondForm, kIndicator, clLime) > 50; }, 20'000));

  // Ctrl+F1 switches the first copy on; the second, a dozen ticks later, is as designed.
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clGreen) > 30; }, 20'000));
  desktop::Sleep(1500);
  EXPECT_GT(CountColour(client, secondForm, kIndicator, clLime), 50);
  EXPECT_EQ(CountColour(client, secondForm, kIndicator, clGreen), 0);
  EXPECT_EQ(CountColour(client, secondForm, kIndicator, clRed), 0);
  EXPECT_FALSE(first.Ended());

  client.RequestClose(secondForm);
  EXPECT_TRUE(second.WaitEnd(10000)) << "the second copy still runs after the close request";
  EXPECT_EQ(second.ExitStatus(), 0);

  // Its going took nothing from the first: Ctrl+F1 still switches it, off now.
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clRed) > 30; }, 20'000))
      << "Ctrl+F1 no longer reaches the first copy";
  client.RequestClose(firstForm);
  EXPECT_TRUE(first.WaitEnd(10000)) << "the first copy still runs after the close request";
  EXPECT_EQ(first.ExitStatus(), 0);

  const auto sent = input.Take();
  EXPECT_EQ(sent.CtrlF1, 8) << "the watch missed the two Ctrl+F1 presses";
  EXPECT_EQ(sent.Keys, 0);
  EXPECT_EQ(sent.Buttons, 0);
  EXPECT_EQ(sent.Moves, 0);
}

// On a Wayland desktop, while a native Wayland window has the focus, the X
// window manager records no active window (None), and does not bring the game
// forward when asked: the tool, switched on, sends nothing at all. The check
// waits for the tool to ask for the game again and again, each time a cycle
// that would have cast; once the game is in front it casts, as the watch of
// the server's input sees.
TEST(X11NoWmProgram, SendsNothingWhileAWaylandWindowIsInFront) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  x11test::InputWatch input;
  ASSERT_TRUE(input.Ready()) << "no XInput 2 raw events";
  TestClient::WindowSpec spec;
  spec.X = 40;
  spec.Y = 40;
  spec.Width = 800;
  spec.Height = 600;
  spec.NetTitle = "World of Warcraft";
  const Window game = client.Create(spec);
  ASSERT_TRUE(client.Show(game));
  // The X server's focus may stay on the game; the window manager's record is what counts.
  XSetInputFocus(client.display(), game, RevertToParent, CurrentTime);
  x11test::ActiveWindowRecord record(client, None);
  x11test::ActivationWatch asked(game);
  ASSERT_TRUE(asked.Ready());

  Child tolvank(TOLVANK_PROGRAM, {});
  ASSERT_TRUE(tolvank.Started());
  const auto nothing = [] {};
  const Window form1 = ShownWindow(client, "Form1", nothing, 20'000);
  ASSERT_NE(form1, 0u);
  ASSERT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clLime) > 50; }, 20'000));
  PressCtrlF1(client);
  ASSERT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clGreen) > 30; }, 20'000));
  // Between two requests a cycle has closed: four are three whole cycles.
  const int before = asked.Requests();
  EXPECT_TRUE(WaitUntil([&] { return asked.Requests() >= before + 4; }, 30'000))
      << "the tool did not ask for the game: " << asked.Requests() - before << " requests";
  const auto behind = input.Take();
  EXPECT_EQ(behind.Keys, 0);
  EXPECT_EQ(behind.Buttons, 0);
  EXPECT_EQ(behind.Moves, 0);

  record.Set(game);
  EXPECT_TRUE(WaitUntil([&] { return input.Take().Keys > 0; }, 20'000)) << "no cast with the game in front";
  record.Set(None);
  PressCtrlF1(client);
  client.RequestClose(form1);
  EXPECT_TRUE(tolvank.WaitEnd(60'000)) << "still running after the close request";
  EXPECT_EQ(tolvank.ExitStatus(), 0);
}

}  // namespace
