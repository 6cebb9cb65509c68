// The bite rule fed streams of captures drawn here: a float on water that
// moves as a game's scene does, with or without a bite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "app/bite_rule.h"

namespace {

constexpr int kWidth = 38;  // the interior of a 40 x 32 capture
constexpr int kHeight = 30;
constexpr std::uint64_t kFrameMs = 16;
constexpr std::uint64_t kBiteMs = 9000;

std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

enum class Bite { None, Plunge, Dip, Splash };
// Light rain: a streak through a random column each frame. Heavy rain at
// night: long slanting streaks over dark water, now and then, each on the
// screen for two frames (so a median of three keeps it), four at once in a
// gust.
enum class Rain { None, Light, HeavyAtNight };
constexpr std::uint64_t kGustMs = 6016;  // the first of a streak's two frames

struct Scene {
  const char* Name;
  int BobPx = 0;         // rise and fall over 2 s
  int DriftPercent = 0;  // darker by up to this much over 20 s
  Rain Rainfall = Rain::None;
  Bite Kind = Bite::None;                       // at kBiteMs
  std::uint64_t TornAt = 0;                     // a capture taken halfway through a repaint
  std::uint64_t CaptureEveryMs = kFrameMs / 3;  // longer: the watch held up
  std::uint64_t FrameEveryMs = kFrameMs;        // longer: the game held up
};

// The float: a red cap, a dark band, a white belly, on teal water; the frame
// the game shows at `t`.
std::vector<std::uint32_t> Draw(const Scene& s, std::uint64_t t) {
  const std::uint32_t water = s.Rainfall == Rain::HeavyAtNight ? Rgb(6, 18, 26) : Rgb(16, 70, 84);
  std::vector<std::uint32_t> px(std::size_t(kWidth) * kHeight, water);
  const bool biting = s.Kind != Bite::None && t >= kBiteMs;
  int offset = int(std::lround(s.BobPx * std::sin(2 * std::numbers::pi * double(t) / 2000)));
  int hidden = 0;
  if (biting && s.Kind == Bite::Plunge) hidden = 16;
  if (biting && s.Kind == Bite::Dip && t < kBiteMs + 600) hidden = 6;
  const int top = 4 + offset;
  for (int v = 0; v < 24 - hidden; ++v) {
    for (int u = 6; u < 32; ++u) {
      const std::uint32_t c = v < 10 ? Rgb(212, 32, 32) : v < 13 ? Rgb(42, 26, 18) : Rgb(242, 242, 238);
      const int y = top + hidden + v;
      if (y >= 0 && y < kHeight) px[std::size_t(y) * kWidth + std::size_t(u)] = c;
    }
  }
  if (biting && s.Kind == Bite::Splash && t < kBiteMs + 500) {
    // Spray over a sixth of the float's lower half.
    for (int k = 0; k < 12; ++k) {
      const int x = 7 + (k * 7) % 23, y = top + 15 + (k * 5) % 7;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 3; ++dx)
          px[std::size_t(y + dy) * kWidth + std::size_t(x + dx)] = Rgb(184, 218, 234);
    }
  }
  if (s.Rainfall == Rain::Light) {
    const int x = int((t / kFrameMs * 2654435761u) % kWidth);
    for (int y = 0; y < kHeight; y += 2) px[std::size_t(y) * kWidth + std::size_t(x)] = Rgb(206, 216, 228);
  }
  if (s.Rainfall == Rain::HeavyAtNight) {
    // Each streak falls 10 rows a frame along its own slant, so the rows it
    // covers in both of its frames stay lit in the median.
    const std::uint64_t frame = t / kFrameMs, pair = frame / 2;
    const bool gust = t >= kGustMs && t < kGustMs + 2 * kFrameMs;
    // Sparse enough that a pixel's range has narrowed again before the next
    // streak crosses it.
    const int streaks = gust ? 4 : pair % 16 == 0 ? 1 : 0;
    const int head = int(frame % 2) * 10 - 5;
    for (int k = 0; k < streaks; ++k) {
      // One streak after another over every column in turn; the streaks of
      // a gust 9 columns apart, never side by side.
      const int x0 = gust ? 20 + 9 * k : int(pair / 16 * 7 % kWidth);
      for (int y = std::max(0, head); y < std::min(kHeight, head + 30); ++y) {
        std::uint32_t& p = px[std::size_t(y) * kWidth + std::size_t((x0 + kWidth - y * 3 / 10) % kWidth)];
        const auto blend = [&](int shift, int streak) {
          return std::uint32_t(((p >> shift & 0xFF) + std::uint32_t(streak)) / 2) << shift;
        };
        p = 0xFF000000u | blend(16, 206) | blend(8, 216) | blend(0, 228);
      }
    }
  }
  if (s.DriftPercent > 0) {
    const double f =
        1 - s.DriftPercent / 100.0 * (1 - std::cos(2 * std::numbers::pi * double(t) / 20000)) / 2;
    for (std::uint32_t& p : px) {
      const auto scale = [&](int shift) {
        return std::uint32_t(std::lround(double(p >> shift & 0xFF) * f)) << shift;
      };
      p = 0xFF000000u | scale(16) | scale(8) | scale(0);
    }
  }
  return px;
}

