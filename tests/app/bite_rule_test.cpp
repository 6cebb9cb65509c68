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

constexpr std::uint64_t kFrameMs = 16;
constexpr std::uint64_t kBiteMs = 9000;

std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
int Byte(std::uint32_t p, int shift) { return int(p >> shift & 0xFF); }
std::uint32_t Mix(std::uint32_t p, std::uint32_t q, double f) {
  const auto mix = [&](int shift) { return int(std::lround(Byte(p, shift) * (1 - f) + Byte(q, shift) * f)); };
  return Rgb(mix(16), mix(8), mix(0));
}
// A well-mixed hash of a few integers, for scattered specks.
std::uint32_t Hash(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^
                    c * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return std::uint32_t(h);
}

// How a bite shows: the float pulled under most of its height; jerked down
// (DipPx) for 600 ms; spray over its lower half for 500 ms; the float turned
// pale; sunk by a third of its height over 800 ms; spray that spreads over
// its lower half in a second.
enum class Bite { None, Plunge, Dip, Splash, Flash, Sink, Spread };
// Light rain: a streak through a random column each frame. Heavy rain at
// night: long slanting streaks over dark water, now and then, each on the
// screen for two frames (so a median of three keeps it), four at once in a
// gust.
enum class Rain { None, Light, HeavyAtNight };
constexpr std::uint64_t kGustMs = 6016;   // the first of a streak's two frames
constexpr std::uint64_t kGlintMs = 6000;  // a glint's one frame

struct Scene {
  const char* Name;
  int BobPx = 0;         // rise and fall over 2 s
  int DriftPercent = 0;  // darker by up to this much, back and forth
  std::uint64_t DriftPeriodMs = 20000;
  Rain Rainfall = Rain::None;
  Bite Kind = Bite::None;
  std::uint64_t BiteAtMs = kBiteMs;
  std::uint64_t TornAt = 0;                     // a capture taken halfway through a repaint
  std::uint64_t CaptureEveryMs = kFrameMs / 3;  // longer: the watch held up
  std::uint64_t FrameEveryMs = kFrameMs;        // longer: a slow game, or one held up
  int SwayPx = 0;                               // side to side over 3.1 s
  double RockDeg = 0;                           // tilted either way over 2.7 s
  int DipPx = 6;
  int StreakPx = 1;           // the rain streaks' width
  bool Glint = false;         // bright specks over 11 % of the water for one frame at kGlintMs
  std::uint64_t StallAt = 0;  // the game holds its picture from then on, for StallMs
  std::uint64_t StallMs = 0;
  bool ShadedRim = false;  // the belly's rim a shade darker: spray is within its colours
  int Width = 38;          // the capture's interior (38 x 30: a 40 x 32 capture)
  int Height = 30;
};

