// The platform calls that wait, read the screen or draw on it: the drawing
// rule (toolkit.h) first, then the backend's own call (system_calls.h).
#include "desktop/platform.h"
#include "desktop/system_calls.h"
#include "desktop/toolkit.h"

namespace desktop {

bool BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
            std::uint32_t rop) {
  // A capture of the screen sees what this program drew there, even within a frame.
  if (width > 0 && height > 0) {
    if (const std::optional<TRect> area = system::ScreenAreaOf(source, sourceX, sourceY, width, height)) {
      toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::ScreenRead, .Area = *area});
    }
  }
  return system::BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
}

int ReleaseDC(Handle window, Handle dc) {
  const int released = system::ReleaseDC(window, dc);
  // Drawing straight on the screen is done: the program's windows show too.
  if (window == 0) toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::ScreenDraw});
  return released;
}

void Sleep(std::uint32_t milliseconds) {
  // The drawing shown at the start of the wait takes its time out of the wait
  // where the backend honours `until` (Windows, the simulated desktop); the X11
  // backend waits the whole time after the drawing, which the server draws then.
  const std::uint64_t until = system::WaitClock() + std::uint64_t{milliseconds} * 1000u;
  toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::Wait});
  system::SleepUntil(until, milliseconds);
}

}  // namespace desktop
