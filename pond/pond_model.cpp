#include "pond/pond_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pond {
namespace {

constexpr std::uint32_t Argb(int r, int g, int b, int a = 255) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// Water: a few colour bands from top to bottom, and a short travelling wave.
// The wave is small and its period short, so that the sum over any patch the
// size of a bobber hardly moves from one frame to the next.
constexpr int kWaterBands = 24;
constexpr int kWavePeriod = 24;
constexpr int kWaveAmplitude = 3;

// Rough water: longer waves of more contrast, and a swell that lightens and
// darkens whole rows, in a few levels so that rows stay plain copies.
constexpr int kRoughPeriod = 64;
constexpr int kRoughAmplitude = 10;
constexpr int kSwellLevels = 9;
constexpr int kSwellStep = 3;  // colour steps between two levels

// Shape of the water for the options: the wave period, its amplitude and
// the number of swell levels.
struct WaterShape {
  int Period, Amplitude, Levels;
};
WaterShape ShapeOf(Water waves) {
  return waves == Water::Rough ? WaterShape{kRoughPeriod, kRoughAmplitude, kSwellLevels}
                               : WaterShape{kWavePeriod, kWaveAmplitude, 1};
}

// Water colour at the top and at the bottom of the window, and how much of
// its own colour the float keeps, for each scene.
struct Palette {
  int top[3], bottom[3];
  int floatPercent;
};
constexpr Palette kPalettes[] = {
    {{16, 70, 84}, {8, 48, 60}, 100},         // Scene::Dusk
    {{10, 24, 36}, {6, 16, 26}, 60},          // Scene::Night
    {{172, 206, 216}, {140, 180, 196}, 100},  // Scene::Day
};

const Palette& PaletteOf(Scene scene) { return kPalettes[std::size_t(scene)]; }

std::uint32_t Shade(std::uint32_t c, int percent) {
  if (percent == 100) return c;
  std::uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((c >> shift & 0xFFu) * std::uint32_t(percent) / 100u) << shift;
  return out;
}

// Cheap, stable hash for the splash droplets.
std::uint32_t Hash(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

void Put(std::uint32_t* pixels, int width, int height, int stride, int x, int y, std::uint32_t c) {
  if (x >= 0 && y >= 0 && x < width && y < height)
    pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = c;
}

// Lays `c` over the pixel at (x, y) with `alpha` out of 256.
void Blend(std::uint32_t* pixels, int width, int height, int stride, int x, int y, std::uint32_t c,
           int alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
  std::uint32_t& p = pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
  const auto a = std::uint32_t(std::min(alpha, 256));
  const std::uint32_t rb = ((p & 0xFF00FFu) * (256 - a) + (c & 0xFF00FFu) * a) >> 8;
  const std::uint32_t g = ((p & 0xFF00u) * (256 - a) + (c & 0xFF00u) * a) >> 8;
  p = 0xFF000000u | (rb & 0xFF00FFu) | (g & 0xFF00u);
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The float at a flash: every channel three fifths of the way to white, so
// that every pixel of it changes (none of its colours is white already).
std::uint32_t Pale(std::uint32_t c) {
  std::uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t v = c >> shift & 0xFFu;
    out |= (v + (255u - v) * 3u / 5u) << shift;
  }
  return out;
}

// A phase from 0 to 1, from the float's place, the seed and a salt of its own.
double PhaseOf(std::uint32_t seed, int x, int y, std::uint32_t salt) {
  return double(Hash(seed ^ salt ^ Hash(std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u))) /
         4294967296.0;
}

// The float in its own frame (u across, v down, W x H); 0 where it is not.
std::uint32_t FloatColor(int u, int v, int W, int H) {
  const double x = u + 0.5, y = v + 0.5;
  const double cx = W * 0.5, cy = H * 0.55, rx = W * 0.49, ry = H * 0.45;
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  const double e = dx * dx + dy * dy;
  if (e <= 1.0) {
    const double band = H * 0.06;
    if (y < cy - band) {
      const double hx = (x - (cx - W * 0.22)) / (W * 0.12), hy = (y - (cy - H * 0.25)) / (H * 0.08);
      if (hx * hx + hy * hy <= 1.0) return Argb(255, 138, 138);
      return e > 0.75 ? Argb(168, 24, 24) : Argb(212, 32, 32);
    }
    if (y <= cy + band) return Argb(42, 26, 18);
    return e > 0.75 ? Argb(200, 204, 204) : Argb(242, 242, 238);
  }
  const double stick = std::max(1.0, W / 16.0);
  if (std::abs(x - cx) < stick && y < cy - ry + 2) return v < 3 ? Argb(230, 40, 30) : Argb(58, 42, 26);
  return 0;
}

}  // namespace

std::optional<Scene> SceneNamed(std::string_view name) {
  if (name == "dusk") return Scene::Dusk;
  if (name == "night") return Scene::Night;
  if (name == "day") return Scene::Day;
  return std::nullopt;
}

std::optional<Water> WaterNamed(std::string_view name) {
  if (name == "calm") return Water::Calm;
  if (name == "rough") return Water::Rough;
  return std::nullopt;
}

std::optional<BiteStyle> BiteStyleNamed(std::string_view name) {
  if (name == "plunge") return BiteStyle::Plunge;
  if (name == "dip") return BiteStyle::Dip;
  if (name == "splash") return BiteStyle::Splash;
  if (name == "flash") return BiteStyle::Flash;
  if (name == "sink") return BiteStyle::Sink;
  if (name == "spread") return BiteStyle::Spread;
  return std::nullopt;
}

int FrameIntervalMs(const PondOptions& options) { return 1000 / std::max(1, options.FramesPerSecond); }

std::uint64_t FrameAt(const PondOptions& options, std::uint64_t t) {
  return t * std::uint64_t(std::max(1, options.FramesPerSecond)) / 1000;
}

std::optional<Rain> RainNamed(std::string_view name) {
  if (name == "none") return Rain::None;
  if (name == "light") return Rain::Light;
  if (name == "heavy") return Rain::Heavy;
  return std::nullopt;
}

// ---------------------------------------------------------------- cursor

const CursorPixels& BobberCursorImage() {
  static const CursorPixels image = [] {
    // A fish hook: eye at the top, shaft, bend, point with its barb, drawn
    // from distances so that the edges are soft, over a faint shadow.
    struct Seg {
      double x0, y0, x1, y1;
    };
    const Seg segs[] = {{20, 5, 20, 20}, {10, 20, 10, 13}, {10, 13, 13, 17}};
    auto distance = [&](double x, double y) {
      double d = 1e9;
      for (const Seg& s : segs) {
        const double vx = s.x1 - s.x0, vy = s.y1 - s.y0;
        double t = ((x - s.x0) * vx + (y - s.y0) * vy) / (vx * vx + vy * vy);
        t = std::clamp(t, 0.0, 1.0);
        d = std::min(d, std::hypot(x - s.x0 - t * vx, y - s.y0 - t * vy));
      }
      // Bend: lower half of a circle of radius 5 around (15, 20).
      if (y >= 20) d = std::min(d, std::abs(std::hypot(x - 15, y - 20) - 5));
      // Eye: a ring at the top of the shaft.
      d = std::min(d, std::abs(std::hypot(x - 20, y - 3) - 2.2));
      return d;
    };
    CursorPixels c;
    c.Width = 32;
    c.Height = 32;
    c.HotX = 10;
    c.HotY = 12;
    c.Pixels.assign(32 * 32, 0);
    c.Mask.assign(32 * 32, true);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const double d = distance(x + 0.5, y + 0.5);
        const double shadow = distance(x + 0.5 - 2, y + 0.5 - 2);
        const double core = std::clamp(2.0 - d, 0.0, 1.0);               // metal, 1.5 px half width
        const double rim = std::clamp(3.0 - d, 0.0, 1.0) - core;         // dark outline
        const double shade = std::clamp(3.0 - shadow, 0.0, 1.0) * 0.35;  // shadow
        double a = core + rim;
        double r = 196 * core + 24 * rim, g = 204 * core + 24 * rim, b = 222 * core + 30 * rim;
        if (a < 1.0 && shade > 0) {
          const double add = shade * (1.0 - a);
          a += add;  // black shadow: adds alpha, no colour
        }
        if (a <= 0.0) continue;
        const int ai = std::clamp(int(std::lround(a * 255)), 1, 255);
        const int ri = std::clamp(int(std::lround(r / a)), 0, 255);
        const int gi = std::clamp(int(std::lround(g / a)), 0, 255);
        const int bi = std::clamp(int(std::lround(b / a)), 0, 255);
        c.Pixels[std::size_t(y * 32 + x)] = Argb(ri, gi, bi, ai);
        c.Mask[std::size_t(y * 32 + x)] = false;
      }
    }
    return c;
  }();
  return image;
}

