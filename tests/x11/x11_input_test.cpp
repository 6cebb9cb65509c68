// Synthetic keys and buttons reach the active window of another client.
// Google Test before the X11 headers (see test_client.h).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "desktop/platform.h"
#include "desktop/x11/keys.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

// Opens a window on a connection of its own, has the desktop layer make it the active one, then
// lets each test send input through that layer and read back what the server delivered to the
// window. Every test that uses the fixture relies on the window still having the focus, since keys
// are sent without naming a target.
class X11WmInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so the tests never run without a display, a
    // window manager or the focus.
    ASSERT_NE(client.display(), nullptr) << "no X display";
    ASSERT_TRUE(client.HasWindowManager()) << "these tests need a window manager";
    TestClient::WindowSpec spec;
    spec.X = 200;
    spec.Y = 200;
    spec.Width = 300;
    spec.Height = 200;
    // The server reports only the event types a client selects; these are added to whatever the
    // spec already asks for.
    spec.EventMask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
    game = client.Create(spec);
    ASSERT_TRUE(client.Show(game));
    ASSERT_TRUE(client.Settled(game));
    ASSERT_TRUE(desktop::SetForegroundWindow(game));
    // Activation goes through the window manager and takes effect later; keys sent before the
    // focus arrives could land in another window.
    ASSERT_TRUE(WaitUntil([&] { return client.Focus() == game; }));
    client.Drain();
  }

  // Key events carry keycodes, not symbols, so expectations go through the server's current
  // keyboard mapping.
  KeyCode Code(KeySym symbol) const { return XKeysymToKeycode(client.display(), symbol); }

  TestClient client;
  Window game = None;
};

TEST_F(X11WmInput, VirtualKeysArriveAsTheirKeys) {
  const struct {
    std::uint8_t vk;
    KeySym symbol;
  } kCases[] = {
      {'Y', XK_y},
      {'A', XK_a},
      {'Z', XK_z},
      {desktop::kVkNumpad0, XK_KP_0},
      {0x65, XK_KP_5},
      {desktop::kVkSpace, XK_space},
      {desktop::kVkF1, XK_F1},
      {desktop::kVkShift, XK_Shift_L},
      {0x11, XK_Control_L},
  };
  for (const auto& c : kCases) {
    // A bare uint8_t would print as a character; as an int, 'Y' shows as 89.
    SCOPED_TRACE(testing::Message() << "vk " << int{c.vk});
    desktop::keybd_event(c.vk, 0, 0, 0);
    desktop::keybd_event(c.vk, 0, desktop::kKeyEventKeyUp, 0);
    const auto press = client.NextEvent(game, {KeyPress});
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->xkey.keycode, Code(c.symbol));
    const auto release = client.NextEvent(game, {KeyRelease});
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->xkey.keycode, Code(c.symbol));
  }
}

TEST_F(X11WmInput, ShiftHeldAcrossTheCastKey) {
  // As the hook holds shift: pressed three times, then the key, then released three times.
  for (int i = 0; i < 3; ++i) desktop::keybd_event(desktop::kVkShift, 0, 0, 0);
  desktop::keybd_event('Y', 0, 0, 0);
  desktop::keybd_event('Y', 0, desktop::kKeyEventKeyUp, 0);
  for (int i = 0; i < 3; ++i) desktop::keybd_event(desktop::kVkShift, 0, desktop::kKeyEventKeyUp, 0);
  bool sawY = false;
  // Y is the fourth press sent, after up to three of Shift; eight tries leave room for extra
  // presses and still end.
  for (int i = 0; i < 8 && !sawY; ++i) {
    const auto press = client.NextEvent(game, {KeyPress});
    ASSERT_TRUE(press.has_value());
    if (press->xkey.keycode != Code(XK_y)) continue;
    sawY = true;
    // An event's state holds the modifiers as they were just before it, so this bit shows Shift
    // was down when Y went down.
    EXPECT_TRUE(press->xkey.state & ShiftMask);
  }
  EXPECT_TRUE(sawY);
  // Shift is up again afterwards.
  desktop::keybd_event('Y', 0, 0, 0);
  desktop::keybd_event('Y', 0, desktop::kKeyEventKeyUp, 0);
  std::optional<XEvent> last;
  // Stops at the first Y without Shift. If Y still came shifted, the loop runs until no press
  // arrives, and the check below fails on the last one seen.
  while (auto press = client.NextEvent(game, {KeyPress}, 1000)) {
    last = press;
    if (press->xkey.keycode == Code(XK_y) && !(press->xkey.state & ShiftMask)) break;
  }
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->xkey.state & ShiftMask);
}

