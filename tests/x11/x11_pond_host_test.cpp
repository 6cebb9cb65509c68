// The practice pond's X11 host as harnesses hold it: on a thread of its own,
// its frames and input told to the observers, its figures read from here.
#include <atomic>

#include "desktop/platform.h"
#include "pond/hosted_pond.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::WaitUntil;

TEST(X11HostedPond, ObservedFromAnotherThreadAndStopped) {
  std::atomic<int> frames{0};
  std::atomic<int> castKeys{0};
  pond::PondObservers observers;
  observers.Frame = [&](const pond::PondModel&) { ++frames; };
  observers.Input = [&](const pond::InputEvent& e) {
    if (e.Kind == pond::InputKind::KeyDown && e.Code == 'Y') ++castKeys;
  };
  pond::PondOptions options;
  options.BiteDelayMinMs = options.BiteDelayMaxMs = 60000;
  const auto pond = pond::StartPond(options, pond::kPondOuter, observers);
  ASSERT_NE(pond, nullptr);
  const Handle window = pond->Window();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(WaitUntil([&] { return frames.load() >= 10; }, 10'000)) << frames.load() << " frames";

  // The cast key, sent as the tool sends it, reaches the pond and shows a bobber.
  desktop::SetForegroundWindow(window);
  ASSERT_TRUE(WaitUntil([&] { return desktop::GetForegroundWindow() == window; }, 10'000));
  desktop::keybd_event('Y', 0, 0, 0);
  desktop::keybd_event('Y', 0, desktop::kKeyEventKeyUp, 0);
  EXPECT_TRUE(WaitUntil([&] { return pond->Stats().casts == 1; }, 10'000));
  EXPECT_EQ(castKeys.load(), 1);
  EXPECT_TRUE(WaitUntil([&] { return pond->BobberOnScreen().Right > pond->BobberOnScreen().Left; }, 10'000));
  EXPECT_EQ(pond->State(), pond::PondState::Waiting);

  pond->Stop();
  EXPECT_EQ(pond->Window(), 0u);
  EXPECT_EQ(pond->BobberOnScreen().Right, pond->BobberOnScreen().Left);
  pond->Stop();
}

}  // namespace