// ---------------------------------------------------------------- model

PondModel::PondModel(const PondOptions& options) : options_(options), rng_(options.Seed) {}

void PondModel::SetGeometry(int clientWidth, int clientHeight, const TRect& zone) {
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  zone_ = zone;
}

int PondModel::Draw(int lo, int hi) {
  if (hi <= lo) {
    (void)rng_();  // keep the sequence the same whatever the range
    return lo;
  }
  const std::uint64_t range = std::uint64_t(std::int64_t(hi) - lo + 1);
  return lo + int((std::uint64_t(rng_()) * range) >> 32);
}

std::uint64_t PondModel::NextEventTime() const {
  std::uint64_t stage = 0;
  switch (state_) {
    case PondState::Idle:
      return 0;
    case PondState::Casting:
      stage = castStart_ + std::uint64_t(options_.CastDelayMs);
      break;
    case PondState::Waiting:
      stage = biteAt_;
      break;
    case PondState::Biting:
      stage = biteAt_ + std::uint64_t(options_.BiteWindowMs);
      break;
  }
  return std::min(stage, castStart_ + std::uint64_t(options_.CastTimeoutMs));
}

void PondModel::Update(std::uint64_t now) {
  if (now < now_) return;
  while (state_ != PondState::Idle) {
    const std::uint64_t due = NextEventTime();
    if (due > now) break;
    const std::uint64_t timeout = castStart_ + std::uint64_t(options_.CastTimeoutMs);
    const bool stageDue =
        (state_ == PondState::Casting && castStart_ + std::uint64_t(options_.CastDelayMs) <= timeout) ||
        (state_ == PondState::Waiting && biteAt_ <= timeout) ||
        (state_ == PondState::Biting && biteAt_ + std::uint64_t(options_.BiteWindowMs) <= timeout);
    if (!stageDue) {
      ++stats_.castTimeouts;
      EndCast();
      continue;
    }
    switch (state_) {
      case PondState::Casting:
        ShowBobber(due);
        break;
      case PondState::Waiting:
        state_ = PondState::Biting;
        ++stats_.bites;
        ++version_;
        break;
      case PondState::Biting:
        ++stats_.missedBites;
        EndCast();
        break;
      case PondState::Idle:
        break;
    }
  }
  now_ = now;
}

