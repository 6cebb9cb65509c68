#include "pond/pond_host.h"

#include <gtest/gtest.h>

#include <vector>

namespace pond {
namespace {

// How each host measures its window, and what every host then works out the same way.
TEST(PondPlace, ClientSizeZoneAndCoordinates) {
  const struct {
    const char* Name;
    PondPlace Place;
    int Width, Height;
    TRect Zone;  // client coordinates
  } kCases[] = {
      // The simulated desktop's frame: 8 px sides, a 31 px title.
      {"simulated frame", {{0, 0, 1024, 768}, {8, 31, 1016, 760}}, 1008, 729, {248, 122, 760, 276}},
      // A window manager's frame extents around an X window (left 2, right 2, top 24, bottom 2).
      {"frame extents", {{98, 76, 1126, 870}, {100, 100, 1124, 868}}, 1024, 768, {255, 134, 769, 293}},
      // No frame at all: a full-screen game.
      {"no frame", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 1920, 1080, {480, 216, 1440, 432}},
      // Off the screen's left and top edge.
      {"negative origin", {{-8, -8, 1928, 1088}, {0, 23, 1920, 1080}}, 1920, 1057, {476, 188, 1444, 407}},
      // A window shrunk to nothing has no client area to speak of.
      {"collapsed", {{10, 10, 20, 40}, {18, 41, 12, 32}}, 0, 0, {-6, -25, -1, -19}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Place.ClientWidth(), c.Width);
    EXPECT_EQ(c.Place.ClientHeight(), c.Height);
    EXPECT_EQ(c.Place.ZoneInClient(), c.Zone);
    const TRect zoneOnScreen = CentralZoneOf(c.Place.Outer);
    EXPECT_EQ(c.Place.ToScreen(c.Zone), zoneOnScreen);
    EXPECT_EQ(c.Place.ToClient({zoneOnScreen.Left, zoneOnScreen.Top}), (TPoint{c.Zone.Left, c.Zone.Top}));
  }
}

TEST(PondHost, TheBobberLandsInTheZoneAndShowsOnTheScreen) {
  PondHost host(PondOptions{});
  const PondPlace place{{98, 76, 1126, 870}, {100, 100, 1124, 868}};
  host.Place(place);
  EXPECT_EQ(host.BobberOnScreen(), TRect{});
  const TRect zone = CentralZoneOf(place.Outer);
  for (int cast = 0; cast < 20; ++cast) {
    SCOPED_TRACE(cast);
    const std::uint64_t t = std::uint64_t(cast) * 30000;
    host.Key(kCastKey, true, t);
    host.Advance(t + 1000);
    const TRect b = host.BobberOnScreen();
    EXPECT_EQ(b, place.ToScreen(host.Model().BobberRect()));
    EXPECT_GE(b.Left, zone.Left);
    EXPECT_GE(b.Top, zone.Top);
    EXPECT_LE(b.Right, zone.Right);
    EXPECT_LE(b.Bottom, zone.Bottom);
    const TPoint inside = place.ToClient({b.Left, b.Top});
    EXPECT_EQ(host.CursorAt(inside, t + 1000), CursorKind::Bobber);
    EXPECT_EQ(host.CursorAt({inside.X - 1, inside.Y}, t + 1000), CursorKind::Ordinary);
  }
}

// One rule on every desktop: shift is held from its key's press to its
// release, or until the window loses the keyboard.
TEST(PondHost, ShiftComesFromTheShiftKeyOnly) {
  enum Step { ShiftDown, ShiftUp, ControlDown, FocusLost };
  const struct {
    const char* Name;
    std::vector<Step> Steps;
    bool Held;
  } kCases[] = {
      {"nothing", {}, false},
      {"pressed", {ShiftDown}, true},
      {"pressed and released", {ShiftDown, ShiftUp}, false},
      {"repeated, then released", {ShiftDown, ShiftDown, ShiftDown, ShiftUp}, false},
      {"another key", {ControlDown}, false},
      {"pressed, then another key", {ShiftDown, ControlDown}, true},
      {"released elsewhere", {ShiftDown, FocusLost}, false},
      {"pressed again after the focus came back", {ShiftDown, FocusLost, ShiftDown}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    PondHost host(PondOptions{});
    host.Place({{0, 0, 1024, 768}, {8, 31, 1016, 760}});
    std::vector<InputEvent> seen;
    host.ObserveInput([&](const InputEvent& e) { seen.push_back(e); });
    std::uint64_t t = 0;
    for (const Step step : c.Steps) {
      t += 10;
      if (step == FocusLost) {
        host.FocusLost();
      } else {
        host.Key(step == ControlDown ? 0x11 : kShiftKey, step != ShiftUp, t);
      }
    }
    EXPECT_EQ(host.ShiftHeld(), c.Held);
    host.Button(MouseButton::Right, true, {300, 200}, t + 10);
    const std::vector<InputEvent>& logged = host.Model().Stats().inputs;
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().Kind, InputKind::ButtonDown);
    EXPECT_EQ(logged.back().Shift, c.Held);
    EXPECT_EQ(logged.back().X, 300);
    EXPECT_EQ(logged.back().Y, 200);
    ASSERT_EQ(seen.size(), logged.size());
    EXPECT_EQ(seen.back().Shift, c.Held);
  }
}

}  // namespace
}  // namespace pond