TEST_F(X11WmInput, ButtonsAtThePointer) {
  const TPoint inside = client.RootPosition(game);
  const struct {
    std::uint32_t down, up;
    unsigned button;
    TPoint at;  // within the window
  } kCases[] = {
      {desktop::kMouseRightDown, desktop::kMouseRightUp, Button3, {150, 100}},
      {desktop::kMouseLeftDown, desktop::kMouseLeftUp, Button1, {20, 30}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.button);
    // The cursor is placed in root coordinates, while the event reports the place within the
    // window: with the origin at (200, 200), {20, 30} means moving to (220, 230) and reading back
    // (20, 30).
    ASSERT_TRUE(desktop::SetCursorPos(inside.X + c.at.X, inside.Y + c.at.Y));
    desktop::mouse_event(c.down, 0, 0, 0, 0);
    desktop::mouse_event(c.up, 0, 0, 0, 0);
    const auto press = client.NextEvent(game, {ButtonPress});
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->xbutton.button, c.button);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TPoint{press->xbutton.x, press->xbutton.y}), c.at);
    const auto release = client.NextEvent(game, {ButtonRelease});
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->xbutton.button, c.button);
  }
}

TEST_F(X11WmInput, ShiftRightClickHooks) {
  const TPoint inside = client.RootPosition(game);
  ASSERT_TRUE(desktop::SetCursorPos(inside.X + 40, inside.Y + 40));
  desktop::keybd_event(desktop::kVkShift, 0, 0, 0);
  desktop::mouse_event(desktop::kMouseRightDown, 0, 0, 0, 0);
  desktop::mouse_event(desktop::kMouseRightUp, 0, 0, 0, 0);
  desktop::keybd_event(desktop::kVkShift, 0, desktop::kKeyEventKeyUp, 0);
  // Shift is already up again by now, but the event keeps the modifiers from the moment of the
  // click.
  const auto press = client.NextEvent(game, {ButtonPress});
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->xbutton.button, static_cast<unsigned>(Button3));
  EXPECT_TRUE(press->xbutton.state & ShiftMask);
}

TEST(X11Keys, VirtualKeysWithoutKeySym) {
  EXPECT_EQ(desktop::x11::KeySymOfVirtualKey(0), static_cast<KeySym>(NoSymbol));
  EXPECT_EQ(desktop::x11::KeySymOfVirtualKey(0xFF), static_cast<KeySym>(NoSymbol));
}

TEST_F(X11WmInput, AVirtualKeyWithoutKeySymSendsNothing) {
  desktop::keybd_event(0xFF, 0, 0, 0);
  desktop::keybd_event(0xFF, 0, desktop::kKeyEventKeyUp, 0);
  // A key that has one, after: the first key the window gets.
  desktop::keybd_event(desktop::kVkSpace, 0, 0, 0);
  desktop::keybd_event(desktop::kVkSpace, 0, desktop::kKeyEventKeyUp, 0);
  // Accepts either type, so a stray press or release from 0xFF would come out first and fail the
  // checks, with no need to wait for silence.
  const auto press = client.NextEvent(game, {KeyPress, KeyRelease});
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->type, KeyPress);
  EXPECT_EQ(press->xkey.keycode, Code(XK_space));
}

}  // namespace
