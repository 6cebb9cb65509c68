#include "app/bite_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::uint64_t kNever = ~std::uint64_t(0);
// No wave fitted yet: it strays without end.
constexpr double kNoWave = 1e300;

// How many of a row's pixels out are beside another out in the row.
std::size_t BesideAnother(const std::uint8_t* row, int columns) {
  std::size_t count = 0;
  for (int x = 0; x < columns; ++x) {
    if (row[x] && ((x > 0 && row[x - 1]) || (x + 1 < columns && row[x + 1]))) ++count;
  }
  return count;
}
}  // namespace

bool ZoneSurveillable(std::int64_t largeur, std::int64_t hauteur) { return largeur >= 10 && hauteur >= 10; }

BiteRule::Overlap BiteRule::OverlapAt(Offset offset) const {
  return {std::max(0, offset.Dx), std::min(width_, width_ + offset.Dx), std::max(0, offset.Dy),
          std::min(height_, height_ + offset.Dy)};
}

double BiteRule::Peak::When(std::uint64_t at) const {
  return Share * std::exp2(-double(at - At) / double(std::clamp<std::uint64_t>(At, 1, kBarHalfLifeMs)));
}

void BiteRule::Peak::Take(double share, std::uint64_t at) {
  if (share >= When(at)) Share = share, At = at;
}

void BiteRule::Restart(int width, int height) {
  const std::uint64_t at = lastMs_;
  *this = BiteRule();
  lastMs_ = at;
  width_ = width;
  height_ = height;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  last_.assign(pixels, 0);
  for (Frame& f : recent_) f.assign(pixels * 3, 0);
  low_.assign(pixels * 3, 0);
  high_.assign(pixels * 3, 0);
  outSince_.assign(pixels, kNever);
}

bool BiteRule::SameAsLast(PixelView capture) const {
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = capture.Pixels + std::size_t(y) * std::size_t(capture.Stride);
    if (std::memcmp(row, last_.data() + std::size_t(y) * std::size_t(width_),
                    std::size_t(width_) * sizeof(std::uint32_t)) != 0) {
      return false;
    }
  }
  return true;
}

std::uint64_t BiteRule::FrameIntervalMs() const {
  // A single change tells no rate: the game may paint only when something moves.
  if (changes_.size() < 3) return kSlowestFrameMs;
  std::vector<std::uint64_t> sorted = changes_;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
  return std::min(kSlowestFrameMs, std::max<std::uint64_t>(1, sorted[sorted.size() / 2]));
}

bool BiteRule::TakeFrame(PixelView capture, std::uint64_t elapsedMs) {
  const bool same = seen_ && SameAsLast(capture);
  if (same && elapsedMs < lastFrameMs_ + 2 * FrameIntervalMs()) return false;
  if (!same && seen_) {
    // Nine intervals: a torn capture or a skipped frame moves the median little.
    if (changes_.size() == 9) changes_.erase(changes_.begin());
    changes_.push_back(elapsedMs - lastChangeMs_);
  }
  // How long the picture stood still before this frame (the game or the
  // watch held up): the float has moved on meanwhile.
  waits_[frames_ % 3] = !seen_ || same ? 0 : elapsedMs - lastChangeMs_;
  if (!same) lastChangeMs_ = elapsedMs;
  lastFrameMs_ = elapsedMs;

  Frame& slot = recent_[frames_ % kKept];
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = capture.Pixels + std::size_t(y) * std::size_t(capture.Stride);
    std::memcpy(last_.data() + std::size_t(y) * std::size_t(width_), row,
                std::size_t(width_) * sizeof(std::uint32_t));
    for (int x = 0; x < width_; ++x) {
      const std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
      slot[at] = std::uint8_t(row[x] >> 16);
      slot[at + 1] = std::uint8_t(row[x] >> 8);
      slot[at + 2] = std::uint8_t(row[x]);
    }
  }
  ++frames_;
  if (!seen_) {
    // Until the frames kept have come, the first stands for those before it.
    for (Frame& f : recent_) f = slot;
    seen_ = true;
  }
  return true;
}

BiteRule::Frame BiteRule::FrameToJudge() const {
  const Frame &a = recent_[(frames_ + kKept - 1) % kKept], &b = recent_[(frames_ + kKept - 2) % kKept],
              &c = recent_[(frames_ + kKept - 3) % kKept];
  Frame median(a.size());
  for (std::size_t i = 0; i < median.size(); ++i) {
    median[i] = std::max(std::min(a[i], b[i]), std::min(std::max(a[i], b[i]), c[i]));
  }
  return median;
}