void PondModel::StartCast(std::uint64_t now) {
  ++stats_.casts;
  state_ = PondState::Casting;
  castStart_ = now;
  bobber_ = {};
  ++version_;
}

void PondModel::EndCast() {
  state_ = PondState::Idle;
  bobber_ = {};
  ++version_;
}

void PondModel::ShowBobber(std::uint64_t now) {
  const int w = options_.BobberWidth, h = options_.BobberHeight;
  // The zone, kept inside the client area.
  const int left = std::max(zone_.Left, 0), top = std::max(zone_.Top, 0);
  const int right = std::min(zone_.Right, clientWidth_), bottom = std::min(zone_.Bottom, clientHeight_);
  const int x = Draw(left, right - w);
  const int y = Draw(top, bottom - h);
  const int delay = Draw(options_.BiteDelayMinMs, options_.BiteDelayMaxMs);
  bobber_ = {x, y, x + w, y + h};
  // Where in its bob the float starts: from its place and the seed, so that
  // the casts' random stream is the same with or without a bob.
  bobPhase_ = PhaseOf(options_.Seed, x, y, 0);
  swayPhase_ = PhaseOf(options_.Seed, x, y, 0x5A17u);
  rockPhase_ = PhaseOf(options_.Seed, x, y, 0x70C4u);
  shownAt_ = now;
  biteAt_ = now + std::uint64_t(std::max(delay, 0));
  state_ = PondState::Waiting;
  ++stats_.bobbersShown;
  stats_.bobbers.push_back(bobber_);
  ++version_;
}

