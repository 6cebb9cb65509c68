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
  shownAt_ = now;
  biteAt_ = now + std::uint64_t(std::max(delay, 0));
  state_ = PondState::Waiting;
  ++stats_.bobbersShown;
  stats_.bobbers.push_back(bobber_);
  ++version_;
}

bool PondModel::OnBobber(int x, int y) const {
  return BobberShown() && x >= bobber_.Left && x < bobber_.Right && y >= bobber_.Top && y < bobber_.Bottom;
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
  int wave[kWavePeriod];
  for (int i = 0; i < kWavePeriod; ++i)
    wave[i] = int(std::lround(kWaveAmplitude * std::sin(2 * std::numbers::pi * i / kWavePeriod)));
  waterBands_.assign(kWaterBands, {});
  for (int band = 0; band < kWaterBands; ++band) {
    const double f = double(band) / (kWaterBands - 1);  // 0 at the top, 1 at the bottom
    const Palette& p = PaletteOf(options_.Light);
    const auto mix = [&](int i) { return int(p.top[i] + (p.bottom[i] - p.top[i]) * f); };
    const int r = mix(0), g = mix(1), b = mix(2);
    std::vector<std::uint32_t>& row = waterBands_[std::size_t(band)];
    row.resize(std::size_t(width + kWavePeriod));
    for (int x = 0; x < width + kWavePeriod; ++x) {
      const int s = wave[x % kWavePeriod];
      row[std::size_t(x)] = Argb(r + s / 2, g + s, b + s);
    }
  }
}

void PondModel::Render(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) {
  if (width <= 0 || height <= 0) return;
  if (width != waterWidth_ || height != waterHeight_) BuildWater(width, height);

  // Water: each row is a shifted copy of its band's wave row; the shift moves
  // slowly with time and sways a little from row to row.
  const double t = double(now);
  for (int y = 0; y < height; ++y) {
    const int band = std::min(kWaterBands - 1, y * kWaterBands / height);
    const int sway = int(std::lround(3 * std::sin(y * 0.11 + t * 0.0013)));
    const long long shift = (long long)(y)*5 + (long long)(now * 13 / 1000) + sway;
    const int offset = int(((shift % kWavePeriod) + kWavePeriod) % kWavePeriod);
    std::memcpy(pixels + std::size_t(y) * std::size_t(stride), waterBands_[std::size_t(band)].data() + offset,
                std::size_t(width) * sizeof(std::uint32_t));
  }
  if (!BobberShown()) return;

  const int W = bobber_.Right - bobber_.Left, H = bobber_.Bottom - bobber_.Top;
  const bool biting = state_ == PondState::Biting;
  // A bite pulls the float under by most of its height; what sinks below
  // its usual waterline is hidden.
  const int dip = biting ? H * 3 / 5 : 0;
  const int shade = PaletteOf(options_.Light).floatPercent;
  for (int v = 0; v < H - dip; ++v) {
    for (int u = 0; u < W; ++u) {
      const std::uint32_t c = FloatColor(u, v, W, H);
      if (c) Put(pixels, width, height, stride, bobber_.Left + u, bobber_.Top + dip + v, Shade(c, shade));
    }
  }
  if (!biting) return;

  // Splash: a ring of foam on the waterline, wider than the float, and
  // droplets thrown up around it.
  const std::uint32_t foam = Shade(Argb(244, 248, 250), shade);
  const double cx = bobber_.Left + W * 0.5, cy = bobber_.Bottom - H * 0.08;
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

}  // namespace pond