std::uint64_t BiteRule::LearnLagMs() const { return std::min(kLearnLagMs, lastMs_ / 2); }
std::uint64_t BiteRule::LagMs() const { return std::min(kLagMs, lastMs_ / 2); }

void BiteRule::Learn(const Frame& frame, std::uint64_t at, Offset offset,
                     const std::vector<std::uint8_t>& held) {
  if (!learnt_) {
    for (std::size_t i = 0; i < frame.size(); ++i) low_[i] = high_[i] = frame[i];
    learnt_ = true;
    learntAt_ = at;
    return;
  }
  const auto narrow = float(kNarrowPerSecond * double(at - learntAt_) / 1000.0);
  learntAt_ = at;
  // Learnt where the float stood in the ranges, so that its motion does not
  // widen them: what the frame shows at (x, y), the ranges hold at (x - dx, y - dy).
  const Overlap o = OverlapAt(offset);
  for (int y = o.FirstY; y < o.LastY; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width_);
    const std::size_t to = std::size_t(y - offset.Dy) * std::size_t(width_);
    for (int x = o.FirstX; x < o.LastX; ++x) {
      const std::size_t pixel = to + std::size_t(x - offset.Dx);
      // Out in this frame and ever since: held until it has stood out kHoldMs.
      if (!held.empty() && held[pixel] && outSince_[pixel] <= at && lastMs_ < outSince_[pixel] + kHoldMs) {
        continue;
      }
      const std::size_t from = (row + std::size_t(x)) * 3, into = pixel * 3;
      for (std::size_t c = 0; c < 3; ++c) {
        const auto v = float(frame[from + c]);
        low_[into + c] = std::min(v, low_[into + c] + narrow);
        high_[into + c] = std::max(v, high_[into + c] - narrow);
      }
    }
  }
}

void BiteRule::CountIntoBar(double share, std::uint64_t at) {
  peak_.Take(share, at);
  if (barFrames_ == 0) barFrom_ = at;
  barTo_ = at;
  ++barFrames_;
}

void BiteRule::LearnUpTo(std::uint64_t elapsedMs) {
  bool learnt = false;
  for (Pending& p : pending_) {
    if (p.At + LearnLagMs() > elapsedMs) break;
    // A frame over the bar waits for the next to say whether it was a bite.
    if (p.Over && &p == &pending_.back()) break;
    if (p.Pixels.empty()) continue;
    Learn(p.Pixels, p.At, p.Where, p.Outside);
    p.Outside = {};
    p.Pixels = Frame();
    learnt = true;
  }
  if (learnt) Widen();
  std::size_t old = 0;
  while (old < pending_.size() && pending_[old].At + LagMs() <= elapsedMs && pending_[old].Pixels.empty()) {
    const Pending& p = pending_[old];
    if (!p.Over) {
      Follow(p.Where, p.At);
      if (p.Counted) CountIntoBar(p.Share, p.At);
      if (p.PoseCounted) posePeak_.Take(p.PoseShare, p.At);
    }
    ++old;
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(old));
}

void BiteRule::Widen() {
  // Each pixel judged against the ranges of its neighbours as well: an edge
  // of the float that moves by less than a pixel, or turns with a tilt, stays
  // within them; a bite moves or covers it further.
  const std::size_t w = std::size_t(width_), h = std::size_t(height_);
  lowNear_.resize(low_.size());
  highNear_.resize(high_.size());
  std::vector<float> lows(low_.size()), highs(high_.size());
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t i = (y * w + x) * 3 + c;
        float lo = low_[i], hi = high_[i];
        if (x > 0) lo = std::min(lo, low_[i - 3]), hi = std::max(hi, high_[i - 3]);
        if (x + 1 < w) lo = std::min(lo, low_[i + 3]), hi = std::max(hi, high_[i + 3]);
        lows[i] = lo;
        highs[i] = hi;
      }
    }
  }
  const std::size_t row = w * 3;
  for (std::size_t i = 0; i < lows.size(); ++i) {
    float lo = lows[i], hi = highs[i];
    if (i >= row) lo = std::min(lo, lows[i - row]), hi = std::max(hi, highs[i - row]);
    if (i + row < lows.size()) lo = std::min(lo, lows[i + row]), hi = std::max(hi, highs[i + row]);
    lowNear_[i] = lo;
    highNear_[i] = hi;
  }
}

