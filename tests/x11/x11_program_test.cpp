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
#include "desktop/x11/hotkeys.h"
#include "tests/x11/program_harness.h"
#include "tests/x11/test_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// What the program says when another client holds Ctrl+F1: in its trace, and on stderr.
constexpr const char* kTakenTrace = kTraceHotKeyPris;
const std::string kTakenError =
    desktop::x11::RefusalLine(desktop::kModControl, desktop::kVkF1, desktop::x11::Refusal::OtherClientsGrab);

// How a failed check shows a point.
static void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

using x11test::Child;
using x11test::CountColour;
using x11test::FileText;
using x11test::kIndicator;
using x11test::Occurrences;
using x11test::PressCtrlF1;
using x11test::ShownWindow;
using x11test::TestClient;
using x11test::WaitUntil;

// A file name of its own for a program's output, removed with it.
class TempFile {
 public:
  TempFile() {
    char path[] = "/tmp/tolvank-out-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    path_ = path;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int TraceCount(const std::string& line) {
  int n = 0;
  for (std::size_t i = 0; i < Trace_Form->Trace_Memo->LineCount(); ++i)
    n += Trace_Form->Trace_Memo->Line(i) == line;
  return n;
}

// The program started in this process while another client holds Ctrl+F1:
// its trace says so once, as soon as its windows show; a press that
// `holderGotIt` sees reach the holder leaves its indicator as designed.
void RunWhileCtrlF1IsHeld(TestClient& client, const std::function<bool()>& holderGotIt,
                          Window otherForm1 = 0) {
  const TDemarrage demarrage;
  ASSERT_NE(Form1, nullptr);
  Form1->Show();
  const auto pump = [] { Application->HandleMessage(); };
  Window form1 = 0;
  ASSERT_TRUE(WaitUntil([&] {
    pump();
    for (Window w : x11test::WindowsTitled(client, "Form1")) {
      XWindowAttributes a{};
      if (w != otherForm1 && XGetWindowAttributes(client.display(), w, &a) != 0 && a.map_state == IsViewable)
        form1 = w;
    }
    return form1 != 0;
  }));
  // It opens where a first copy's main window is: aside, so that the first's indicator shows.
  ASSERT_TRUE(WaitUntil([&] {
    pump();
    if (client.RootPosition(form1).X < 800) return true;
    XMoveWindow(client.display(), form1, 420, 57);
    XSync(client.display(), False);
    return false;
  })) << "the window did not move";
  EXPECT_EQ(TraceCount(kTakenTrace), 1);

  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] {
    pump();
    return holderGotIt();
  })) << "the holder did not get the press";
  // The server gave the press to the holder alone: a few more ticks show nothing here.
  const std::uint64_t until = desktop::GetTickCount64() + 500;
  while (desktop::GetTickCount64() < until) pump();
  EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
  EXPECT_EQ(Form1->Label14->FontColor(), clLime);
  EXPECT_EQ(TraceCount("Toggle Actif"), 0);
  EXPECT_EQ(TraceCount(kTakenTrace), 1) << "said once only";

  client.RequestClose(form1);
  EXPECT_TRUE(WaitUntil([&] {
    pump();
    return Application->Terminated();
  }));
}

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
    EXPECT_EQ(TraceCount(kTakenTrace), 0);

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

// A second copy started beside a running one cannot take Ctrl+F1: it says so
// once on stderr and in its trace, never switches on and keeps its indicator
// as designed; the first says nothing of the kind and keeps the hotkey, also
// once the second has closed. No game is there, so neither copy has anywhere
// to send input: the server sees none at all.
TEST(X11SecondCopy, CannotTakeCtrlF1FromTheFirst) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  x11test::InputWatch input;
  ASSERT_TRUE(input.Ready()) << "no XInput 2 raw events";
  const auto nothing = [] {};
  const TempFile firstErrors;
  const TempFile secondErrors;

  Child first(TOLVANK_PROGRAM, {}, {}, firstErrors.path());
  ASSERT_TRUE(first.Started());
  const Window firstForm = ShownWindow(client, "Form1", nothing, 20'000);
  ASSERT_NE(firstForm, 0u);
  ASSERT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clLime) > 50; }, 20'000));

  Child second(TOLVANK_PROGRAM, {}, {}, secondErrors.path());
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
  EXPECT_TRUE(WaitUntil([&] { return FileText(secondErrors.path()).find(kTakenError) != std::string::npos; }))
      << "the second copy's stderr: " << FileText(secondErrors.path());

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
  EXPECT_EQ(Occurrences(FileText(secondErrors.path()), kTakenError), 1);

  // Another copy, in this process where its trace can be read, while the
  // first holds the key: the press switches the first off, not this one.
  RunWhileCtrlF1IsHeld(
      client, [&] { return CountColour(client, firstForm, kIndicator, clRed) > 30; }, firstForm);

  // Their going took nothing from the first: Ctrl+F1 still switches it, on again.
  PressCtrlF1(client);
  EXPECT_TRUE(WaitUntil([&] { return CountColour(client, firstForm, kIndicator, clGreen) > 30; }, 20'000))
      << "Ctrl+F1 no longer reaches the first copy";
  client.RequestClose(firstForm);
  EXPECT_TRUE(first.WaitEnd(10000)) << "the first copy still runs after the close request";
  EXPECT_EQ(first.ExitStatus(), 0);
  EXPECT_EQ(Occurrences(FileText(firstErrors.path()), "Ctrl+F1"), 0) << FileText(firstErrors.path());

  const auto sent = input.Take();
  EXPECT_EQ(sent.CtrlF1, 12) << "the watch missed the three Ctrl+F1 presses";
  EXPECT_EQ(sent.Keys, 0);
  EXPECT_EQ(sent.Buttons, 0);
  EXPECT_EQ(sent.Moves, 0);
}

// A desktop's shortcut holds Ctrl+F1 the way any X client can: with a grab on
// the root, taken before the program starts. The program says so, as it does
// beside a first copy, and the presses go to the holder.
TEST(X11HotKeyTaken, ByAnotherClientsGrabBeforeTheStart) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  Display* display = client.display();
  const KeyCode f1 = XKeysymToKeycode(display, XK_F1);
  XGrabKey(display, f1, ControlMask, client.root(), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);

  {
    const TempFile errors;
    Child tolvank(TOLVANK_PROGRAM, {}, {}, errors.path());
    ASSERT_TRUE(tolvank.Started());
    const Window form1 = ShownWindow(
        client, "Form1", [] {}, 20'000);
    ASSERT_NE(form1, 0u);
    EXPECT_TRUE(WaitUntil([&] { return CountColour(client, form1, kIndicator, clLime) > 50; }, 20'000));
    EXPECT_TRUE(WaitUntil([&] { return FileText(errors.path()).find(kTakenError) != std::string::npos; }))
        << "its stderr: " << FileText(errors.path());
    client.RequestClose(form1);
    EXPECT_TRUE(tolvank.WaitEnd(10000)) << "still running after the close request";
    EXPECT_EQ(tolvank.ExitStatus(), 0);
    EXPECT_EQ(Occurrences(FileText(errors.path()), kTakenError), 1);
  }

  // The press reaches the grabbing client as a key event of its own.
  const auto holderGotIt = [&] {
    XEvent event;
    XSync(display, False);
    while (XCheckTypedEvent(display, KeyPress, &event)) {
      if (event.xkey.keycode == f1) return true;
    }
    return false;
  };
  RunWhileCtrlF1IsHeld(client, holderGotIt);
  XUngrabKey(display, f1, ControlMask, client.root());
  XSync(display, False);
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
