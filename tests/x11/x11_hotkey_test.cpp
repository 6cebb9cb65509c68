// Ctrl+F1 grabbed on the root: its presses come out as hotkey messages, and a
// key another client holds cannot be taken.
// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/hotkeys.h"
#include "tests/x11/test_client.h"

extern char** environ;

namespace x11test {
extern std::string g_selfPath;  // this test program, for a second copy of it
}

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

constexpr int kId = 0xC000;
constexpr Handle kWindow = 0x2A00001;  // where the messages go; any value

// Runs a second copy of this program that tries to register Ctrl+F1 and says
// by its exit status whether it could (0) or not (1).
int SecondCopyRegisters() {
  const char* argv[] = {x11test::g_selfPath.c_str(), "--register-ctrl-f1", nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class X11HotKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(client.display(), nullptr) << "no X display";
    ASSERT_GE(desktop::x11::ConnectionFd(), 0);
    ctrl = XKeysymToKeycode(client.display(), XK_Control_L);
    shift = XKeysymToKeycode(client.display(), XK_Shift_L);
    f1 = XKeysymToKeycode(client.display(), XK_F1);
    // An X server of a Wayland desktop (Xwayland) gets the keys only while
    // one of its windows has the focus, as a game has when Ctrl+F1 is pressed.
    if (client.HasWindowManager()) {
      const Window w = client.Create(TestClient::WindowSpec{});
      ASSERT_TRUE(client.Show(w));
      ASSERT_TRUE(desktop::SetForegroundWindow(w));
      ASSERT_TRUE(WaitUntil([&] { return client.Focus() == w; }));
    }
  }
  void TearDown() override { desktop::UnregisterHotKey(kWindow, kId); }

  void Tap(KeyCode code) {
    XTestFakeKeyEvent(client.display(), code, True, CurrentTime);
    XTestFakeKeyEvent(client.display(), code, False, CurrentTime);
    XSync(client.display(), False);
  }

  // The user's chord, held modifiers first, sent by the other client.
  void Chord(std::vector<KeyCode> held, KeyCode key) {
    for (KeyCode k : held) XTestFakeKeyEvent(client.display(), k, True, CurrentTime);
    Tap(key);
    for (auto k = held.rbegin(); k != held.rend(); ++k)
      XTestFakeKeyEvent(client.display(), *k, False, CurrentTime);
    XSync(client.display(), False);
  }

  // Waits on the connection's descriptor, as the toolkit's loop will, for the
  // first press; then takes every press the chords sent so far gave.
  std::vector<desktop::x11::HotKeyPress> Presses() {
    std::vector<desktop::x11::HotKeyPress> presses;
    WaitUntil([&] {
      pollfd fd{desktop::x11::ConnectionFd(), POLLIN, 0};
      poll(&fd, 1, 5);
      for (const auto& p : desktop::x11::TakeHotKeyPresses()) presses.push_back(p);
      return !presses.empty();
    });
    // The server sent the events of every request it handled before this reply.
    XSync(desktop::x11::Connection(), False);
    for (const auto& p : desktop::x11::TakeHotKeyPresses()) presses.push_back(p);
    return presses;
  }

  // Ctrl+F1 works only while nobody else holds it: taking it proves it is free.
  bool OtherClientCanGrab() {
    int code = 0;
    XSetErrorHandler([](Display*, XErrorEvent* e) {
      errorCode() = e->error_code;
      return 0;
    });
    errorCode() = 0;
    XGrabKey(client.display(), f1, ControlMask, client.root(), False, GrabModeAsync, GrabModeAsync);
    XSync(client.display(), False);
    code = errorCode();
    XUngrabKey(client.display(), f1, ControlMask, client.root());
    XSync(client.display(), False);
    XSetErrorHandler(nullptr);
    return code == 0;
  }
  static int& errorCode() {
    static int code = 0;
    return code;
  }

  TestClient client;
  KeyCode ctrl = 0;
  KeyCode shift = 0;
  KeyCode f1 = 0;
};