std::size_t BiteRule::CountBesideAnother(int rows, int columns) const {
  // A rain streak crosses each row it falls through in a pixel or two; a
  // bite moves or covers the float over several side by side. Only pixels
  // out of range beside another in their row count.
  std::size_t count = 0;
  for (int y = 0; y < rows; ++y)
    count += BesideAnother(outside_.data() + std::size_t(y) * std::size_t(columns), columns);
  return count;
}

double BiteRule::ShareAt(const Frame& frame, Offset offset) const {
  const Overlap o = OverlapAt(offset);
  const int rows = o.LastY - o.FirstY, columns = o.LastX - o.FirstX;
  if (rows <= 0 || columns <= 0) return 1;
  outside_.assign(std::size_t(rows) * std::size_t(columns), 0);
  for (int y = o.FirstY; y < o.LastY; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width_);
    const std::size_t model = std::size_t(y - offset.Dy) * std::size_t(width_);
    std::uint8_t* out = outside_.data() + std::size_t(y - o.FirstY) * std::size_t(columns);
    for (int x = o.FirstX; x < o.LastX; ++x) {
      const std::size_t at = (row + std::size_t(x)) * 3, from = (model + std::size_t(x - offset.Dx)) * 3;
      for (std::size_t c = 0; c < 3; ++c) {
        const auto v = float(frame[at + c]);
        if (v < lowNear_[from + c] - kMargin || v > highNear_[from + c] + kMargin) {
          out[x - o.FirstX] = 1;
          break;
        }
      }
    }
  }
  return double(CountBesideAnother(rows, columns)) / (double(rows) * double(columns));
}

double BiteRule::MisfitAt(const Frame& frame, Offset offset) const {
  const Overlap o = OverlapAt(offset);
  const int rows = o.LastY - o.FirstY, columns = o.LastX - o.FirstX;
  if (rows <= 0 || columns <= 0) return 1e300;
  double misfit = 0;
  for (int y = o.FirstY; y < o.LastY; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width_);
    const std::size_t model = std::size_t(y - offset.Dy) * std::size_t(width_);
    for (int x = o.FirstX; x < o.LastX; ++x) {
      const std::size_t at = (row + std::size_t(x)) * 3, from = (model + std::size_t(x - offset.Dx)) * 3;
      for (std::size_t c = 0; c < 3; ++c) {
        const auto v = float(frame[at + c]);
        misfit += std::max({0.0f, low_[from + c] - v, v - high_[from + c]});
      }
    }
  }
  return misfit / (double(rows) * double(columns));
}

std::uint64_t BiteRule::Wait() const { return *std::max_element(std::begin(waits_), std::end(waits_)); }

bool BiteRule::Stall(std::uint64_t wait) {
  // Only a picture that stood for longer than two frames of the slowest
  // game is a stall: a float that bobs slowly in a scene otherwise still
  // leaves the picture as it is for a few frames, and is where it was.
  return wait > 2 * kSlowestFrameMs;
}

int BiteRule::MostOffset() const {
  // Never beyond a third of the capture: a float that has moved that far is
  // no longer where the search found it.
  return std::max(1, std::min(width_, height_) / 3);
}

