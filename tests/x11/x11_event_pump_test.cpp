// One reader of the platform connection's events: each goes to the part that
// registered for it (the hotkeys, the root's size, the game window's moves),
// whichever part takes events off the connection first.
// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/event_pump.h"
#include "desktop/x11/hotkeys.h"
#include "desktop/x11/root_size.h"
#include "desktop/x11/window_place.h"
#include "tests/x11/test_client.h"

// How a failed check shows a point.
static void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

using desktop::x11::EventListener;
using desktop::x11::PumpEvents;
using x11test::ScreenResize;
using x11test::TestClient;
using x11test::WaitUntil;

// An event as the server would have sent it on the platform connection,
// queued there without a server: the pump cannot tell.
XEvent Queued(int type, Window window) {
  XEvent event{};
  event.type = type;
  event.xany.display = desktop::x11::Connection();
  event.xany.window = window;
  if (type == ConfigureNotify) {
    event.xconfigure.event = window;
    event.xconfigure.window = window;
  }
  if (type == DestroyNotify) {
    event.xdestroywindow.event = window;
    event.xdestroywindow.window = window;
  }
  XPutBackEvent(desktop::x11::Connection(), &event);
  return event;
}

TEST(X11EventPump, EachEventGoesToTheListenersOfItsTypeAndWindow) {
  Display* display = desktop::x11::Connection();
  ASSERT_NE(display, nullptr) << "no X display";
  PumpEvents(display);  // whatever the server sent before
  const Window a = 0x1000001;
  const Window b = 0x1000002;
  struct Heard {
    int configureA = 0, configureAny = 0, keyRoot = 0, destroyA = 0;
  } heard;
  EventListener configureA(display, ConfigureNotify, a, [&](const XEvent&) { ++heard.configureA; });
  EventListener configureAny(display, ConfigureNotify, None, [&](const XEvent&) { ++heard.configureAny; });
  EventListener keyRoot(display, KeyPress, DefaultRootWindow(display),
                        [&](const XEvent&) { ++heard.keyRoot; });
  EventListener destroyA(display, DestroyNotify, a, [&](const XEvent&) { ++heard.destroyA; });

  // A structure event reported to a parent is about the child it names.
  XEvent childOfRoot{};
  childOfRoot.type = ConfigureNotify;
  childOfRoot.xconfigure.display = display;
  childOfRoot.xconfigure.event = DefaultRootWindow(display);
  childOfRoot.xconfigure.window = a;
  XPutBackEvent(display, &childOfRoot);
  Queued(ConfigureNotify, b);
  Queued(KeyPress, DefaultRootWindow(display));
  Queued(KeyPress, b);
  Queued(DestroyNotify, a);
  Queued(ClientMessage, a);  // nobody's: dropped
  EXPECT_EQ(PumpEvents(display), 6);
  EXPECT_EQ(heard.configureA, 1);
  EXPECT_EQ(heard.configureAny, 2);
  EXPECT_EQ(heard.keyRoot, 1);
  EXPECT_EQ(heard.destroyA, 1);
  EXPECT_EQ(PumpEvents(display), 0) << "the queue is empty once pumped";
}

TEST(X11EventPump, ListenersMayComeAndGoWhileAnEventIsHandled) {
  Display* display = desktop::x11::Connection();
  ASSERT_NE(display, nullptr) << "no X display";
  PumpEvents(display);
  const Window w = 0x1000003;
  int first = 0;
  int second = 0;
  int later = 0;
  std::optional<EventListener> secondListener;
  std::optional<EventListener> laterListener;
  // The older listener is called first: it removes the second before its turn.
  EventListener firstListener(display, ConfigureNotify, w, [&](const XEvent&) {
    ++first;
    secondListener.reset();
    if (!laterListener) laterListener.emplace(display, ConfigureNotify, w, [&](const XEvent&) { ++later; });
  });
  secondListener.emplace(display, ConfigureNotify, w, [&](const XEvent&) { ++second; });
  Queued(ConfigureNotify, w);
  Queued(ConfigureNotify, w);
  PumpEvents(display);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0) << "removed before its turn";
  EXPECT_EQ(later, 1) << "a listener added while handling hears from the next event";
}

