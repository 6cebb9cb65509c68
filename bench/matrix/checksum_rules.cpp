/*
 * Judges each capture of a watch by its pixel sum alone, hooking when the sum strays too far from
 * a reference. One rule averages the sums it is fed after its first, the other keeps a sliding
 * window with running extremes. Both carry state from call to call, so samples must come in time
 * order, one object per watch.
 */
#include "bench/matrix/checksum_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/tolvank_unit.h"
#include "pond/pond_model.h"

namespace matrix {

namespace {

// Two frames of the game: by then it has painted over whatever else was on the water.
constexpr std::uint64_t kPaintedOverMs = 2 * pond::kFrameMs;

}  // namespace

bool MouvementDetecte(std::int32_t sample, std::int32_t reference, double fraction) {
  const auto ecart = static_cast<double>(std::llabs(std::int64_t{sample} - reference));
  // Strictly more: at 0.05 a reference of 1000 lets 1050 pass, and 1051 is a movement.
  return ecart > reference * fraction;
}

bool AverageRule::Sample(PixelView capture, std::uint64_t elapsedMs) {
  const std::int32_t sample = SommeDesPixels(capture);
  if (!reference_) {
    reference_.emplace(sample);
    return false;
  }
  reference_->Ajoute(sample, elapsedMs);
  const std::int32_t reference = reference_->Reference();
  departure_ = reference > 0 ? std::abs(double(sample) - reference) / reference : 0;
  return MouvementDetecte(sample, reference, fraction_);
}

bool TrailingRule::Sample(PixelView capture, std::uint64_t elapsedMs) {
  const Checksum s{elapsedMs, double(SommeDesPixels(capture))};
  while (!window_.empty() && window_.front().T + windowMs_ <= s.T) {
    sum_ -= window_.front().S;
    window_.pop_front();
    while (!lows_.empty() && lows_.front().T + windowMs_ <= s.T) lows_.pop_front();
    while (!highs_.empty() && highs_.front().T + windowMs_ <= s.T) highs_.pop_front();
  }
  bool hook = false;
  // Judged before it joins the window, so a sample never dilutes its own reference.
  if (!window_.empty()) {
    const double reference = sum_ / double(window_.size());
    double threshold = reference * fraction_;
    if (swing_ && !highs_.empty()) threshold = std::max(threshold, highs_.front().S - lows_.front().S);
    hook = std::abs(s.S - reference) > threshold;
  }
  window_.push_back(s);
  sum_ += s.S;
  if (s.T < kPaintedOverMs) return hook;
  while (!lows_.empty() && lows_.back().S >= s.S) lows_.pop_back();
  // Sums rise from front to back, so the front is the lowest: after 5, 8, a 6 leaves 5, 6.
  lows_.push_back(s);
  while (!highs_.empty() && highs_.back().S <= s.S) highs_.pop_back();
  highs_.push_back(s);
  return hook;
}

}  // namespace matrix