// The float: a red cap, a dark band, a white belly, on teal water; the frame
// the game shows at `t`.
std::vector<std::uint32_t> Draw(const Scene& s, std::uint64_t t) {
  const int W = s.Width, H = s.Height;
  const std::uint32_t water = s.Rainfall == Rain::HeavyAtNight ? Rgb(6, 18, 26) : Rgb(16, 70, 84);
  std::vector<std::uint32_t> px(std::size_t(W) * std::size_t(H), water);
  const auto at = [&](int x, int y) -> std::uint32_t& {
    return px[std::size_t(y) * std::size_t(W) + std::size_t(x)];
  };
  const bool biting = s.Kind != Bite::None && t >= s.BiteAtMs;
  const std::uint64_t age = biting ? t - s.BiteAtMs : 0;
  const double turn = 2 * std::numbers::pi;
  const double dy = std::round(s.BobPx * std::sin(turn * double(t) / 2000));
  const double dx = std::round(s.SwayPx * std::sin(turn * double(t) / 3100));
  const double angle = s.RockDeg * std::numbers::pi / 180 * std::sin(turn * double(t) / 2700);
  // The float at rest: 6 px in from the sides, 4 px from the top, 2 px above the bottom.
  const int fw = W - 12, fh = H - 6;
  int sink = 0;  // how far the fish has pulled it down; what goes below its waterline is hidden
  if (biting && s.Kind == Bite::Plunge) sink = fh * 2 / 3;
  if (biting && s.Kind == Bite::Dip && age < 600) sink = s.DipPx;
  if (biting && s.Kind == Bite::Sink) sink = int(double(fh) / 3 * std::min(1.0, double(age) / 800));
  const double cx = 6 + fw / 2.0 + dx, cy = 4 + fh / 2.0 + dy;
  const double c = std::cos(angle), sn = std::sin(angle);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // The pixel in the float's own frame, turned back by its tilt.
      const double ox = x + 0.5 - cx, oy = y + 0.5 - cy;
      const double u = ox * c + oy * sn + fw / 2.0, v = -ox * sn + oy * c + fh / 2.0;
      if (u < 0 || u >= fw || v < sink || v >= fh) continue;
      const double row = (v - sink) / fh;
      // The rim: the belly's outer quarter, towards each side and the bottom.
      const bool rim = s.ShadedRim && (std::abs(u - fw / 2.0) > 0.75 * fw / 2 || v > sink + 0.875 * fh);
      std::uint32_t colour = row < 0.42   ? Rgb(212, 32, 32)
                             : row < 0.54 ? Rgb(42, 26, 18)
                             : rim        ? Rgb(200, 204, 204)
                                          : Rgb(242, 242, 238);
      if (biting && s.Kind == Bite::Flash) colour = Mix(colour, Rgb(255, 250, 236), 0.6);
      at(x, y) = colour;
    }
  }
  const int top = 4 + int(dy);
  if (biting && s.Kind == Bite::Spread) {
    // Droplets of 3 x 3, one more at a time, in places that stay on the
    // float's lower half: some three quarters of it covered after a second.
    const int drops = fw * (fh / 2) * 154 / 1000 * int(std::min<std::uint64_t>(age, 1000)) / 1000;
    for (int k = 0; k < drops; ++k) {
      const int x = 6 + int(dx) + int(Hash(std::uint64_t(k), 3) % std::uint32_t(fw - 2));
      const int y = top + fh / 2 + int(Hash(std::uint64_t(k), 4) % std::uint32_t(fh / 2 - 2));
      for (int ddy = 0; ddy < 3; ++ddy)
        for (int ddx = 0; ddx < 3; ++ddx)
          if (y + ddy >= 0 && y + ddy < H) at(x + ddx, y + ddy) = Rgb(184, 218, 234);
    }
  }
  if (biting && s.Kind == Bite::Splash && age < 500) {
    // Spray over a sixth of the float's lower half.
    for (int k = 0; k < 12; ++k) {
      const int x = 7 + (k * 7) % (fw - 3), y = top + fh * 5 / 8 + (k * 5) % 7;
      for (int ddy = 0; ddy < 2; ++ddy)
        for (int ddx = 0; ddx < 3; ++ddx)
          if (y + ddy < H) at(x + ddx, y + ddy) = Rgb(184, 218, 234);
    }
  }
  if (s.Glint && t >= kGlintMs && t < kGlintMs + s.FrameEveryMs) {
    // Specks of sunlight on the water, 2 x 2 each, over 11 % of the capture.
    const int specks = W * H * 11 / 100 / 4;
    for (int k = 0; k < specks; ++k) {
      const int x = int(Hash(k, 1) % std::uint32_t(W - 1)), y = int(Hash(k, 2) % std::uint32_t(H - 1));
      for (int ddy = 0; ddy < 2; ++ddy)
        for (int ddx = 0; ddx < 2; ++ddx) at(x + ddx, y + ddy) = Rgb(250, 250, 236);
    }
  }
  if (s.Rainfall == Rain::Light) {
    const int x = int((t / kFrameMs * 2654435761u) % std::uint64_t(W));
    for (int y = 0; y < H; y += 2) at(x, y) = Rgb(206, 216, 228);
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
      const int x0 = gust ? 20 + 9 * k : int(pair / 16 * 7 % std::uint64_t(W));
      for (int y = std::max(0, head); y < std::min(H, head + 30); ++y) {
        // A thick streak's core has a soft pixel on each side.
        const int soft = s.StreakPx > 1 ? 1 : 0;
        for (int w = -soft; w < s.StreakPx + soft; ++w) {
          const double weight = w < 0 || w >= s.StreakPx ? 0.25 : 0.5;
          std::uint32_t& p = at((x0 + W - y * 3 / 10 + w + W) % W, y);
          p = Mix(p, Rgb(206, 216, 228), weight);
        }
      }
    }
  }
  if (s.DriftPercent > 0) {
    const double f = 1 - s.DriftPercent / 100.0 *
                             (1 - std::cos(2 * std::numbers::pi * double(t) / double(s.DriftPeriodMs))) / 2;
    for (std::uint32_t& p : px) {
      const auto scale = [&](int shift) { return int(std::lround(double(Byte(p, shift)) * f)); };
      p = Rgb(scale(16), scale(8), scale(0));
    }
  }
  return px;
}