// The three parts on the platform connection, and the user acting on the
// server meanwhile: the game window moves, the screen changes size, Ctrl+F1.
// Whichever part takes the events off the connection first, each part gets
// its own.
void NoPartSwallowsAnothersEvents(TestClient& client) {
  Display* display = desktop::x11::Connection();
  ASSERT_NE(display, nullptr) << "no X display";
  const int width = DisplayWidth(client.display(), DefaultScreen(client.display()));
  const ScreenResize screenSize(client.display());

  TestClient::WindowSpec spec;
  spec.X = 100;
  spec.Y = 120;
  const Window game = client.Create(spec);
  ASSERT_TRUE(client.Show(game));
  ASSERT_TRUE(desktop::RegisterHotKey(1, 7, desktop::kModControl, desktop::kVkF1));
  desktop::x11::RootSizeWatch root(display);
  desktop::x11::WindowPlace place(display);
  place.Follow(game);
  ASSERT_TRUE(place.Update());
  const KeyCode ctrl = XKeysymToKeycode(client.display(), XK_Control_L);
  const KeyCode f1 = XKeysymToKeycode(client.display(), XK_F1);

  const struct {
    const char* first;  // the part that pumps first
    std::function<void(std::vector<desktop::x11::HotKeyPress>&)> pump;
  } kCases[] = {
      {"the hotkeys", [](auto& presses) { presses = desktop::x11::TakeHotKeyPresses(); }},
      {"the root's size", [&](auto&) { root.Update(); }},
      {"the game window's place", [&](auto&) { place.Update(); }},
  };
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("first to pump: ") + c.first);
    ++round;
    const TPoint before = client.RootPosition(game);
    const int newWidth = round % 2 == 1 ? 1024 : width;
    XMoveWindow(client.display(), game, 100 + 40 * round, 120 + 30 * round);
    ASSERT_TRUE(round % 2 == 1 ? screenSize.Resize("--output screen --off --fb 1024x768")
                               : screenSize.Restore());
    XTestFakeKeyEvent(client.display(), ctrl, True, CurrentTime);
    XTestFakeKeyEvent(client.display(), f1, True, CurrentTime);
    XTestFakeKeyEvent(client.display(), f1, False, CurrentTime);
    XTestFakeKeyEvent(client.display(), ctrl, False, CurrentTime);
    XSync(client.display(), False);
    // Under a window manager the move is its to make, a little later.
    ASSERT_TRUE(WaitUntil([&] { return client.RootPosition(game) != before; }));
    const TPoint to = client.RootPosition(game);
    // Every event is now on its way to the platform connection; one round trip there brings them all in.
    XSync(display, False);

    std::vector<desktop::x11::HotKeyPress> presses;
    c.pump(presses);
    // The others' events were handed to them by that one pump.
    EXPECT_EQ(root.Size().Width, newWidth);
    if (!client.HasWindowManager()) {
      EXPECT_EQ(place.Origin(), to);
    }
    // A window manager may send the frame's place in a second event, after the move: wait for it.
    EXPECT_TRUE(WaitUntil([&] {
      place.Update();
      return place.Origin() == to;
    }));
    for (const auto& p : desktop::x11::TakeHotKeyPresses()) presses.push_back(p);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].Id, 7);
  }
  desktop::UnregisterHotKey(1, 7);
}

TEST(X11EventPump, NoPartSwallowsAnothersEvents) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  NoPartSwallowsAnothersEvents(client);
}

TEST(X11NoWmEventPump, NoPartSwallowsAnothersEvents) {
  TestClient client;
  ASSERT_NE(client.display(), nullptr) << "no X display";
  NoPartSwallowsAnothersEvents(client);
}

}  // namespace