int PondModel::BobAt(std::uint64_t t) const {
  if (options_.BobAmplitudePx <= 0 || options_.BobPeriodMs <= 0 || !BobberShown()) return 0;
  const double cycles = double(t >= shownAt_ ? t - shownAt_ : 0) / options_.BobPeriodMs + bobPhase_;
  return int(std::lround(options_.BobAmplitudePx * std::sin(2 * std::numbers::pi * cycles)));
}

int PondModel::SwayAt(std::uint64_t t) const {
  if (options_.SwayPx <= 0 || !BobberShown()) return 0;
  const double cycles = double(t >= shownAt_ ? t - shownAt_ : 0) / kSwayPeriodMs + swayPhase_;
  return int(std::lround(options_.SwayPx * std::sin(2 * std::numbers::pi * cycles)));
}

double PondModel::TiltAt(std::uint64_t t) const {
  if (options_.RockDegrees <= 0 || !BobberShown()) return 0;
  const double cycles = double(t >= shownAt_ ? t - shownAt_ : 0) / kRockPeriodMs + rockPhase_;
  return options_.RockDegrees * std::numbers::pi / 180 * std::sin(2 * std::numbers::pi * cycles);
}

TRect PondModel::BobberRect() const {
  const int bob = BobAt(now_), sway = SwayAt(now_);
  return {bobber_.Left + sway, bobber_.Top + bob, bobber_.Right + sway, bobber_.Bottom + bob};
}

TRect PondModel::CursorArea() const {
  if (!BobberShown()) return {};
  const TRect b = BobberRect();
  const int m = std::max(0, options_.CursorMarginPx);
  return {b.Left - m, b.Top - m, b.Right + m, b.Bottom + m};
}

bool PondModel::OnBobber(int x, int y) const {
  const TRect area = CursorArea();
  return BobberShown() && x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
}

CursorKind PondModel::CursorAt(int x, int y) const {
  return OnBobber(x, y) ? CursorKind::Bobber : CursorKind::Ordinary;
}

void PondModel::KeyDown(std::uint8_t vk, std::uint64_t now) {
  Update(now);
  ++stats_.keysReceived;
  stats_.inputs.push_back({now, InputKind::KeyDown, vk, 0, 0, false});
  if (vk == kCastKey) StartCast(now);
}

void PondModel::KeyUp(std::uint8_t vk, std::uint64_t now) {
  Update(now);
  stats_.inputs.push_back({now, InputKind::KeyUp, vk, 0, 0, false});
}

void PondModel::ButtonDown(MouseButton button, int x, int y, bool shift, std::uint64_t now) {
  Update(now);
  ++stats_.clicksReceived;
  stats_.inputs.push_back({now, InputKind::ButtonDown, int(button), x, y, shift});
  if (button != MouseButton::Right) return;
  if (!OnBobber(x, y)) {
    ++stats_.clicksOffBobber;
    return;
  }
  if (!shift) {
    ++stats_.clicksWithoutShift;
    return;
  }
  if (state_ == PondState::Biting) {
    ++stats_.catches;
    stats_.biteToClickMs.push_back(now - biteAt_);
  } else {
    ++stats_.earlyHooks;  // the fish is scared off
  }
  EndCast();
}

void PondModel::ButtonUp(MouseButton button, int x, int y, bool shift, std::uint64_t now) {
  Update(now);
  stats_.inputs.push_back({now, InputKind::ButtonUp, int(button), x, y, shift});
}

// ---------------------------------------------------------------- rendering

void PondModel::BuildWater(int width, int height) {
  waterWidth_ = width;
  waterHeight_ = height;
  const WaterShape shape = ShapeOf(options_.Waves);
  std::vector<int> wave(std::size_t(shape.Period));
  for (int i = 0; i < shape.Period; ++i)
    wave[std::size_t(i)] =
        int(std::lround(shape.Amplitude * std::sin(2 * std::numbers::pi * i / shape.Period)));
  waterBands_.assign(std::size_t(kWaterBands * shape.Levels), {});
  for (int band = 0; band < kWaterBands; ++band) {
    const double f = double(band) / (kWaterBands - 1);  // 0 at the top, 1 at the bottom
    const Palette& p = PaletteOf(options_.Light);
    const auto mix = [&](int i) { return int(p.top[i] + (p.bottom[i] - p.top[i]) * f); };
    for (int level = 0; level < shape.Levels; ++level) {
      const int swell = (level - shape.Levels / 2) * kSwellStep;
      const int r = mix(0) + swell, g = mix(1) + swell, b = mix(2) + swell;
      std::vector<std::uint32_t>& row = waterBands_[std::size_t(band * shape.Levels + level)];
      row.resize(std::size_t(width + shape.Period));
      for (int x = 0; x < width + shape.Period; ++x) {
        const int w = wave[std::size_t(x % shape.Period)];
        row[std::size_t(x)] = Argb(Clamp255(r + w / 2), Clamp255(g + w), Clamp255(b + w));
      }
    }
  }
}