BiteRule::Fit BiteRule::OutOfRange(const Frame& frame) const {
  // A float that has risen, sunk or drifted a little is the same float,
  // wherever its motion has not yet taken it while the rule watched. Only
  // offsets next to those the float has shown: it moves a pixel at a time
  // from one frame to the next, a bite at once. After a wait, as far again
  // as its speed can have taken it meanwhile.
  const std::uint64_t wait = Wait();
  const double seconds = double(LagMs() + wait) / 1000.0;
  const int leewayX = 1 + int(std::lround(speed_.X * seconds)),
            leewayY = 1 + int(std::lround(speed_.Y * seconds));
  const int most = MostOffset();
  const auto bounded = [most](int v) { return std::clamp(v, -most, most); };
  int x0 = bounded(reachLow_.Dx - leewayX), x1 = bounded(reachHigh_.Dx + leewayX);
  int y0 = bounded(reachLow_.Dy - leewayY), y1 = bounded(reachHigh_.Dy + leewayY);
  // And no further from where it last stood than its speed takes it: a dip
  // that stays within the float's bob is still a jump. Where it last stood
  // is where it stood before the picture last stood still: a game that
  // stalls for a second shows the float a second further on when it goes on.
  const std::uint64_t stall = Stall(wait) ? wait - FrameIntervalMs() : 0;
  const double since = double(lastMs_ - lastFitMs_ + stall) / 1000.0;
  const int stepX = 1 + int(std::lround(speed_.X * since)), stepY = 1 + int(std::lround(speed_.Y * since));
  if (lastFit_.Dx - stepX <= x1 && lastFit_.Dx + stepX >= x0) {
    x0 = std::max(x0, lastFit_.Dx - stepX), x1 = std::min(x1, lastFit_.Dx + stepX);
  }
  if (lastFit_.Dy - stepY <= y1 && lastFit_.Dy + stepY >= y0) {
    y0 = std::max(y0, lastFit_.Dy - stepY), y1 = std::min(y1, lastFit_.Dy + stepY);
  }
  std::vector<Offset> offsets;
  for (int dy = y0; dy <= y1; ++dy)
    for (int dx = x0; dx <= x1; ++dx) offsets.push_back({dx, dy});
  // Nearest the last fit first: a frame fits there most often.
  const auto distance = [this](Offset o) {
    return std::abs(o.Dx - lastFit_.Dx) + std::abs(o.Dy - lastFit_.Dy);
  };
  std::stable_sort(offsets.begin(), offsets.end(),
                   [&](Offset a, Offset b) { return distance(a) < distance(b); });
  // Where the float stands is found on the ranges as learnt, to the pixel
  // and the level; the share there on the ranges of each pixel's neighbours
  // as well, with the margin.
  Fit best;
  double least = 1e300;
  for (const Offset o : offsets) {
    const double misfit = MisfitAt(frame, o);
    if (misfit < least) least = misfit, best.At = o;
    if (misfit == 0) break;
  }
  best.Share = ShareAt(frame, best.At);
  return best;
}

double BiteRule::LightChange(const Frame& frame) const {
  // The light that changes over the whole scene changes every pixel by the
  // same ratio; a bite changes some pixels only. The median ratio, over the
  // pixels whose ranges are narrow and bright enough to tell it, where the
  // float last stood.
  std::vector<float> ratios;
  const Overlap o = OverlapAt(lastFit_);
  for (int y = o.FirstY; y < o.LastY; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width_);
    const std::size_t model = std::size_t(y - lastFit_.Dy) * std::size_t(width_);
    for (int x = o.FirstX; x < o.LastX; ++x) {
      const std::size_t at = (row + std::size_t(x)) * 3, from = (model + std::size_t(x - lastFit_.Dx)) * 3;
      float low = 0, high = 0, shown = 0;
      for (std::size_t c = 0; c < 3; ++c)
        low += low_[from + c], high += high_[from + c], shown += float(frame[at + c]);
      if (low + high >= 2 * kLightFloor && high - low <= kLightSpread)
        ratios.push_back(2 * shown / (low + high));
    }
  }
  if (ratios.size() < 16) return 1;
  std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
  return ratios[ratios.size() / 2];
}

void BiteRule::TakeOutLight(Frame* frame, std::uint64_t elapsedMs) {
  if (!learnt_) return;
  // After a long wait, still no more than by half at once: the light is
  // never taken for gone.
  const double most = std::min(0.5, kLightPerSecond * double(elapsedMs - litAt_) / 1000.0);
  litAt_ = elapsedMs;
  const double ratio = LightChange(*frame);
  // Most of the bright pixels gone black is no light the scene has.
  if (ratio > 0) light_ = std::clamp(ratio, light_ * (1 - most), light_ * (1 + most));
  if (std::abs(light_ - 1) < 0.005) return;
  for (std::uint8_t& v : *frame) v = std::uint8_t(std::min(255.0, std::round(double(v) / light_)));
}

