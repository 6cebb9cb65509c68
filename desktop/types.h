// Plain value types shared by the program and every desktop backend.
#pragma once

#include <cstdint>

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Screen rectangle. As the window system's: Left and Top are inside, Right and
// Bottom the first column and row outside (window, client and label rects,
// capture areas). A rect that holds its last column and row says so where it
// is declared (the program's search zones).
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// 0x00BBGGRR: red in the low byte, as the window system stores a colour.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// The system's text colour, resolved by the backend when it paints.
inline constexpr TColor clWindowText = 0xFF000000;

// A window, device context, cursor, pen or other system object; 0 means none.
using Handle = std::uint64_t;