// Water: each row is a shifted copy of its band's wave row; the shift moves
// slowly with time and sways a little from row to row. Rough water moves
// faster and farther, and its swell picks the row's level.
void PondModel::DrawWater(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const {
  const WaterShape shape = ShapeOf(options_.Waves);
  const bool rough = options_.Waves == Water::Rough;
  const double t = double(now);
  for (int y = 0; y < height; ++y) {
    const int band = std::min(kWaterBands - 1, y * kWaterBands / height);
    long long shift = 0;
    int level = 0;
    if (rough) {
      const int sway = int(std::lround(9 * std::sin(y * 0.031 + t * 0.0021)));
      shift = (long long)(y)*2 + (long long)(now * 40 / 1000) + sway;
      const double swell = std::sin(y * 0.045 - t * 0.0016);
      level = int(std::lround((swell + 1) / 2 * (shape.Levels - 1)));
    } else {
      const int sway = int(std::lround(3 * std::sin(y * 0.11 + t * 0.0013)));
      shift = (long long)(y)*5 + (long long)(now * 13 / 1000) + sway;
    }
    const int offset = int(((shift % shape.Period) + shape.Period) % shape.Period);
    std::memcpy(pixels + std::size_t(y) * std::size_t(stride),
                waterBands_[std::size_t(band * shape.Levels + level)].data() + offset,
                std::size_t(width) * sizeof(std::uint32_t));
  }
}

// Glints on rough water: small bright spots that drift across it, each
// fading in and out over its short life and then showing again elsewhere.
void PondModel::DrawGlints(std::uint32_t* pixels, int width, int height, int stride,
                           std::uint64_t now) const {
  if (options_.Waves != Water::Rough) return;
  const int count = std::max(8, width * height / 12000);
  const std::uint32_t light = Shade(Argb(255, 252, 236), PaletteOf(options_.Light).floatPercent);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t h =
        Hash(options_.Seed * 0x9E3779B9u ^ (std::uint32_t(i) * 0x85EBCA6Bu + 0x5BD1E995u));
    const std::uint64_t life = 1200 + h % 1600;
    const std::uint64_t shifted = now + (h >> 8) % life;
    const std::uint32_t at = Hash(h ^ (std::uint32_t(shifted / life) * 0x27D4EB2Du));
    const double p = double(shifted % life) / double(life);
    const double speed = double(40 + at % 80) * ((at >> 7 & 1) ? 1 : -1);  // px per second
    const int x = int(at >> 8 & 0xFFFF) % std::max(1, width) + int(speed * p * double(life) / 1000.0);
    const int y = int(Hash(at) % std::uint32_t(std::max(1, height)));
    const int glow = int(230 * std::sin(std::numbers::pi * p));
    for (int dx = -1; dx <= 1; ++dx) Blend(pixels, width, height, stride, x + dx, y, light, glow);
    Blend(pixels, width, height, stride, x, y - 1, light, glow / 2);
    Blend(pixels, width, height, stride, x, y + 1, light, glow / 2);
  }
}

int PondModel::BiteDip(std::uint64_t now) const {
  if (state_ != PondState::Biting) return 0;
  const int H = bobber_.Bottom - bobber_.Top;
  switch (options_.Bite) {
    case BiteStyle::Plunge:
      return H * 3 / 5;
    case BiteStyle::Dip:
      if (now >= biteAt_ + std::uint64_t(kDipMs)) return 0;
      return options_.DipPx > 0 ? options_.DipPx : std::max(3, H / 4);
    case BiteStyle::Sink: {
      const std::uint64_t age = std::min<std::uint64_t>(now >= biteAt_ ? now - biteAt_ : 0, kSinkMs);
      return int(std::uint64_t(H / 3) * age / kSinkMs);
    }
    case BiteStyle::Splash:
    case BiteStyle::Flash:
    case BiteStyle::Spread:
      return 0;
  }
  return 0;
}

