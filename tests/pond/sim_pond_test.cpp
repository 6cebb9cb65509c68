#include "pond/sim/sim_pond.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/platform.h"
#include "desktop/sim/world.h"

namespace pond {
namespace {

using desktop::kKeyEventKeyUp;
using desktop::kVkShift;

std::int64_t ScreenChecksum(const TRect& r) {
  const sim::Screen& screen = sim::World::Get().GetScreen();
  std::int64_t sum = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const std::uint32_t p = screen.At(x, y);
      sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
    }
  return sum;
}

class SimPondTest : public testing::Test {
 protected:
  void SetUp() override {
    sim::World::Get().Reset();
    pond_ = AddSimPond(PondOptions{}, kOuter);
    window_ = pond_->Window();
    desktop::SetForegroundWindow(window_);
  }
  void TearDown() override { sim::World::Get().Reset(); }

  // Casts with the key, then waits until the bobber shows.
  TRect CastAndWait() {
    desktop::keybd_event(kCastKey, 0, 0, 0);
    desktop::keybd_event(kCastKey, 0, kKeyEventKeyUp, 0);
    sim::World::Get().Advance(1000);
    return pond_->BobberOnScreen();
  }

  const TRect kOuter = {100, 50, 1124, 818};
  Handle window_ = 0;
  std::shared_ptr<SimPond> pond_;
};

TEST_F(SimPondTest, WindowTitleAndBobberInsideTheCentralZone) {
  EXPECT_EQ(desktop::FindWindowA(nullptr, "World of Warcraft"), window_);
  const TRect zone = CentralZoneOf(kOuter);
  for (int cast = 0; cast < 20; ++cast) {
    SCOPED_TRACE(cast);
    const TRect b = CastAndWait();
    ASSERT_EQ(pond_->Model().State(), PondState::Waiting);
    EXPECT_GE(b.Left, zone.Left);
    EXPECT_GE(b.Top, zone.Top);
    EXPECT_LE(b.Right, zone.Right);
    EXPECT_LE(b.Bottom, zone.Bottom);
  }
  EXPECT_EQ(pond_->Model().Stats().casts, 20);
}

TEST_F(SimPondTest, CursorOverTheBobberThroughTheAttachedThread) {
  const TRect b = CastAndWait();
  const Handle gui = desktop::GetCurrentThreadId();
  ASSERT_TRUE(desktop::AttachThreadInput(gui, sim::kGameThread, true));
  const struct {
    TPoint At;
    bool Bobber;
  } kCases[] = {
      {{b.Left, b.Top}, true},
      {{b.Right - 1, b.Bottom - 1}, true},
      {{b.Left - 1, b.Top}, false},
      {{b.Left, b.Bottom}, false},
  };
  const Handle arrow = sim::World::Get().ArrowCursor();
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y);
    desktop::SetCursorPos(c.At.X, c.At.Y);
    const Handle cursor = desktop::GetCursor();
    EXPECT_EQ(cursor != arrow, c.Bobber);
    if (c.Bobber) {
      EXPECT_TRUE(sim::World::Get().FindCursor(cursor)->HasAlpha);
    }
  }
}

TEST_F(SimPondTest, RepaintsAtFrameRateAndAtOnceOnAChange) {
  sim::World& world = sim::World::Get();
  sim::Screen& screen = world.GetScreen();  // first paint
  EXPECT_FALSE(pond_->Paint(screen, kOuter, world.Now()));
  world.Advance(kFrameMs - 1);
  EXPECT_FALSE(pond_->Paint(screen, kOuter, world.Now()));
  world.Advance(1);
  EXPECT_TRUE(pond_->Paint(screen, kOuter, world.Now()));
  desktop::keybd_event(kCastKey, 0, 0, 0);  // the cast is a change
  EXPECT_TRUE(pond_->Paint(screen, kOuter, world.Now()));
}

// As in a game, whatever another program draws over the scene lasts until
// the next frame at most: the whole client area is painted anew.
TEST_F(SimPondTest, DrawingOverTheSceneLastsOneFrame) {
  sim::World& world = sim::World::Get();
  const TRect client = ClientRectOf(kOuter);
  const std::uint32_t red = 0xFFFF0000;
  const TPoint kPoints[] = {{client.Left, client.Top}, {600, 300}, {client.Right - 1, client.Bottom - 1}};
  world.GetScreen();  // a frame now
  const std::uint64_t frame = world.Now();
  world.Advance(5);
  for (const TPoint p : kPoints) world.GetScreen().Set(p.X, p.Y, red);
  world.Advance(frame + kFrameMs - 1 - world.Now());
  for (const TPoint p : kPoints) EXPECT_EQ(world.GetScreen().At(p.X, p.Y), red);
  world.Advance(1);
  for (const TPoint p : kPoints) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    EXPECT_NE(world.GetScreen().At(p.X, p.Y), red);
  }
}