bool BiteRule::Jumped(const Frame& frame, Offset fit, std::uint64_t elapsedMs) {
  // Where the float stands up or down, anywhere it may be.
  const int most = MostOffset();
  Place here{elapsedMs, fit.Dy};
  double least = 1e300;
  for (int dy = -most; dy <= most; ++dy) {
    const double misfit = MisfitAt(frame, {fit.Dx, dy});
    if (misfit < least) least = misfit, here.Dy = dy;
  }
  if (jumpSince_ == 0) {
    // The line its own motion draws: from where it stood kJumpBaseMs before
    // the last frame, to there.
    onLine_ = false;
    if (!places_.empty()) {
      lineTo_ = places_.back();
      for (auto p = places_.rbegin(); p != places_.rend(); ++p) {
        if (p->At + kJumpBaseMs <= lineTo_.At) {
          lineFrom_ = *p, onLine_ = true;
          break;
        }
      }
    }
  }
  // The wave its bob draws, fitted again now and then, and held while a jump lasts.
  if (jumpSince_ == 0 && (waveFitAt_ == 0 || elapsedMs >= waveFitAt_ + kJumpBaseMs)) {
    wave_.Fit(places_);
    waveFitAt_ = std::max<std::uint64_t>(1, elapsedMs);
  }
  bool jumped = false;
  // After a stall the float has gone on along its bob, not along the line.
  if (onLine_ && !Stall(Wait())) {
    const double perMs = double(lineTo_.Dy - lineFrom_.Dy) / double(lineTo_.At - lineFrom_.At);
    const double onLine = lineTo_.Dy + perMs * double(elapsedMs - lineTo_.At);
    const double onWave = wave_.Fitted() ? wave_.At(elapsedMs) : kNoWave;
    // How far the scene's own frames strayed from the line and the wave,
    // before this jump.
    const std::uint64_t until = jumpSince_ != 0 ? jumpSince_ : elapsedMs;
    double lineStray = 0, waveStray = 0;
    for (const Stray& s : strays_) {
      if (s.At < until && s.At + kJumpNoiseMs >= until)
        lineStray = std::max(lineStray, s.Px), waveStray = std::max(waveStray, s.WavePx);
    }
    // Judged once the strays have been measured over kJumpNoiseMs: the
    // float's own motion may stray further than a few frames showed.
    if (strays_.empty() && straysFrom_ == kNever) straysFrom_ = elapsedMs;
    const bool measured = straysFrom_ != kNever && straysFrom_ + kJumpNoiseMs <= until;
    // Down from where the line or the wave had it, each by more than it
    // strayed itself, and where it misfits less than there.
    const auto downFrom = [&](double expected, double stray, double leeway) {
      return here.Dy - expected >= std::max(kJumpPx, stray + leeway) &&
             MisfitAt(frame, {fit.Dx, int(std::lround(expected))}) >= kJumpMisfitRatio * least;
    };
    jumped = Settled() && measured &&
             (downFrom(onLine, lineStray, kJumpLeewayPx) ||
              (wave_.Fitted() && downFrom(onWave, waveStray, kWaveLeewayPx)));
    strays_.push_back(
        {elapsedMs, std::abs(here.Dy - onLine), wave_.Fitted() ? std::abs(here.Dy - onWave) : kNoWave});
    while (strays_.front().At + kJumpNoiseMs < until) strays_.erase(strays_.begin());
  }
  if (!jumped) {
    places_.push_back(here);
    while (places_.size() > 2 && places_.front().At + kWaveSpanMs < elapsedMs) places_.erase(places_.begin());
    jumpSince_ = 0;
  } else if (jumpSince_ == 0) {
    jumpSince_ = std::max<std::uint64_t>(1, elapsedMs);
  }
  return jumped;
}

std::vector<std::uint8_t> BiteRule::MarkOutside(Offset at, std::uint64_t elapsedMs) {
  // The pixels ShareAt last found out of range (at the fit), where they lie
  // in the ranges; and since when each has stood out without a break.
  const Overlap o = OverlapAt(at);
  const int columns = o.LastX - o.FirstX;
  std::vector<std::uint8_t> out(std::size_t(width_) * std::size_t(height_), 0);
  for (int y = o.FirstY; y < o.LastY; ++y) {
    const std::uint8_t* row = outside_.data() + std::size_t(y - o.FirstY) * std::size_t(columns);
    for (int x = o.FirstX; x < o.LastX; ++x) {
      const std::size_t pixel = std::size_t(y - at.Dy) * std::size_t(width_) + std::size_t(x - at.Dx);
      out[pixel] = row[x - o.FirstX];
      if (!out[pixel]) {
        outSince_[pixel] = kNever;
      } else if (outSince_[pixel] == kNever) {
        outSince_[pixel] = elapsedMs;
      }
    }
  }
  return out;
}

