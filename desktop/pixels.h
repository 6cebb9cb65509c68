// Pixels as bitmaps and the screen hold them: 32-bit words 0xAARRGGBB, blue in
// the low byte, as a device-independent bitmap stores them. A TColor keeps red
// in the low byte instead.
#pragma once

#include <cstdint>
#include <span>

#include "desktop/types.h"

namespace desktop {

// The pixel word of a colour, and back; alpha is left out either way.
constexpr std::uint32_t PixelOf(TColor color) {
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
constexpr TColor ColorOf(std::uint32_t pixel) { return PixelOf(pixel); }

// The sum of the red, green and blue bytes of every pixel, wrapping modulo 2^32.
// The order of the pixels does not matter.
constexpr std::uint32_t PixelChecksum(std::span<const std::uint32_t> pixels) {
  std::uint32_t sum = 0;
  for (const std::uint32_t p : pixels) sum += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
  return sum;
}

}  // namespace desktop
