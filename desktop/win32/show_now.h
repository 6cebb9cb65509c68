// Drawing done outside a paint cycle, put on the screen now.
#pragma once

#include <windows.h>

namespace desktop::win32 {

// A window system that composes window surfaces (Wine's X11 driver) copies a
// window's new pixels to the screen only when its thread looks at its queue.
// This looks for a message that is never posted: no posted message is taken,
// only messages sent by other threads are answered, as any peek does.
inline void ShowNow() {
  MSG msg;
  constexpr UINT kNeverPosted = WM_APP + 0x3FF7;
  ::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), kNeverPosted, kNeverPosted, PM_NOREMOVE | PM_NOYIELD);
}

}  // namespace desktop::win32