double BiteRule::StandingShare(const std::vector<std::uint8_t>& out, Offset at,
                               std::uint64_t elapsedMs) const {
  // Of the pixels out (where they lie in the ranges), those out since
  // kStandMs ago at least, beside another such in their row, over the overlap.
  const Overlap o = OverlapAt(at);
  const int rows = o.LastY - o.FirstY, columns = o.LastX - o.FirstX;
  if (rows <= 0 || columns <= 0) return 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width_));
  std::size_t count = 0;
  for (int y = o.FirstY - at.Dy; y < o.LastY - at.Dy; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::size_t pixel = std::size_t(y) * std::size_t(width_) + std::size_t(x);
      row[std::size_t(x)] = out[pixel] && outSince_[pixel] + kStandMs <= elapsedMs;
    }
    count += BesideAnother(row.data(), width_);
  }
  return double(count) / (double(rows) * double(columns));
}

void BiteRule::Follow(Offset at, std::uint64_t elapsedMs) {
  reachLow_ = {std::min(reachLow_.Dx, at.Dx), std::min(reachLow_.Dy, at.Dy)};
  reachHigh_ = {std::max(reachHigh_.Dx, at.Dx), std::max(reachHigh_.Dy, at.Dy)};
  moves_.erase(std::remove_if(moves_.begin(), moves_.end(),
                              [&](const Seen& s) { return s.At + kSpeedWindowMs < elapsedMs; }),
               moves_.end());
  moves_.push_back({elapsedMs, at});
  Offset span;
  for (const Seen& a : moves_) {
    span = {std::max(span.Dx, std::abs(a.Where.Dx - at.Dx)), std::max(span.Dy, std::abs(a.Where.Dy - at.Dy))};
  }
  const double perSecond = 1000.0 / double(kSpeedWindowMs);
  speed_ = {std::max(speed_.X, span.Dx * perSecond), std::max(speed_.Y, span.Dy * perSecond)};
}

bool BiteRule::Settled() const {
  return frames_ >= kSettleFrames && barFrames_ > 0 && barTo_ - barFrom_ >= kSettleMs;
}

double BiteRule::Threshold() const {
  if (!Settled()) return kSettleShare;
  return std::max(kMinShare, kFactor * peak_.When(lastMs_));
}

double BiteRule::PoseThreshold() const { return std::max(kPoseMinShare, kFactor * posePeak_.When(lastMs_)); }

namespace {
// Per row, the sum of `values` (three a pixel) over the row's first x pixels, x from 0 to width.
template <typename Values>
std::vector<std::uint32_t> RowSums(int width, int height, const Values& values) {
  std::vector<std::uint32_t> sums(std::size_t(height) * std::size_t(width + 1), 0);
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    std::uint32_t* row = sums.data() + y * std::size_t(width + 1);
    for (std::size_t x = 0; x < std::size_t(width); ++x) {
      const std::size_t i = (y * std::size_t(width) + x) * 3;
      row[x + 1] = row[x] + values(i) + values(i + 1) + values(i + 2);
    }
  }
  return sums;
}
}  // namespace

