// Window lookup by title, outer rectangle and activation, with the openbox
// window manager (X11Wm) and on a bare server (X11NoWm).

// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <string>

#include "desktop/platform.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

class X11Windows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(client.display(), nullptr) << "no X display"; }

  // Windows titled in each of the ways programs title them, and one never shown.
  void CheckTitleLookup() {
    TestClient::WindowSpec game;
    game.NetTitle = "World of Warcraft";
    game.OldTitle = "World of Warcraft";
    TestClient::WindowSpec longer;
    longer.NetTitle = "World of Warcraft 2";
    TestClient::WindowSpec oldOnly;
    oldOnly.OldTitle = "Pêche à la ligne";
    TestClient::WindowSpec hidden;
    hidden.NetTitle = "Étang caché";
    const Window gameWindow = client.Create(game);
    const Window longerWindow = client.Create(longer);
    const Window oldOnlyWindow = client.Create(oldOnly);
    const Window hiddenWindow = client.Create(hidden);
    ASSERT_TRUE(client.Show(gameWindow));
    ASSERT_TRUE(client.Show(longerWindow));
    ASSERT_TRUE(client.Show(oldOnlyWindow));

    const struct {
      const char* title;
      Window expected;
    } kCases[] = {
        {"World of Warcraft", gameWindow},
        {"World of Warcraft 2", longerWindow},
        {"Pêche à la ligne", oldOnlyWindow},
        {"Étang caché", hiddenWindow},
        {"World of", None},
        {"World of Warcraft ", None},
        {"Nowhere", None},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.title);
      EXPECT_EQ(desktop::FindWindowA(nullptr, c.title), c.expected);
    }

    client.Destroy(gameWindow);
    EXPECT_EQ(desktop::FindWindowA(nullptr, "World of Warcraft"), 0u);
  }

  // A window that went away fails every query, and the program goes on.
  void CheckVanishedWindow() {
    TestClient::WindowSpec spec;
    spec.NetTitle = "World of Warcraft";
    const Window w = client.Create(spec);
    ASSERT_TRUE(client.Show(w));
    ASSERT_TRUE(desktop::IsWindow(w));
    client.Destroy(w);
    TRect rect{1, 2, 3, 4};
    EXPECT_FALSE(desktop::GetWindowRect(w, rect));
    EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(desktop::IsWindow(w));
    EXPECT_FALSE(desktop::SetForegroundWindow(w));
    EXPECT_EQ(desktop::GetWindowThreadProcessId(w), 0u);
  }

  // Each of two windows brought forward in turn becomes the active one with the keyboard focus.
  void CheckActivation() {
    TestClient::WindowSpec first;
    first.X = 100;
    TestClient::WindowSpec second;
    second.X = 500;
    const Window a = client.Create(first);
    const Window b = client.Create(second);
    ASSERT_TRUE(client.Show(a));
    ASSERT_TRUE(client.Show(b));
    for (const Window w : {a, b, a}) {
      EXPECT_TRUE(desktop::SetForegroundWindow(w));
      EXPECT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == w; }));
      EXPECT_TRUE(WaitUntil([&] { return client.Focus() == w; }));
    }
  }

  TestClient client;
};

class X11WmWindows : public X11Windows {
 protected:
  void SetUp() override {
    X11Windows::SetUp();
    ASSERT_TRUE(client.HasWindowManager()) << "these tests need a window manager";
  }
};

class X11NoWmWindows : public X11Windows {
 protected:
  void SetUp() override {
    X11Windows::SetUp();
    ASSERT_FALSE(client.HasWindowManager()) << "these tests need a server without a window manager";
  }
};

TEST_F(X11WmWindows, FindsTopLevelByExactTitle) { CheckTitleLookup(); }
TEST_F(X11NoWmWindows, FindsTopLevelByExactTitle) { CheckTitleLookup(); }

TEST_F(X11WmWindows, VanishedWindowFailsQuietly) { CheckVanishedWindow(); }
TEST_F(X11NoWmWindows, VanishedWindowFailsQuietly) { CheckVanishedWindow(); }

TEST_F(X11WmWindows, ActivatesThroughWindowManager) { CheckActivation(); }
TEST_F(X11NoWmWindows, ActivatesByFocus) { CheckActivation(); }