// Feeds a 25 s watch, three captures a frame unless the scene holds the watch
// or the game up; the time of the bite it saw.
std::optional<std::uint64_t> Watch(const Scene& s) {
  BiteRule rule;
  for (std::uint64_t t = 0; t < 25000; t += s.CaptureEveryMs) {
    std::uint64_t shown = t - t % s.FrameEveryMs;
    if (shown >= s.StallAt && shown < s.StallAt + s.StallMs) shown = s.StallAt;
    std::vector<std::uint32_t> frame = Draw(s, shown);
    if (s.TornAt != 0 && t == s.TornAt) {
      // The top half already shows the next frame; the bottom half is black.
      for (std::size_t i = frame.size() / 2; i < frame.size(); ++i) frame[i] = Rgb(0, 0, 0);
    }
    if (rule.Sample({frame.data(), s.Width, s.Height, s.Width}, t)) return t;
  }
  return std::nullopt;
}

}  // namespace

TEST(BiteRuleTest, TellsABiteFromTheScenesOwnMotion) {
  const auto scene = [](const char* name, Bite kind) {
    Scene s;
    s.Name = name;
    s.Kind = kind;
    return s;
  };
  const auto with = [](Scene s, auto change) {
    change(s);
    return s;
  };
  const Scene kCases[] = {
      scene("still float", Bite::None),
      with(scene("float bobs 3 px", Bite::None), [](Scene& s) { s.BobPx = 3; }),
      with(scene("light drifts 40 %", Bite::None), [](Scene& s) { s.DriftPercent = 40; }),
      with(scene("light drifts 50 % over 10 s while the float bobs 3 px and tilts 4 degrees", Bite::None),
           [](Scene& s) { s.DriftPercent = 50, s.DriftPeriodMs = 10000, s.BobPx = 3, s.RockDeg = 4; }),
      with(scene("rain", Bite::None), [](Scene& s) { s.Rainfall = Rain::Light; }),
      with(scene("a gust of heavy rain at night", Bite::None),
           [](Scene& s) { s.Rainfall = Rain::HeavyAtNight; }),
      with(scene("a gust of thick rain at night, streaks 3 px wide", Bite::None),
           [](Scene& s) { s.Rainfall = Rain::HeavyAtNight, s.StreakPx = 3; }),
      // At 60 frames a second and more, a streak stays several frames, and
      // a thick one lights two pixels side by side: it crosses each pixel
      // within a few tens of milliseconds all the same.
      with(scene("thick rain at night, streaks 2 px wide, at 60 frames a second while the float bobs 2 px",
                 Bite::None),
           [](Scene& s) {
             s.Rainfall = Rain::HeavyAtNight, s.StreakPx = 2, s.BobPx = 2, s.SwayPx = 1, s.CaptureEveryMs = 1;
           }),
      with(scene("thick rain at night, streaks 3 px wide, at 100 frames a second while the float bobs 2 px",
                 Bite::None),
           [](Scene& s) {
             s.Rainfall = Rain::HeavyAtNight, s.StreakPx = 3, s.FrameEveryMs = 10, s.BobPx = 2, s.SwayPx = 1,
             s.CaptureEveryMs = 1;
           }),
      with(scene("a torn capture", Bite::None), [](Scene& s) { s.TornAt = 5005; }),
      with(scene("bob, drift and rain together", Bite::None),
           [](Scene& s) { s.BobPx = 2, s.DriftPercent = 40, s.Rainfall = Rain::Light; }),
      with(scene("float sways 2 px", Bite::None), [](Scene& s) { s.SwayPx = 2; }),
      with(scene("float tilts 6 degrees either way", Bite::None), [](Scene& s) { s.RockDeg = 6; }),
      with(scene("a float with a shaded rim tilts 9 degrees and bobs 3 px", Bite::None),
           [](Scene& s) { s.ShadedRim = true, s.RockDeg = 9, s.BobPx = 3; }),
      with(scene("a 40 x 48 float bobs 4 px", Bite::None),
           [](Scene& s) { s.BobPx = 4, s.Width = 46, s.Height = 38; }),
      with(scene("a glint for one frame at 20 frames a second", Bite::None),
           [](Scene& s) { s.Glint = true, s.FrameEveryMs = 50; }),
      with(scene("a glint for one frame at 10 frames a second", Bite::None),
           [](Scene& s) { s.Glint = true, s.FrameEveryMs = 100; }),
      with(scene("float bobs 2 px, captured every 300 ms", Bite::None),
           [](Scene& s) { s.BobPx = 2, s.CaptureEveryMs = 300; }),
      with(scene("float bobs 2 px, painted every 300 ms", Bite::None),
           [](Scene& s) { s.BobPx = 2, s.FrameEveryMs = 300; }),
      with(scene("float bobs 3 px, captured every 500 ms", Bite::None),
           [](Scene& s) { s.BobPx = 3, s.CaptureEveryMs = 500; }),
      // From 2 px down to 2 px up while the picture stood still.
      with(scene("the game stalls for a second while the float bobs 2 px", Bite::None),
           [](Scene& s) { s.BobPx = 2, s.StallAt = 4496, s.StallMs = 1008; }),

      scene("plunge", Bite::Plunge),
      with(scene("plunge in heavy rain at night", Bite::Plunge),
           [](Scene& s) { s.Rainfall = Rain::HeavyAtNight; }),
      with(scene("dip while the float bobs 2 px", Bite::Dip), [](Scene& s) { s.BobPx = 2; }),
      with(scene("a 4 px dip while the float bobs 2 px", Bite::Dip),
           [](Scene& s) { s.BobPx = 2, s.DipPx = 4; }),
      with(scene("dip while the float sways 2 px", Bite::Dip), [](Scene& s) { s.SwayPx = 2; }),
      scene("splash", Bite::Splash),
      with(scene("splash in drifting light and rain", Bite::Splash),
           [](Scene& s) { s.DriftPercent = 40, s.Rainfall = Rain::Light; }),
      with(scene("splash in heavy rain at night", Bite::Splash),
           [](Scene& s) { s.Rainfall = Rain::HeavyAtNight; }),
      with(scene("splash while the float tilts 6 degrees", Bite::Splash), [](Scene& s) { s.RockDeg = 6; }),
      with(scene("a 54 x 42 float that bobs 2 px turns pale", Bite::Flash),
           [](Scene& s) { s.BobPx = 2, s.Width = 54, s.Height = 42; }),
      scene("the float sinks a third over 800 ms", Bite::Sink),
      scene("spray spreads over a second", Bite::Spread),
      with(scene("spray spreads over a second, at 20 frames a second", Bite::Spread),
           [](Scene& s) { s.FrameEveryMs = 50; }),
      with(scene("spray spreads over a second while the light drifts 50 % over 10 s", Bite::Spread),
           [](Scene& s) { s.DriftPercent = 50, s.DriftPeriodMs = 10000; }),
      // The tilt takes the rim over most of the belly: the spray falls within its ranges.
      with(scene("spray spreads over a second on a float with a shaded rim that tilts 9 degrees",
                 Bite::Spread),
           [](Scene& s) { s.ShadedRim = true, s.RockDeg = 9; }),
      with(scene("splash while the light drifts 50 % over 10 s", Bite::Splash),
           [](Scene& s) { s.DriftPercent = 50, s.DriftPeriodMs = 10000; }),
      with(scene("a 4 px dip while the float bobs 3 px and tilts 4 degrees", Bite::Dip),
           [](Scene& s) { s.BobPx = 3, s.DipPx = 4, s.RockDeg = 4; }),
      // Small enough to be followed down a pixel a frame by the best offset.
      with(scene("a 3 px dip while the float bobs 1 px, sways and tilts, at 19 frames a second", Bite::Dip),
           [](Scene& s) { s.BobPx = 1, s.DipPx = 3, s.SwayPx = 1, s.RockDeg = 6, s.FrameEveryMs = 52; }),
      // The bob takes the float up as fast as the dip took it down: a line
      // drawn while it stood at its lowest does not see it turn.
      with(scene("a 3 px dip as the float, bobbing 4 px at 18 frames a second, turns up from its lowest",
                 Bite::Dip),
           [](Scene& s) { s.BobPx = 4, s.DipPx = 3, s.FrameEveryMs = 55, s.BiteAtMs = 8500; }),
      with(scene("plunge at 20 frames a second", Bite::Plunge), [](Scene& s) { s.FrameEveryMs = 50; }),
      with(scene("plunge while the float bobs 2 px, captured every 300 ms", Bite::Plunge),
           [](Scene& s) { s.BobPx = 2, s.CaptureEveryMs = 300; }),
  };
  for (const Scene& s : kCases) {
    SCOPED_TRACE(s.Name);
    const std::optional<std::uint64_t> seen = Watch(s);
    if (s.Kind == Bite::None) {
      EXPECT_FALSE(seen) << "hooked at " << *seen << " ms";
    } else {
      EXPECT_TRUE(seen);
      if (!seen) continue;
      EXPECT_GE(*seen, s.BiteAtMs);
      // A bite that builds shows within its first 800 ms; a sudden one needs
      // a second frame (the median of three): the next new picture, or the
      // bite's own once it has stood for two frames of the game (of the
      // slowest game, where nothing else moves), or later where the watch is
      // held up. A dip the float's motion partly hides is a bite once the
      // jump has held over as many frames again.
      const bool builds = s.Kind == Bite::Sink || s.Kind == Bite::Spread;
      const std::uint64_t held = s.Kind == Bite::Dip ? BiteRule::kJumpHoldFrames * s.FrameEveryMs : 0;
      const std::uint64_t sudden =
          std::max(s.FrameEveryMs + 2 * BiteRule::kSlowestFrameMs, 2 * s.CaptureEveryMs) + held;
      EXPECT_LE(*seen, s.BiteAtMs + (builds ? 800 : sudden));
    }
  }
}

TEST(BiteRuleTest, SeesABiteThatCameBeforeItSettledWhileTheFishIsOn) {
  const auto early = [](const char* name, Bite kind, std::uint64_t at, auto change) {
    Scene s{name};
    s.Kind = kind, s.BiteAtMs = at;
    change(s);
    return s;
  };
  const Scene kCases[] = {
      early("splash 300 ms into the watch", Bite::Splash, 300, [](Scene&) {}),
      early("splash 600 ms in, the float bobbing 2 px and tilting 6 degrees", Bite::Splash, 600,
            [](Scene& s) { s.BobPx = 2, s.RockDeg = 6; }),
      early("splash 1.5 s in, at 24 frames a second, the float swaying 2 px", Bite::Splash, 1500,
            [](Scene& s) { s.SwayPx = 2, s.FrameEveryMs = 41; }),
  };
  for (const Scene& s : kCases) {
    SCOPED_TRACE(s.Name);
    const std::optional<std::uint64_t> seen = Watch(s);
    EXPECT_TRUE(seen);
    if (!seen) continue;
    EXPECT_GE(*seen, s.BiteAtMs);
    // The pond's fish stays on 5 s.
    EXPECT_LT(*seen, s.BiteAtMs + 5000);
  }
}