BiteRule::PoseNews BiteRule::NewToPoses(const Frame& frame, Offset fit, std::uint64_t posedFrom,
                                        std::uint64_t posedTo) const {
  PoseNews news;
  const std::size_t w = std::size_t(width_), stride = w + 1;
  const std::vector<std::uint32_t> sums =
      RowSums(width_, height_, [&](std::size_t i) { return std::uint32_t(frame[i]); });
  std::size_t fewest = ~std::size_t(0);
  double share = 0;
  std::vector<std::size_t> rows;
  std::vector<std::uint8_t> out(w);
  // The newest first: a frame fits those best most often, and the count
  // stops at the fewest so far.
  for (auto p = poses_.rbegin(); p != poses_.rend(); ++p) {
    if (p->At < posedFrom || p->At > posedTo) continue;
    // What the frame shows at (x, y), the pose showed at (x + dx, y + dy).
    const int dx = p->Where.Dx - fit.Dx, dy = p->Where.Dy - fit.Dy;
    if (std::abs(dx) <= kPoseNearPx && std::abs(dy) <= kPoseNearPx) news.PlaceShown = true;
    const int x0 = std::max(0, -dx), x1 = std::min(width_, width_ - dx);
    const int y0 = std::max(0, -dy), y1 = std::min(height_, height_ - dy);
    if (x1 <= x0 || y1 <= y0) continue;
    // The light may have changed over the whole scene since: compared at
    // the ratio of their sums. The light measured against the ranges is not
    // used here: it follows the float where it sways and tilts.
    std::uint64_t shown = 0, posed = 0;
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* f = sums.data() + std::size_t(y) * stride;
      const std::uint32_t* q = p->RowSums.data() + std::size_t(y + dy) * stride;
      shown += f[x1] - f[x0];
      posed += q[x1 + dx] - q[x0 + dx];
    }
    const double gain = shown > 0 ? double(posed) / 2 / double(shown) : 1.0;
    std::size_t count = 0;
    rows.assign(std::size_t(y1 - y0), 0);
    for (int y = y0; y < y1 && count < fewest; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::size_t a = (std::size_t(y) * w + std::size_t(x)) * 3,
                          b = (std::size_t(y + dy) * w + std::size_t(x + dx)) * 3;
        bool outside = false;
        for (std::size_t c = 0; c < 3 && !outside; ++c) {
          const double v = frame[a + c] * gain;
          outside = v < p->Low[b + c] - kMargin || v > p->High[b + c] + kMargin;
        }
        out[std::size_t(x - x0)] = outside;
      }
      // As for the ranges, only pixels beside another in their row count.
      rows[std::size_t(y - y0)] = BesideAnother(out.data(), x1 - x0);
      count += rows[std::size_t(y - y0)];
    }
    if (count < fewest) {
      fewest = count;
      // The densest band of rows: a bite covers part of the float, rain the whole capture.
      const int band = std::max(1, height_ / 3), n = y1 - y0;
      std::size_t inBand = 0, most = 0;
      for (int y = 0; y < n; ++y) {
        inBand += rows[std::size_t(y)];
        if (y >= band) inBand -= rows[std::size_t(y - band)];
        most = std::max(most, inBand);
      }
      share = double(most) / (double(std::min(band, n)) * double(x1 - x0));
    }
  }
  news.Share = share;  // 0 where no pose was old enough
  return news;
}

bool BiteRule::NewRun::Held(bool isNew, std::uint64_t at) {
  if (isNew && !Before) Since = at;
  const bool held = isNew && Before && at >= Since + kPoseHoldMs;
  Before = isNew;
  return held;
}

BiteRule::Offset BiteRule::PlaceWithinReach(const Frame& frame) const {
  const int most = MostOffset();
  Offset place;
  double least = 1e300;
  for (int dy = std::max(-most, reachLow_.Dy - 1); dy <= std::min(most, reachHigh_.Dy + 1); ++dy) {
    for (int dx = std::max(-most, reachLow_.Dx - 1); dx <= std::min(most, reachHigh_.Dx + 1); ++dx) {
      const double misfit = MisfitAt(frame, {dx, dy});
      if (misfit < least) least = misfit, place = {dx, dy};
    }
  }
  return place;
}

bool BiteRule::LookBack(std::uint64_t elapsedMs) {
  bool bite = false;
  while (!toLookBack_.empty() && toLookBack_.front().At + kLagMs + kLookBackMs <= elapsedMs) {
    const Shown& shown = toLookBack_.front();
    // Where the float stood is found again: early in the watch the ranges had not learnt its reach.
    const PoseNews news =
        NewToPoses(shown.Pixels, PlaceWithinReach(shown.Pixels), shown.At + kLagMs, elapsedMs);
    // Only at a place the poses after it have shown: the place is found on ranges learnt since.
    bite =
        lookedBack_.Held(news.PlaceShown && news.Share > lookedBack_.Bar(PoseThreshold()), shown.At) || bite;
    toLookBack_.erase(toLookBack_.begin());
  }
  return bite;
}

void BiteRule::KeepPose(const Frame& frame, Offset fit, std::uint64_t elapsedMs) {
  if (!poses_.empty() && poses_.back().At + kPoseEveryMs > elapsedMs) return;
  // Each pixel with its neighbours', across and then up and down.
  const std::size_t w = std::size_t(width_), h = std::size_t(height_), row = w * 3;
  Frame low = frame, high = frame;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const std::size_t x = i / 3 % w;
    if (x > 0) low[i] = std::min(low[i], frame[i - 3]), high[i] = std::max(high[i], frame[i - 3]);
    if (x + 1 < w) low[i] = std::min(low[i], frame[i + 3]), high[i] = std::max(high[i], frame[i + 3]);
  }
  Pose pose{elapsedMs, fit, low, high, {}};
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (i >= row)
      pose.Low[i] = std::min(pose.Low[i], low[i - row]), pose.High[i] = std::max(pose.High[i], high[i - row]);
    if (i / row + 1 < h)
      pose.Low[i] = std::min(pose.Low[i], low[i + row]), pose.High[i] = std::max(pose.High[i], high[i + row]);
  }
  pose.RowSums = RowSums(width_, height_, [&](std::size_t i) {
    return std::uint32_t(pose.Low[i]) + std::uint32_t(pose.High[i]);
  });
  poses_.push_back(std::move(pose));
  while (poses_.front().At + kPoseSpanMs < elapsedMs) poses_.erase(poses_.begin());
}