TEST_F(X11WmWindows, OuterRectangleIncludesFrame) {
  TestClient::WindowSpec spec;
  spec.X = 150;
  spec.Y = 120;
  spec.Width = 300;
  spec.Height = 200;
  const Window w = client.Create(spec);
  ASSERT_TRUE(client.Show(w));
  const auto extents = client.FrameExtents(w);
  ASSERT_EQ(extents.size(), 4u);
  ASSERT_GT(extents[2], 0u) << "openbox gives a title bar";

  // The frame window the manager made around it is the outer rectangle.
  const Window frame = client.TopLevel(w);
  ASSERT_NE(frame, w);
  Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  ASSERT_TRUE(XGetGeometry(client.display(), frame, &root, &x, &y, &width, &height, &border, &depth));
  TRect rect;
  ASSERT_TRUE(desktop::GetWindowRect(w, rect));
  const int b = static_cast<int>(border);
  EXPECT_EQ(rect, (TRect{x, y, x + static_cast<int>(width) + 2 * b, y + static_cast<int>(height) + 2 * b}));
  EXPECT_EQ(rect.Right - rect.Left, 300 + static_cast<int>(extents[0] + extents[1]));
  EXPECT_EQ(rect.Bottom - rect.Top, 200 + static_cast<int>(extents[2] + extents[3]));
  const TPoint inside = client.RootPosition(w);
  EXPECT_EQ(rect.Left, inside.X - static_cast<int>(extents[0]));
  EXPECT_EQ(rect.Top, inside.Y - static_cast<int>(extents[2]));
}

TEST_F(X11NoWmWindows, OuterRectangleIsTheWindowWithItsBorder) {
  const struct {
    int border;
    TRect expected;
  } kCases[] = {{0, {50, 60, 350, 260}}, {3, {50, 60, 356, 266}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.border);
    TestClient::WindowSpec spec;
    spec.X = 50;
    spec.Y = 60;
    spec.Width = 300;
    spec.Height = 200;
    spec.Border = c.border;
    const Window w = client.Create(spec);
    ASSERT_TRUE(client.Show(w));
    TRect rect;
    ASSERT_TRUE(desktop::GetWindowRect(w, rect));
    EXPECT_EQ(rect, c.expected);
    client.Destroy(w);
  }
}

// A window manager hears of a window's going only after it has gone: until it
// has chosen another window, its record of the active one still names the
// window that was hidden or destroyed. Here this client plays a window manager
// that has not caught up yet.
TEST_F(X11NoWmWindows, ActiveWindowGoneBeforeTheWindowManagerKnowsIsNotInFront) {
  Display* display = client.display();
  const Window w = client.Create(TestClient::WindowSpec{});
  ASSERT_TRUE(client.Show(w));
  struct LaggingWindowManager {
    TestClient& client;
    LaggingWindowManager(TestClient& c, Window active) : client(c) {
      const unsigned long supported = client.Intern("_NET_ACTIVE_WINDOW");
      XChangeProperty(client.display(), client.root(), client.Intern("_NET_SUPPORTED"), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&supported), 1);
      const unsigned long window = active;
      XChangeProperty(client.display(), client.root(), client.Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
      XSync(client.display(), False);
    }
    ~LaggingWindowManager() {
      XDeleteProperty(client.display(), client.root(), client.Intern("_NET_SUPPORTED"));
      XDeleteProperty(client.display(), client.root(), client.Intern("_NET_ACTIVE_WINDOW"));
      XSync(client.display(), False);
    }
  } windowManager(client, w);

  EXPECT_EQ(desktop::GetForegroundWindow(), w);
  XUnmapWindow(display, w);
  XSync(display, False);
  EXPECT_EQ(desktop::GetForegroundWindow(), 0u) << "a hidden window";
  ASSERT_TRUE(client.Show(w));
  EXPECT_EQ(desktop::GetForegroundWindow(), w);
  client.Destroy(w);
  EXPECT_EQ(desktop::GetForegroundWindow(), 0u) << "a destroyed window";
}

// A native Wayland window in front (sway's X window manager then records
// None as the active window), while the game still holds the X server's
// input focus: the game is behind, and asking to bring it forward does not
// change that. Any X window but the game in front is just as much in front.
TEST_F(X11NoWmWindows, AWaylandWindowInFrontLeavesTheGameBehind) {
  TestClient::WindowSpec spec;
  spec.NetTitle = "World of Warcraft";
  const Window game = client.Create(spec);
  const Window other = client.Create(TestClient::WindowSpec{});
  ASSERT_TRUE(client.Show(game));
  ASSERT_TRUE(client.Show(other));
  XSetInputFocus(client.display(), game, RevertToParent, CurrentTime);
  XSync(client.display(), False);
  ASSERT_EQ(client.Focus(), game);
  x11test::ActiveWindowRecord record(client, None);

  const Handle found = desktop::FindWindowA(nullptr, "World of Warcraft");
  ASSERT_EQ(found, game);
  EXPECT_EQ(desktop::GetForegroundWindow(), 0u) << "a Wayland window in front";
  EXPECT_TRUE(desktop::SetForegroundWindow(found)) << "the request is sent";
  EXPECT_EQ(desktop::GetForegroundWindow(), 0u) << "and not granted";
  record.Set(other);
  EXPECT_EQ(desktop::GetForegroundWindow(), other);
  record.Set(game);
  EXPECT_EQ(desktop::GetForegroundWindow(), found);
}

}  // namespace
