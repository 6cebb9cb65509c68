#include "app/bite_rule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/pixels.h"

bool ZoneSurveillable(std::int64_t largeur, std::int64_t hauteur) { return largeur >= 10 && hauteur >= 10; }

void BiteRule::Restart(int width, int height) {
  width_ = width;
  height_ = height;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  last_.assign(pixels, 0);
  for (Frame& f : recent_) f.assign(pixels * 3, 0);
  recentCount_ = 0;
  recentNext_ = 0;
  frames_ = 0;
  std::fill(std::begin(waits_), std::end(waits_), 0);
  pending_.clear();
  low_.assign(pixels * 3, 0);
  high_.assign(pixels * 3, 0);
  learnt_ = false;
  shiftsSeen_[0] = shiftsSeen_[1] = 0;
  share_ = 0;
  sceneShare_ = 0;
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

void BiteRule::Median(Frame& into) const {
  into.resize(recent_[0].size());
  for (std::size_t i = 0; i < into.size(); ++i) {
    const std::uint8_t a = recent_[0][i], b = recent_[1][i], c = recent_[2][i];
    into[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
}

void BiteRule::Learn(const Frame& frame, std::uint64_t at, int shift) {
  if (!learnt_) {
    for (std::size_t i = 0; i < frame.size(); ++i) low_[i] = high_[i] = frame[i];
    learnt_ = true;
    learntAt_ = at;
    return;
  }
  const auto narrow = float(kNarrowPerSecond * double(at - learntAt_) / 1000.0);
  learntAt_ = at;
  // Learnt where the float stood in the ranges, so that its bob does not
  // widen them: what the frame shows at row y, the ranges hold at y - shift.
  const int first = std::max(0, shift), last = std::min(height_, height_ + shift);
  for (int y = first; y < last; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width_) * 3;
    const std::size_t to = std::size_t(y - shift) * std::size_t(width_) * 3;
    for (std::size_t i = 0; i < std::size_t(width_) * 3; ++i) {
      const auto x = float(frame[row + i]);
      low_[to + i] = std::min(x, low_[to + i] + narrow);
      high_[to + i] = std::max(x, high_[to + i] - narrow);
    }
  }
}

std::size_t BiteRule::CountBesideAnother(int rows) const {
  // A rain streak crosses each row it falls through in one pixel; a bite
  // moves or covers the float over several side by side. Only pixels out of
  // range beside another in their row count.
  std::size_t count = 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = outside_.data() + std::size_t(y) * std::size_t(width_);
    for (int x = 0; x < width_; ++x) {
      if (row[x] && ((x > 0 && row[x - 1]) || (x + 1 < width_ && row[x + 1]))) ++count;
    }
  }
  return count;
}

BiteRule::Fit BiteRule::OutOfRange(const Frame& frame) const {
  // The share at each vertical shift of the capture against the ranges, up
  // to the float's bob: a float that has risen or sunk a little is the same
  // float, wherever its bob has not yet taken it while the rule watched.
  // Only shifts next to those the float has shown: a bob moves it a pixel
  // at a time from one frame to the next, a bite at once.
  // After a wait, as far again as the bob can have taken it meanwhile.
  const int leeway = 1 + int(*std::max_element(std::begin(waits_), std::end(waits_)) / kWaitMsPerPx);
  const int lowest = std::max(-kMaxShift, shiftsSeen_[0] - leeway),
            highest = std::min(kMaxShift, shiftsSeen_[1] + leeway);
  Fit best{1, 0};
  for (int step = 0; step <= 2 * kMaxShift; ++step) {
    const int shift = (step + 1) / 2 * (step % 2 == 1 ? 1 : -1);
    if (shift < lowest || shift > highest) continue;
    const int first = std::max(0, shift), last = std::min(height_, height_ + shift);
    const int rows = last - first;
    outside_.assign(std::size_t(std::max(rows, 0)) * std::size_t(width_), 0);
    for (int y = first; y < last; ++y) {
      const std::size_t row = std::size_t(y) * std::size_t(width_) * 3;
      const std::size_t from = std::size_t(y - shift) * std::size_t(width_) * 3;
      for (int x = 0; x < width_; ++x) {
        const std::size_t at = row + std::size_t(x) * 3, model = from + std::size_t(x) * 3;
        for (int c = 0; c < 3; ++c) {
          const auto v = float(frame[at + std::size_t(c)]);
          if (v < low_[model + std::size_t(c)] - kMargin || v > high_[model + std::size_t(c)] + kMargin) {
            outside_[std::size_t(y - first) * std::size_t(width_) + std::size_t(x)] = 1;
            break;
          }
        }
      }
    }
    const std::size_t out = CountBesideAnother(rows);
    const std::size_t compared = std::size_t(std::max(rows, 0)) * std::size_t(width_);
    if (compared > 0 && double(out) / double(compared) < best.Share)
      best = {double(out) / double(compared), shift};
    if (best.Share == 0) break;
  }
  return best;
}

double BiteRule::Threshold() const {
  if (!Settled()) return kSettleShare;
  return std::max(kMinShare, kFactor * sceneShare_);
}

bool BiteRule::Sample(PixelView capture, std::uint64_t elapsedMs) {
  lastMs_ = elapsedMs;
  if (capture.Pixels == nullptr || capture.Width <= 0 || capture.Height <= 0) return false;
  if (capture.Width != width_ || capture.Height != height_) Restart(capture.Width, capture.Height);
  // A capture like the last one is the same frame of the game, seen again.
  const bool same = recentCount_ > 0 && SameAsLast(capture);
  if (same && elapsedMs < lastFrameMs_ + kRepeatMs) return share_ > Threshold();
  lastFrameMs_ = elapsedMs;
  ++frames_;
  // How long the picture stood still before this frame (the game or the
  // watch held up): the float has bobbed on meanwhile.
  waits_[recentNext_] = recentCount_ == 0 || same ? 0 : elapsedMs - lastChangeMs_;
  if (!same) lastChangeMs_ = elapsedMs;

  Frame& slot = recent_[recentNext_];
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
  if (recentCount_ == 0) {
    // Until three frames have come, the first stands for those before it.
    recent_[1] = slot;
    recent_[2] = slot;
    recentCount_ = 3;
  }
  recentNext_ = (recentNext_ + 1) % 3;

  Frame median;
  Median(median);
  std::size_t old = 0;
  while (old < pending_.size() && pending_[old].At + kLagMs <= elapsedMs) {
    Learn(pending_[old].Pixels, pending_[old].At, pending_[old].Shift);
    ++old;
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(old));
  if (!learnt_) Learn(median, elapsedMs, 0);
  const Fit fit = OutOfRange(median);
  share_ = fit.Share;
  pending_.push_back({elapsedMs, std::move(median), fit.Shift});
  const bool bite = share_ > Threshold();
  if (!bite) {
    shiftsSeen_[0] = std::min(shiftsSeen_[0], fit.Shift);
    shiftsSeen_[1] = std::max(shiftsSeen_[1], fit.Shift);
    // What the scene does alone sets the bar for what a bite must do.
    if (Settled()) sceneShare_ = std::max(sceneShare_, share_);
  }
  return bite;
}
