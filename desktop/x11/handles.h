// How the platform layer's handles tell their kinds apart. Windows are X
// window ids (below 2^32); the other objects carry a kind in bits 48 to 55.
#pragma once

#include <cstdint>

#include "desktop/types.h"

namespace desktop::x11 {

// Form: a window of the toolkit, named before its X window exists (that one
// is made when the form is first shown).
enum class HandleKind : std::uint8_t {
  Window = 0,
  Cursor = 1,
  ScreenDc = 2,
  BitmapDc = 3,
  Pen = 4,
  Form = 5
};

inline constexpr Handle MakeHandle(HandleKind kind, std::uint64_t number) {
  return (static_cast<Handle>(kind) << 48) | (number & 0xFFFF'FFFF'FFFFull);
}
inline constexpr HandleKind KindOf(Handle handle) { return static_cast<HandleKind>((handle >> 48) & 0xFF); }
inline constexpr std::uint64_t NumberOf(Handle handle) { return handle & 0xFFFF'FFFF'FFFFull; }

}  // namespace desktop::x11