// Feeds a 25 s watch, three captures a frame unless the scene holds the watch
// or the game up; the time of the bite it saw.
std::optional<std::uint64_t> Watch(const Scene& s) {
  BiteRule rule;
  for (std::uint64_t t = 0; t < 25000; t += s.CaptureEveryMs) {
    std::vector<std::uint32_t> frame = Draw(s, t - t % s.FrameEveryMs);
    if (s.TornAt != 0 && t == s.TornAt) {
      // The top half already shows the next frame; the bottom half is black.
      for (std::size_t i = frame.size() / 2; i < frame.size(); ++i) frame[i] = Rgb(0, 0, 0);
    }
    if (rule.Sample({frame.data(), kWidth, kHeight, kWidth}, t)) return t;
  }
  return std::nullopt;
}

}  // namespace

TEST(BiteRuleTest, TellsABiteFromTheScenesOwnMotion) {
  const Scene kCases[] = {
      {"still float", 0, 0, Rain::None, Bite::None, 0},
      {"float bobs 3 px", 3, 0, Rain::None, Bite::None, 0},
      {"light drifts 40 %", 0, 40, Rain::None, Bite::None, 0},
      {"rain", 0, 0, Rain::Light, Bite::None, 0},
      {"a gust of heavy rain at night", 0, 0, Rain::HeavyAtNight, Bite::None, 0},
      {"a torn capture", 0, 0, Rain::None, Bite::None, 5005},
      {"bob, drift and rain together", 2, 40, Rain::Light, Bite::None, 0},
      {"plunge", 0, 0, Rain::None, Bite::Plunge, 0},
      {"plunge in heavy rain at night", 0, 0, Rain::HeavyAtNight, Bite::Plunge, 0},
      {"dip while the float bobs 2 px", 2, 0, Rain::None, Bite::Dip, 0},
      {"splash", 0, 0, Rain::None, Bite::Splash, 0},
      {"splash in drifting light and rain", 0, 40, Rain::Light, Bite::Splash, 0},
      {"splash in heavy rain at night", 0, 0, Rain::HeavyAtNight, Bite::Splash, 0},
      {"float bobs 2 px, captured every 300 ms", 2, 0, Rain::None, Bite::None, 0, 300},
      {"plunge while the float bobs 2 px, captured every 300 ms", 2, 0, Rain::None, Bite::Plunge, 0, 300},
      {"float bobs 2 px, painted every 300 ms", 2, 0, Rain::None, Bite::None, 0, kFrameMs / 3, 300},
      {"float bobs 3 px, captured every 500 ms", 3, 0, Rain::None, Bite::None, 0, 500},
  };
  for (const Scene& s : kCases) {
    SCOPED_TRACE(s.Name);
    const std::optional<std::uint64_t> seen = Watch(s);
    if (s.Kind == Bite::None) {
      EXPECT_FALSE(seen) << "hooked at " << *seen << " ms";
    } else {
      ASSERT_TRUE(seen);
      EXPECT_GE(*seen, kBiteMs);
      // The median of three frames needs the bite in two; where the scene
      // stands still the bite's picture counts again after kRepeatMs.
      EXPECT_LE(*seen, kBiteMs + std::max(BiteRule::kRepeatMs + s.FrameEveryMs, 2 * s.CaptureEveryMs));
    }
  }
}
