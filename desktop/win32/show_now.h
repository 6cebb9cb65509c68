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

// Drawing repeated in a tight loop (the bite watch draws and repaints a label
// thousands of times a second) shows at the screen's pace, not at every call:
// the copy to the screen costs about as much as a screen capture. A draw made
// less than a frame after the last copy stays pending until the next draw
// after that frame, a wait (Sleep, message handling), or a capture of the
// screen over that window, whichever comes first.
struct PendingShow {
  ULONGLONG lastShown = 0;
  HWND window = nullptr;  // top-level window with drawing not yet on the screen
  RECT rect{};            // its screen rectangle when that drawing was made
};
inline PendingShow g_pendingShow;
inline constexpr ULONGLONG kFrameMs = 16;

// Everything drawn so far, on the screen now.
inline void ShowAll() {
  g_pendingShow.window = nullptr;
  g_pendingShow.lastShown = ::GetTickCount64();
  ShowNow();
}

inline void ShowPending() {
  if (g_pendingShow.window != nullptr) ShowAll();
}

// After drawing into `window` (a top-level window of this thread).
inline void ShowSoon(HWND window) {
  const ULONGLONG now = ::GetTickCount64();
  if (now - g_pendingShow.lastShown >= kFrameMs || (g_pendingShow.window != nullptr && g_pendingShow.window != window)) {
    ShowAll();
    return;
  }
  if (g_pendingShow.window == nullptr) {
    g_pendingShow.window = window;
    ::GetWindowRect(window, &g_pendingShow.rect);
  }
}

// Before reading `screenRect` of the screen: pending drawing there shows first.
inline void ShowPendingOver(const RECT& screenRect) {
  RECT both;
  if (g_pendingShow.window != nullptr && ::IntersectRect(&both, &screenRect, &g_pendingShow.rect)) ShowPending();
}

}  // namespace desktop::win32
