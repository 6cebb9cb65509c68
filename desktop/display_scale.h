// Display scaling of the forms: layout tables are in pixels at 96 DPI, as
// designed; a backend on a scaled display lays each form out at its DPI with
// this arithmetic, so that every platform rounds alike.
#pragma once

#include "desktop/types.h"

namespace desktop {

inline constexpr int kDesignDpi = 96;
// The default GUI font's designed height: a character height of 11 pixels
// (8 points) at 96 DPI.
inline constexpr int kDefaultFontHeight = -11;

// `value` at `dpi`, rounded to the nearest pixel, halves away from zero (as
// Windows' MulDiv rounds): a negative font height scales as its magnitude does.
constexpr int ScaleForDpi(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : (product - half) / kDesignDpi);
}

// A layout rectangle at `dpi`: its corner and its size are scaled apart, so
// that equal sizes stay equal wherever they lie.
constexpr TRect ScaleRectForDpi(const TRect& design, int dpi) {
  const int left = ScaleForDpi(design.Left, dpi);
  const int top = ScaleForDpi(design.Top, dpi);
  return TRect{left, top, left + ScaleForDpi(design.Right - design.Left, dpi),
               top + ScaleForDpi(design.Bottom - design.Top, dpi)};
}

}  // namespace desktop
