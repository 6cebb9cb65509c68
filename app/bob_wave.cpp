#include "app/bob_wave.h"

#include <cmath>
#include <numbers>

BobWave::Wave BobWave::FitAt(const std::vector<double>& t, const std::vector<double>& y, double omega) {
  // Least squares of y = Level + Sin sin(wt) + Cos cos(wt): the normal
  // equations, three by three.
  double m[3][4] = {}, squares = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double row[3] = {1, std::sin(omega * t[i]), std::cos(omega * t[i])};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += row[r] * row[c];
      m[r][3] += row[r] * y[i];
    }
    squares += y[i] * y[i];
  }
  const double sums[3] = {m[0][3], m[1][3], m[2][3]};
  for (int p = 0; p < 3; ++p) {
    int pivot = p;
    for (int r = p + 1; r < 3; ++r)
      if (std::abs(m[r][p]) > std::abs(m[pivot][p])) pivot = r;
    for (int c = 0; c < 4; ++c) std::swap(m[p][c], m[pivot][c]);
    // A period far longer than the places makes sine and level one:
    // no such wave.
    if (std::abs(m[p][p]) < 1e-9 * double(t.size())) return {omega, 0, 0, 0, 1e300};
    for (int r = 0; r < 3; ++r) {
      if (r == p) continue;
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 4; ++c) m[r][c] -= f * m[p][c];
    }
  }
  Wave w{omega, m[1][3] / m[1][1], m[2][3] / m[2][2], m[0][3] / m[0][0], 0};
  // The squares left over, from the same sums: no second pass over the places.
  w.Misfit = squares - (w.Level * sums[0] + w.Sin * sums[1] + w.Cos * sums[2]);
  return w;
}

bool BobWave::Fit(const std::vector<FloatPlace>& places) {
  fitted_ = false;
  std::vector<double> t, y;
  for (const FloatPlace& p : places) {
    if (!t.empty() && double(p.At - origin_) / 1000.0 < t.back() + double(kEveryMs) / 1000.0) continue;
    if (t.empty()) origin_ = p.At;
    t.push_back(double(p.At - origin_) / 1000.0);
    y.push_back(p.Dy);
  }
  if (int(t.size()) < kLeastPlaces || t.back() * 1000.0 < double(kLeastSpanMs)) return false;
  // Over the frequencies, in steps that move the wave by a tenth of a turn
  // over the places at most, then ten times finer about the best.
  const double span = t.back(), step = 0.2 * std::numbers::pi / span;
  const double lowest = 2 * std::numbers::pi * 1000.0 / double(kLongestMs),
               highest = 2 * std::numbers::pi * 1000.0 / double(kShortestMs);
  Wave best;
  best.Misfit = 1e300;
  for (double w = lowest; w <= highest; w += step) {
    const Wave fit = FitAt(t, y, w);
    if (fit.Misfit < best.Misfit) best = fit;
  }
  if (best.Misfit >= 1e300) return false;
  const double around = best.Omega;
  for (double w = around - step; w <= around + step; w += step / 10) {
    if (w < lowest || w > highest) continue;
    const Wave fit = FitAt(t, y, w);
    if (fit.Misfit < best.Misfit) best = fit;
  }
  wave_ = best;
  fitted_ = true;
  return true;
}

double BobWave::At(std::uint64_t ms) const {
  const double t = (double(ms) - double(origin_)) / 1000.0;
  return wave_.Level + wave_.Sin * std::sin(wave_.Omega * t) + wave_.Cos * std::cos(wave_.Omega * t);
}
