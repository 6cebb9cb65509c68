// The program against the practice pond on the simulated desktop: the catch
// rate over many seeded casts is what the search grid's geometry allows.
#include <iostream>

#include "app_fixture.h"
#include "pond/sim/sim_pond.h"

namespace {

struct Rate {
  int casts, catches, earlyHooks, clicksOff, clicks;
};

}  // namespace

class PondCatchTest : public AppTest {
 protected:
  // `captureMs`: what one screen capture costs, so how many passes the bite
  // watch makes in a second.
  Rate Fish(int bobberWidth, int bobberHeight, int casts, pond::Scene scene = pond::Scene::Dusk,
            std::uint64_t captureMs = 20) {
    pond::PondOptions options;
    options.Seed = 7;
    options.BobberWidth = bobberWidth;
    options.BobberHeight = bobberHeight;
    options.Light = scene;
    const auto pond = pond::StartPond(options);
    Start();
    w.CaptureCostMs = captureMs;
    Form1->BotActif = true;
    for (int i = 0; i < casts; ++i) {
      w.ClearLog();
      Form1->LancerCycle();
      if (i % 50 == 49) Trace_Form->Trace_Memo->Clear();
    }
    const pond::PondStats s = pond->Stats();
    return {s.casts, s.catches, s.earlyHooks, s.clicksOffBobber, s.clicksReceived};
  }
};

TEST_F(PondCatchTest, CatchRateFollowsTheGrid) {
  // Central zone 512 x 154 of a 1024 x 768 window: grid steps 42 and 12.
  const struct {
    const char* name;
    int width, height;
    double lowest, highest;
  } kCases[] = {
      {"wider than a grid step", 48, 40, 0.97, 1.0},
      {"narrower than a grid step", 24, 16, 24.0 / 42 - 0.12, 24.0 / 42 + 0.12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const Rate r = Fish(c.width, c.height, 200);
    const double rate = static_cast<double>(r.catches) / r.casts;
    std::cout << c.name << " (" << c.width << " x " << c.height << "): " << r.catches << " fish in "
              << r.casts << " casts, " << rate * 100 << " %\n";
    RecordProperty(std::string("catch_rate_") + std::to_string(c.width) + "x" + std::to_string(c.height),
                   std::to_string(rate));
    EXPECT_EQ(r.casts, 200);
    EXPECT_GE(rate, c.lowest);
    EXPECT_LE(rate, c.highest);
    EXPECT_EQ(r.earlyHooks, 0);
    EXPECT_EQ(r.clicksOff, 0);
  }
}

// The red frame the watch puts on the screen lasts until the game's next
// frame paints over it; the watch must not take its going for a bite. A
// 32 x 24 bobber, a watch of a thousand passes a second, a light and a dark
// scene: every bobber the grid finds is caught.
TEST_F(PondCatchTest, SmallBobberIsNotHookedEarlyWhenTheFrameIsPaintedOver) {
  const struct {
    const char* name;
    pond::Scene scene;
  } kCases[] = {
      {"light", pond::Scene::Day},
      {"dark", pond::Scene::Night},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const Rate r = Fish(32, 24, 20, c.scene, 1);
    std::cout << c.name << " scene, 32 x 24: " << r.casts << " casts, " << r.clicks << " found, " << r.catches
              << " caught, " << r.earlyHooks << " early hooks, " << r.clicksOff << " clicks off the bobber\n";
    EXPECT_EQ(r.casts, 20);
    EXPECT_GE(r.clicks, 10);  // the grid finds most of them
    EXPECT_EQ(r.earlyHooks, 0);
    EXPECT_EQ(r.clicksOff, 0);
    EXPECT_EQ(r.catches, r.clicks);
  }
}