// The bite as the tool sees it on the screen, and the hook with shift held
// through the key events.
TEST_F(SimPondTest, BiteOnScreenAndShiftRightClickCatches) {
  sim::World& world = sim::World::Get();
  TRect b = CastAndWait();
  b.Right -= 1;  // the tool leaves out the last row and column
  b.Bottom -= 1;
  const double reference = double(ScreenChecksum(b));
  world.Advance(2000);
  EXPECT_LT(std::abs(double(ScreenChecksum(b)) - reference) / reference, 0.01);
  world.Advance(pond_->Model().NextEventTime() - world.Now() + 100);
  ASSERT_EQ(pond_->Model().State(), PondState::Biting);
  EXPECT_GT(std::abs(double(ScreenChecksum(b)) - reference) / reference, 0.2);

  const TPoint centre = {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  desktop::SetCursorPos(centre.X, centre.Y);
  desktop::mouse_event(desktop::kMouseRightDown | desktop::kMouseRightUp, 0, 0, 0, 0);  // no shift: nothing
  for (int i = 0; i < 3; ++i) desktop::keybd_event(kVkShift, 0, 0, 0);
  world.Advance(20);
  desktop::mouse_event(desktop::kMouseRightDown, 0, 0, 0, 0);
  world.Advance(20);
  desktop::mouse_event(desktop::kMouseRightUp, 0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) desktop::keybd_event(kVkShift, 0, kKeyEventKeyUp, 0);
  EXPECT_FALSE(pond_->ShiftHeld());

  const PondStats& s = pond_->Model().Stats();
  EXPECT_EQ(s.clicksWithoutShift, 1);
  EXPECT_EQ(s.catches, 1);
  ASSERT_EQ(s.biteToClickMs.size(), 1u);
  EXPECT_EQ(s.biteToClickMs[0], 120u);
  EXPECT_EQ(pond_->Model().State(), PondState::Idle);
  const InputEvent& press = s.inputs[s.inputs.size() - 5];
  EXPECT_EQ(press.Kind, InputKind::ButtonDown);
  EXPECT_TRUE(press.Shift);
  EXPECT_EQ(press.X, centre.X - kOuter.Left - sim::kFrameSide);
  EXPECT_EQ(press.Y, centre.Y - kOuter.Top - sim::kFrameTop);
}

// At another frame rate the pond paints that many frames a second, on their
// beat only: a bite that comes between two frames shows at the next one.
TEST(SimPondFrames, ItsFramesASecondAndTheBiteAtTheNextFrame) {
  const struct {
    int Fps;
    int Paints;  // in a second
  } kCases[] = {{10, 10}, {20, 20}, {30, 30}, {59, 59}, {61, 61}, {144, 144}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Fps);
    sim::World& world = sim::World::Get();
    world.Reset();
    PondOptions o;
    o.FramesPerSecond = c.Fps;
    const TRect outer = kPondOuter;
    const std::shared_ptr<SimPond> pond = AddSimPond(o, outer);
    desktop::SetForegroundWindow(pond->Window());
    sim::Screen& screen = world.GetScreen();
    desktop::keybd_event(kCastKey, 0, 0, 0);
    desktop::keybd_event(kCastKey, 0, kKeyEventKeyUp, 0);
    int paints = 0;
    for (int t = 0; t < 1000; ++t) {
      world.Advance(1);
      paints += pond->Paint(screen, outer, world.Now());
    }
    EXPECT_EQ(paints, c.Paints);
    // The bite, a millisecond at a time: the first frame that shows it is
    // the one under way at the bite if it began then, else the next.
    const std::uint64_t bite = pond->Model().NextEventTime();
    world.Advance(bite - 1 - world.Now());
    pond->Paint(screen, outer, world.Now());
    world.Advance(1);
    ASSERT_EQ(pond->Model().State(), PondState::Biting);
    std::uint64_t beat = bite;
    while (FrameAt(o, beat) == FrameAt(o, beat - 1)) ++beat;
    while (!pond->Paint(screen, outer, world.Now())) world.Advance(1);
    EXPECT_EQ(world.Now(), beat);
    pond->Stop();
    world.Reset();
  }
}

// Through the contract every host keeps: the observers are told of the frames
// and of the input, and once stopped the window is gone with its bobber.
TEST(SimHostedPond, ObservedAndStopped) {
  sim::World& world = sim::World::Get();
  world.Reset();
  int frames = 0;
  int biting = 0;
  std::vector<InputKind> inputs;
  PondObservers observers;
  observers.Frame = [&](const PondModel& model) {
    ++frames;
    biting += model.State() == PondState::Biting ? 1 : 0;
  };
  observers.Input = [&](const InputEvent& e) { inputs.push_back(e.Kind); };
  const std::shared_ptr<HostedPond> pond = StartPond(PondOptions{}, kPondOuter, observers);
  ASSERT_NE(pond, nullptr);
  desktop::SetForegroundWindow(pond->Window());
  desktop::keybd_event(kCastKey, 0, 0, 0);
  desktop::keybd_event(kCastKey, 0, kKeyEventKeyUp, 0);
  for (int t = 0; t < 30000; t += kFrameMs) world.Advance(kFrameMs);
  EXPECT_GE(frames, 30000 / kFrameMs);
  EXPECT_GT(biting, 0);
  EXPECT_EQ(inputs, (std::vector<InputKind>{InputKind::KeyDown, InputKind::KeyUp}));
  EXPECT_EQ(pond->Stats().casts, 1);

  const Handle window = pond->Window();
  pond->Stop();
  EXPECT_EQ(pond->Window(), 0u);
  EXPECT_EQ(world.FindWindow(window), nullptr);
  EXPECT_TRUE(pond->BobberOnScreen().Right == pond->BobberOnScreen().Left);
  pond->Stop();
  world.Reset();
}

}  // namespace
}  // namespace pond