bool BiteRule::Sample(PixelView capture, std::uint64_t elapsedMs) {
  lastMs_ = elapsedMs;
  if (capture.Pixels == nullptr || capture.Width <= 0 || capture.Height <= 0) return false;
  if (capture.Width != width_ || capture.Height != height_) Restart(capture.Width, capture.Height);
  // The same picture seen again: the same verdict.
  if (!TakeFrame(capture, elapsedMs)) return bite_;
  Frame frame = FrameToJudge();
  const Frame captured = frame;  // before the light is taken out
  LearnUpTo(elapsedMs);
  if (!learnt_) {
    Learn(frame, elapsedMs, {}, {});
    Widen();
  }
  TakeOutLight(&frame, elapsedMs);
  const Fit fit = OutOfRange(frame);
  share_ = fit.Share;
  const double bar = Threshold();
  // A frame where the float stands jumped down is not followed or learnt
  // either; it is a bite once the float has stood there kJumpHoldMs.
  const bool jumped = Jumped(frame, fit.At, elapsedMs);
  const bool outside = share_ > bar;
  // Which pixels are out, and since when: taken before the fit's outside_ is used again.
  std::vector<std::uint8_t> outsideNow = MarkOutside(fit.At, elapsedMs);
  // A frame the float's own poses do not show is a bite once that has lasted kPoseHoldMs.
  const PoseNews poses = NewToPoses(captured, fit.At, 0, elapsedMs - std::min(elapsedMs, kLagMs));
  if (Settled() && settledAt_ == kNever) settledAt_ = elapsedMs;
  // Just after settling, the poses' bar has seen little of the scene's own shares: twice as high then.
  const bool justSettled = Settled() && elapsedMs < settledAt_ + kPoseSettleMs;
  // After a frame new to them, the next is while over three quarters of the bar: a bite that builds
  // wavers about it.
  const bool newPose = Settled() && poses.Share > newPoses_.Bar(PoseThreshold() * (justSettled ? 2 : 1));
  const bool newPoseHeld = newPoses_.Held(newPose, elapsedMs);
  const bool fullForce = Settled() && !justSettled;
  if (toLookBack_.empty() || toLookBack_.back().At + kPoseEveryMs <= elapsedMs)
    toLookBack_.push_back({elapsedMs, captured});
  bite_ = (outside && (!Settled() || !Moves() || share_ > kAtOnceFactor * bar ||
                       // A marginal share must stand on pixels that have stayed out kStandMs: rain
                       // streaks cross a pixel faster, however many frames a second show them.
                       (overBefore_ && StandingShare(outsideNow, fit.At, elapsedMs) > bar))) ||
          (jumped && elapsedMs >= jumpSince_ + std::min(kJumpHoldMs, kJumpHoldFrames * FrameIntervalMs())) ||
          newPoseHeld || (fullForce && LookBack(elapsedMs));
  overBefore_ = outside;
  const bool over = outside || jumped || newPose;
  // What the scene does alone sets the bar for what a bite must do, from
  // when the float's reach and speed are known a whole lag back.
  const bool counted = !over && frames_ >= kSettleFrames && elapsedMs >= 2 * kLagMs;
  // The poses' bar takes only frames where the float stood where a pose had shown it: elsewhere
  // (its first bob, sway or tilt of the watch) a frame is new to them for where it stands.
  pending_.push_back({elapsedMs, std::move(frame), fit.At, share_, over, counted, std::move(outsideNow),
                      poses.Share, !over && frames_ >= kSettleFrames && poses.PlaceShown});
  // Where the float stands is not taken from a frame over the bar: a dip
  // would take it along, a pixel a frame. Nor is a pose.
  if (!over) {
    lastFit_ = fit.At, lastFitMs_ = elapsedMs;
    KeepPose(captured, fit.At, elapsedMs);
  }
  return bite_;
}