void PondModel::DrawFloat(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const {
  const int W = bobber_.Right - bobber_.Left, H = bobber_.Bottom - bobber_.Top;
  const int left = bobber_.Left + SwayAt(now), top = bobber_.Top + BobAt(now);
  // What a bite pulls below the float's usual waterline is hidden.
  const int dip = std::min(BiteDip(now), H);
  const int shade = PaletteOf(options_.Light).floatPercent;
  const bool pale = state_ == PondState::Biting && options_.Bite == BiteStyle::Flash;
  const auto colour = [&](std::uint32_t c) { return pale ? Pale(Shade(c, shade)) : Shade(c, shade); };
  const double tilt = TiltAt(now);
  if (tilt == 0) {
    for (int v = 0; v < H - dip; ++v) {
      for (int u = 0; u < W; ++u) {
        const std::uint32_t c = FloatColor(u, v, W, H);
        if (c) Put(pixels, width, height, stride, left + u, top + dip + v, colour(c));
      }
    }
  } else {
    // Tilted about its middle: each pixel around it takes the float's pixel
    // that turns onto it; still nothing below the waterline.
    const double cosine = std::cos(tilt), sine = std::sin(tilt);
    const double cx = left + W * 0.5, cy = top + dip + H * 0.5;
    const int reach = int(std::ceil(std::hypot(W, H) / 2)) + 1;
    const int y0 = int(cy) - reach, y1 = std::min(int(cy) + reach, top + H);
    for (int y = y0; y < y1; ++y) {
      for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double fu = cosine * dx + sine * dy + W * 0.5, fv = cosine * dy - sine * dx + H * 0.5;
        if (fu < 0 || fv < 0 || fu >= W || fv >= H) continue;
        const std::uint32_t c = FloatColor(int(fu), int(fv), W, H);
        if (c) Put(pixels, width, height, stride, x, y, colour(c));
      }
    }
  }
  if (state_ != PondState::Biting) return;
  if (options_.Bite == BiteStyle::Plunge) DrawPlungeFoam(pixels, width, height, stride, now);
  if (options_.Bite == BiteStyle::Splash) DrawSpray(pixels, width, height, stride, now);
  if (options_.Bite == BiteStyle::Spread) DrawSpread(pixels, width, height, stride, now);
}

void PondModel::DrawPlungeFoam(std::uint32_t* pixels, int width, int height, int stride,
                               std::uint64_t now) const {
  // A ring of foam on the waterline, wider than the float, and droplets
  // thrown up around it.
  const int W = bobber_.Right - bobber_.Left, H = bobber_.Bottom - bobber_.Top;
  const int bottom = bobber_.Bottom + BobAt(now);
  const double t = double(now);
  const std::uint32_t foam = Shade(Argb(244, 248, 250), PaletteOf(options_.Light).floatPercent);
  const double cx = bobber_.Left + SwayAt(now) + W * 0.5, cy = bottom - H * 0.08;
  const double grow = 2.0 * std::sin(t / 90.0);
  const double rx = W * 0.85 + grow, ry = H * 0.22 + grow * 0.3;
  const int x0 = int(cx - rx) - 1, x1 = int(cx + rx) + 1, y0 = int(cy - ry) - 1, y1 = int(cy + ry) + 1;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double e = dx * dx + dy * dy;
      if (e <= 1.0 && e >= 0.55) Put(pixels, width, height, stride, x, y, foam);
    }
  }
  const std::uint64_t age = now >= biteAt_ ? now - biteAt_ : 0;
  for (std::uint32_t i = 0; i < 18; ++i) {
    const std::uint32_t h = Hash(i * 2654435761U + std::uint32_t(biteAt_));
    const double side = (double(h & 0xFF) / 255.0 - 0.5) * 2.2 * W;
    const std::uint64_t period = 500 + (h >> 8 & 0xFF);
    const double phase = double((age + (h >> 16 & 0x1FF)) % period) / double(period);
    const double lift = 4.0 * phase * (1.0 - phase) * H * (0.5 + double(h >> 24 & 0x7F) / 254.0);
    const int px = int(cx + side), py = int(cy - lift);
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) Put(pixels, width, height, stride, px + dx, py + dy, foam);
  }
}

