// The platform calls that wait, read the screen or draw on it, as each
// backend makes them; private to desktop/. The program calls platform.h's,
// which screen_calls.cpp defines once for every desktop: the drawing rule
// (toolkit.h), then these. So a backend cannot forget the rule, and a new
// screen read or draw goes through here.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/types.h"

namespace desktop::system {

// The screen rectangle a copy from `dc` at (x, y) reads: `dc` is the screen's
// or a window's on the screen. None for a bitmap's device context.
std::optional<TRect> ScreenAreaOf(Handle dc, int x, int y, int width, int height);
bool BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
            std::uint32_t rop);
int ReleaseDC(Handle window, Handle dc);

// A monotonic clock for waits, in microseconds, and the wait itself: until
// the clock reads `until` (taken before the drawing rule ran), or on a
// desktop that lets the drawing take none of the wait, `milliseconds` from now.
std::uint64_t WaitClock();
void SleepUntil(std::uint64_t until, std::uint32_t milliseconds);

}  // namespace desktop::system
