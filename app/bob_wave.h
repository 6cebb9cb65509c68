// Where a float that bobs will stand: a wave fitted to where it has stood.
//
// A game's float bobs on a loop; over a few frames that loop curves away
// from any straight line by more than a small dip, and where the float
// stands is found only to the pixel. A wave fitted over seconds of its
// places averages the rounding out and follows the curve.
#pragma once

#include <cstdint>
#include <vector>

// Where the float stood up or down, in px from where the search found it.
struct FloatPlace {
  std::uint64_t At = 0;  // ms
  int Dy = 0;
};

class BobWave {
 public:
  // Periods looked for: from half a second, less than half the quickest
  // bob of the tuning scenes (1.2 s), to longer than the places span, where
  // the wave is a smooth curve through them.
  static constexpr std::uint64_t kShortestMs = 500;
  static constexpr std::uint64_t kLongestMs = 6000;
  // Places taken one per kEveryMs at most (a fast game's frames weigh no
  // more than a slow one's, and the fit stays cheap), at least kLeastPlaces
  // of them over kLeastSpanMs: a level, a sine and its period are four
  // unknowns, and the places are rounded to the pixel.
  static constexpr int kLeastPlaces = 12;
  static constexpr std::uint64_t kEveryMs = 20;
  static constexpr std::uint64_t kLeastSpanMs = 1000;

  // Fits the wave (a level, a sine and its period) that strays least from
  // the places, oldest first. False, and no wave, if they are too few.
  bool Fit(const std::vector<FloatPlace>& places);
  bool Fitted() const { return fitted_; }
  // Where the wave has the float at `ms`.
  double At(std::uint64_t ms) const;

 private:
  struct Wave {
    double Omega = 0, Sin = 0, Cos = 0, Level = 0, Misfit = 0;
  };
  static Wave FitAt(const std::vector<double>& t, const std::vector<double>& y, double omega);

  bool fitted_ = false;
  std::uint64_t origin_ = 0;
  Wave wave_;
};
