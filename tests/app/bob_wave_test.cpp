// The wave fitted to where a bobbing float stood, found to the pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "app/bob_wave.h"

namespace {

struct Bob {
  const char* Name;
  int AmplitudePx;
  std::uint64_t PeriodMs;
  std::uint64_t FrameMs;
};

int PlaceAt(const Bob& b, std::uint64_t t) {
  return int(
      std::lround(b.AmplitudePx * std::sin(2 * std::numbers::pi * double(t) / double(b.PeriodMs) + 0.7)));
}

std::vector<FloatPlace> Places(const Bob& b, std::uint64_t from, std::uint64_t to) {
  std::vector<FloatPlace> places;
  for (std::uint64_t t = from; t <= to; t += b.FrameMs) places.push_back({t, PlaceAt(b, t)});
  return places;
}

}  // namespace

// Over the next 200 ms, the wave has the float within the rounding of its
// place (half a pixel) and a quarter of a pixel more.
TEST(BobWaveTest, FollowsABobThroughItsTurns) {
  const Bob kCases[] = {
      {"4 px over 1.85 s at 18 frames a second", 4, 1850, 55},
      {"6 px over 1.2 s at 60 frames a second", 6, 1200, 16},
      {"1 px over 3 s at 30 frames a second", 1, 3000, 33},
      {"still", 0, 2000, 16},
  };
  for (const Bob& b : kCases) {
    SCOPED_TRACE(b.Name);
    double worst = 0;
    for (std::uint64_t end = 4000; end < 8000; end += 200) {
      BobWave wave;
      ASSERT_TRUE(wave.Fit(Places(b, end - 4000, end)));
      for (std::uint64_t t = end + b.FrameMs; t <= end + 200; t += b.FrameMs)
        worst = std::max(worst, std::abs(wave.At(t) - PlaceAt(b, t)));
    }
    EXPECT_LE(worst, 0.75);
  }
}

TEST(BobWaveTest, FitsNothingOnTooFewPlaces) {
  const Bob b{"4 px over 2 s", 4, 2000, 16};
  BobWave wave;
  EXPECT_FALSE(wave.Fit({}));
  EXPECT_FALSE(wave.Fit(Places(b, 0, 600)));                    // not long enough
  EXPECT_FALSE(wave.Fit(Places({"", 4, 2000, 200}, 0, 2000)));  // too few
  EXPECT_FALSE(wave.Fitted());
  EXPECT_TRUE(wave.Fit(Places(b, 0, 1200)));
}
