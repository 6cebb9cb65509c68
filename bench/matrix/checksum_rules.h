// The bite rules on a capture's checksum alone that the catch-rate matrix
// replays beside the program's: the rule the program had before, and
// variants of it. None is the program's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "app/bite_rule.h"
#include "app/bite_watch.h"

namespace matrix {

// A departure of more than `fraction` of the reference (the former rule: 5 %) is a movement.
bool MouvementDetecte(std::int32_t sample, std::int32_t reference, double fraction = 0.05);

// The former rule: the checksum against its average over the watch's first
// 3 s (the average the watch's display shows), and a bite at a departure of
// more than `fraction` of it. Blind to anything that moves the whole sum (a
// float that bobs, light that drifts), and to a bite that changes few pixels.
class AverageRule final : public BiteJudge {
 public:
  explicit AverageRule(double fraction = 0.05) : fraction_(fraction) {}
  bool Sample(PixelView capture, std::uint64_t elapsedMs) override;
  // The last checksum's departure from the reference, as a fraction of it.
  double Departure() const { return departure_; }

 private:
  double fraction_;
  std::optional<TMoyenneDesSommes> reference_;
  double departure_ = 0;
};

// A reference that follows: the average of the last `windowMs` rather than
// of the first 3 s; with `swing`, the threshold is also no narrower than that
// window's range.
class TrailingRule final : public BiteJudge {
 public:
  TrailingRule(bool swing, std::uint64_t windowMs, double fraction = 0.05)
      : swing_(swing), windowMs_(windowMs), fraction_(fraction) {}
  bool Sample(PixelView capture, std::uint64_t elapsedMs) override;

 private:
  struct Checksum {
    std::uint64_t T;  // since the watch began
    double S;
  };
  bool swing_;
  std::uint64_t windowMs_;
  double fraction_;
  std::deque<Checksum> window_, lows_, highs_;
  double sum_ = 0;
};

}  // namespace matrix
