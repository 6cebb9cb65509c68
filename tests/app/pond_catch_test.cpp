// The program against the practice pond on the simulated desktop: the catch
// rate over many seeded casts is what the search grid's geometry allows.
#include <iostream>

#include "app_fixture.h"
#include "pond/sim_pond.h"

namespace {

struct Rate {
  int casts, catches, earlyHooks, clicksOff;
};

}  // namespace

class PondCatchTest : public AppTest {
 protected:
  Rate Fish(int bobberWidth, int bobberHeight, int casts) {
    pond::PondOptions options;
    options.Seed = 7;
    options.BobberWidth = bobberWidth;
    options.BobberHeight = bobberHeight;
    std::shared_ptr<pond::SimPond> pond;
    pond::AddSimPond(options, {0, 0, 1024, 768}, &pond);
    Start();
    w.CaptureCostMs = 20;
    Form1->BotActif = true;
    for (int i = 0; i < casts; ++i) {
      w.ClearLog();
      Form1->LancerCycle();
      if (i % 50 == 49) Trace_Form->Trace_Memo->Clear();
    }
    const pond::PondStats& s = pond->Model().Stats();
    return {s.casts, s.catches, s.earlyHooks, s.clicksOffBobber};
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