void PondModel::DrawSpray(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const {
  // Droplets of 3 x 3 over the float's lower half, rising a little as they
  // fly: together they cover some 15 % of the float, for kSplashMs. Spray is
  // water, bluer than the float's white body, so that each droplet shows.
  const std::uint64_t age = now >= biteAt_ ? now - biteAt_ : 0;
  if (age >= std::uint64_t(kSplashMs)) return;
  const int W = bobber_.Right - bobber_.Left, H = bobber_.Bottom - bobber_.Top;
  const int left = bobber_.Left + SwayAt(now), top = bobber_.Top + BobAt(now);
  const std::uint32_t spray = Shade(Argb(184, 218, 234), PaletteOf(options_.Light).floatPercent);
  const int drops = std::max(3, W * H * 15 / 100 / 9);
  const int rise = std::max(1, H / 8);
  for (int i = 0; i < drops; ++i) {
    const std::uint32_t h = Hash(std::uint32_t(i) * 0x9E3779B1u + std::uint32_t(biteAt_));
    const int u = int(h % std::uint32_t(std::max(1, W - 2)));
    const int v = H / 2 + int((h >> 12) % std::uint32_t(std::max(1, H - H / 2 - 2)));
    // Each droplet starts with a delay of its own and rises by up to `rise`.
    const double phase = double(age) / kSplashMs;
    const int lift = int(rise * phase * double(1 + (h >> 24 & 3)) / 4.0);
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx)
        Put(pixels, width, height, stride, left + u + dx, top + v - lift + dy, spray);
  }
}

void PondModel::DrawSpread(std::uint32_t* pixels, int width, int height, int stride,
                           std::uint64_t now) const {
  // The splash's droplets, one more at a time in places that stay, over the
  // float's lower half: from none at the bite to some three quarters of that
  // half after kSpreadMs, and so on while the fish stays on.
  const std::uint64_t age = std::min<std::uint64_t>(now >= biteAt_ ? now - biteAt_ : 0, kSpreadMs);
  const int W = bobber_.Right - bobber_.Left, H = bobber_.Bottom - bobber_.Top;
  const int left = bobber_.Left + SwayAt(now), top = bobber_.Top + BobAt(now);
  const std::uint32_t spray = Shade(Argb(184, 218, 234), PaletteOf(options_.Light).floatPercent);
  // Droplets of 3 x 3 at random places cover 1 - e^(-9n/A) of an area A:
  // three quarters for n = 0.154 A.
  const int all = std::max(3, W * (H - H / 2) * 154 / 1000);
  const int drops = int(std::uint64_t(all) * age / kSpreadMs);
  for (int i = 0; i < drops; ++i) {
    const std::uint32_t h = Hash(std::uint32_t(i) * 0x2C1B3C6Du + std::uint32_t(biteAt_));
    const int u = int(h % std::uint32_t(std::max(1, W - 2)));
    const int v = H / 2 + int((h >> 12) % std::uint32_t(std::max(1, H - H / 2 - 2)));
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) Put(pixels, width, height, stride, left + u + dx, top + v + dy, spray);
  }
}