TEST_F(X11HotKey, CtrlF1PostsItsId) {
  ASSERT_TRUE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, desktop::kVkF1));
  EXPECT_FALSE(desktop::RegisterHotKey(kWindow, kId + 1, desktop::kModControl, desktop::kVkF1))
      << "one key, one registration";

  const KeyCode capsLock = XKeysymToKeycode(client.display(), XK_Caps_Lock);
  const KeyCode numLock = XKeysymToKeycode(client.display(), XK_Num_Lock);
  const struct {
    const char* what;
    std::vector<KeyCode> locks;  // tapped before and again after, to switch them off
  } kCases[] = {
      {"plain", {}}, {"CapsLock on", {capsLock}}, {"NumLock on", {numLock}}, {"both", {capsLock, numLock}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (KeyCode lock : c.locks) Tap(lock);
    // Ctrl+Shift+F1 is another chord: only the plain one that follows counts.
    Chord({ctrl, shift}, f1);
    Chord({ctrl}, f1);
    for (KeyCode lock : c.locks) Tap(lock);
    const auto presses = Presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].Window, kWindow);
    EXPECT_EQ(presses[0].Id, kId);
    EXPECT_EQ(presses[0].Modifiers, desktop::kModControl);
    EXPECT_EQ(presses[0].Vk, desktop::kVkF1);
  }
}

TEST_F(X11HotKey, SecondCopyCannotTakeIt) {
  ASSERT_TRUE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, desktop::kVkF1));
  EXPECT_EQ(SecondCopyRegisters(), 1);
  EXPECT_FALSE(OtherClientCanGrab());

  EXPECT_TRUE(desktop::UnregisterHotKey(kWindow, kId));
  EXPECT_FALSE(desktop::UnregisterHotKey(kWindow, kId));
  EXPECT_TRUE(OtherClientCanGrab());
  EXPECT_EQ(SecondCopyRegisters(), 0);
}

TEST_F(X11HotKey, HeldByAnotherClientFails) {
  for (const unsigned lock : {0u, static_cast<unsigned>(LockMask)}) {
    SCOPED_TRACE(lock);
    XGrabKey(client.display(), f1, ControlMask | lock, client.root(), False, GrabModeAsync, GrabModeAsync);
    XSync(client.display(), False);
    EXPECT_FALSE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, desktop::kVkF1));
    EXPECT_EQ(desktop::ReportHotKeyRefused(desktop::kModControl, desktop::kVkF1),
              desktop::HotKeyRefusal::HeldElsewhere);
    XUngrabKey(client.display(), f1, ControlMask | lock, client.root());
    XSync(client.display(), False);
    // Nothing of the failed attempt stays behind.
    EXPECT_TRUE(OtherClientCanGrab());
  }
  EXPECT_TRUE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, desktop::kVkF1));
}

// Refusals that are no other client's grab are not reported as one.
TEST_F(X11HotKey, UnknownKeyIsRefused) {
  EXPECT_FALSE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, 0xFF));
  EXPECT_EQ(desktop::ReportHotKeyRefused(desktop::kModControl, 0xFF), desktop::HotKeyRefusal::Other);
}

TEST_F(X11HotKey, OwnSecondRegistrationIsNoOtherClientsGrab) {
  ASSERT_TRUE(desktop::RegisterHotKey(kWindow, kId, desktop::kModControl, desktop::kVkF1));
  EXPECT_FALSE(desktop::RegisterHotKey(kWindow, kId + 1, desktop::kModControl, desktop::kVkF1));
  EXPECT_EQ(desktop::ReportHotKeyRefused(desktop::kModControl, desktop::kVkF1),
            desktop::HotKeyRefusal::Other);
  EXPECT_TRUE(desktop::UnregisterHotKey(kWindow, kId));
}

}  // namespace