// Rain: thin, light streaks falling fast and slanting a little, over the
// whole scene; each drop falls from the top to the bottom and then starts
// again at another place.
void PondModel::DrawRain(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const {
  if (options_.Rainfall == Rain::None) return;
  const bool heavy = options_.Rainfall == Rain::Heavy;
  const int count = width * height / (heavy ? 1500 : 6000);
  const int alpha = heavy ? 120 : 96;
  const std::uint32_t streak = Argb(206, 216, 228);
  constexpr double kSlant = 0.3;  // px to the left a row down
  for (int j = 0; j < count; ++j) {
    const std::uint32_t h =
        Hash(options_.Seed * 0x2545F491u ^ (std::uint32_t(j) * 0x9E3779B1u + 0xA511E9B3u));
    const int length = heavy ? 14 + int(h % 15) : 8 + int(h % 9);
    const int speed = 900 + int(h >> 8 & 0x3FF) % 600;  // px per second
    const std::uint64_t period = std::uint64_t(height + length) * 1000 / std::uint64_t(speed) + 1;
    const std::uint64_t shifted = now + (h >> 16) % period;
    const std::uint32_t at = Hash(h ^ (std::uint32_t(shifted / period) * 0x165667B1u));
    const int top = int((shifted % period) * std::uint64_t(speed) / 1000) - length;
    const int x0 = int(at % std::uint32_t(width + int(height * kSlant) + 1));
    if (options_.RainWidthPx <= 1) {
      for (int k = 0; k < length; ++k) {
        const int y = top + k;
        Blend(pixels, width, height, stride, x0 - int(y * kSlant), y, streak, alpha);
      }
      continue;
    }
    // Wider streaks: full in their middle, fading over a pixel at each edge,
    // as much light across as `RainWidthPx` full pixels.
    const double half = options_.RainWidthPx / 2.0 + 0.5;
    for (int k = 0; k < length; ++k) {
      const int y = top + k;
      const double centre = x0 - y * kSlant + 0.5;
      for (int x = int(std::floor(centre - half)); x <= int(centre + half); ++x) {
        const double cover = std::clamp(half - std::abs(x + 0.5 - centre), 0.0, 1.0);
        Blend(pixels, width, height, stride, x, y, streak, int(alpha * cover));
      }
    }
  }
}

// Glints of sunlight on the water: short bright specks at random places,
// drawn anew for every frame from its time, so that each lasts one frame.
void PondModel::DrawSpecks(std::uint32_t* pixels, int width, int height, int stride,
                           std::uint64_t now) const {
  if (options_.GlintsPerFrame <= 0) return;
  const std::uint32_t light = Shade(Argb(255, 252, 236), PaletteOf(options_.Light).floatPercent);
  const std::uint32_t frame = Hash(options_.Seed * 0x632BE5ABu ^ std::uint32_t(now) * 0x85157AF5u);
  for (int i = 0; i < options_.GlintsPerFrame; ++i) {
    const std::uint32_t h = Hash(frame ^ (std::uint32_t(i) * 0x9E3779B1u + 0x7F4A7C15u));
    const std::uint32_t at = Hash(h);
    const int x = int(at % std::uint32_t(std::max(1, width)));
    const int y = int((at >> 16) * std::uint32_t(std::max(1, height)) >> 16);
    const int length = 2 + int(h % 12), thickness = 1 + int(h >> 8 & 3);
    for (int dy = 0; dy < thickness; ++dy)
      for (int dx = 0; dx < length; ++dx) {
        // Brightest along its middle, softer at its two ends.
        const int end = std::min(dx, length - 1 - dx);
        Blend(pixels, width, height, stride, x + dx, y + dy, light, end == 0 ? 140 : 240);
      }
  }
}

// The light: the whole picture darkens by the drift's percent over half its
// period and brightens again over the other half.
void PondModel::DrawLight(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const {
  if (options_.LightDriftPercent <= 0 || options_.LightDriftPeriodMs <= 0) return;
  const double phase = double(now % std::uint64_t(options_.LightDriftPeriodMs)) / options_.LightDriftPeriodMs;
  const double f =
      1.0 - options_.LightDriftPercent / 100.0 * (1.0 - std::cos(2 * std::numbers::pi * phase)) / 2;
  const auto k = std::uint32_t(std::clamp(std::lround(f * 256), 0L, 256L));
  if (k == 256) return;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels + std::size_t(y) * std::size_t(stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = row[x];
      row[x] = (c & 0xFF000000u) | (((c & 0xFF00FFu) * k + 0x800080u) >> 8 & 0xFF00FFu) |
               (((c & 0xFF00u) * k + 0x8000u) >> 8 & 0xFF00u);
    }
  }
}

void PondModel::Render(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) {
  if (width <= 0 || height <= 0) return;
  if (width != waterWidth_ || height != waterHeight_) BuildWater(width, height);
  DrawWater(pixels, width, height, stride, now);
  DrawGlints(pixels, width, height, stride, now);
  DrawSpecks(pixels, width, height, stride, now);
  if (BobberShown()) DrawFloat(pixels, width, height, stride, now);
  DrawRain(pixels, width, height, stride, now);
  DrawLight(pixels, width, height, stride, now);
}

}  // namespace pond
