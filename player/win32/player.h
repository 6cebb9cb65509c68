// The user, played from outside the program on Windows (under Wine in the
// tests): Ctrl+F1 as a person presses it, the program's windows found by
// title and waited for, the texts they show, a window waited out. One copy
// for the benchmark host and the Wine harnesses.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace player {

// Whether a modifier key is down, by whatever program pressed it.
inline bool ModifierHeld() {
  for (const int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) {
    if ((::GetAsyncKeyState(vk) & 0x8000) != 0) return true;
  }
  return false;
}

// Ctrl+F1 with no other modifier down: the program holds Shift for its
// shift-click, which would make the press Ctrl+Shift+F1 and not the hotkey.
// Waits at most two seconds for the modifiers to be let go; false if they
// never were (the keys are pressed all the same). `extraInfo` marks the keys
// for a hook that tells them from the program's.
inline bool PressCtrlF1(ULONG_PTR extraInfo = 0) {
  bool free = false;
  for (int tries = 0; !(free = !ModifierHeld()) && tries < 200; ++tries) ::Sleep(10);
  ::keybd_event(VK_CONTROL, 0, 0, extraInfo);
  ::keybd_event(VK_F1, 0, 0, extraInfo);
  ::keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, extraInfo);
  ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, extraInfo);
  return free;
}

// A window's text, read without a message: its thread may be busy in a cycle.
inline std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  const int n = ::InternalGetWindowText(window, text, 1024);
  return std::wstring(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Whose windows a lookup takes.
enum class Owner { Anyone, ThisProcess, OtherProcess };

// The first top-level window with that title, of that owner; null if none.
inline HWND FindWindowTitled(const wchar_t* title, Owner owner = Owner::Anyone) {
  struct Look {
    std::wstring_view title;
    Owner owner;
    HWND found;
  } look{title, owner, nullptr};
  ::EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* l = reinterpret_cast<Look*>(data);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        const bool own = pid == ::GetCurrentProcessId();
        if ((l->owner == Owner::ThisProcess && !own) || (l->owner == Owner::OtherProcess && own)) return TRUE;
        if (TextOf(hwnd) != l->title) return TRUE;
        l->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

// Checks `done` every `step` ms until it holds, at most `ms`.
template <class Done>
bool WaitFor(ULONGLONG ms, Done done, DWORD step = 10) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() >= end) return false;
    ::Sleep(step);
  }
  return true;
}

// Waits at most `ms` for a window so titled to show; null if none did. The
// program shows its main window once its start-up is done (Ctrl+F1 taken).
inline HWND WaitWindow(const wchar_t* title, ULONGLONG ms, Owner owner = Owner::Anyone) {
  HWND found = nullptr;
  WaitFor(ms, [&] {
    found = FindWindowTitled(title, owner);
    return found != nullptr && ::IsWindowVisible(found);
  });
  return found != nullptr && ::IsWindowVisible(found) ? found : nullptr;
}

// Waits at most `ms` until the window is gone.
inline bool WaitGone(HWND window, ULONGLONG ms) {
  return WaitFor(ms, [&] { return ::IsWindow(window) == FALSE; });
}

// Whether a child of `parent` shows exactly `text`.
inline bool ShowsText(HWND parent, std::wstring_view text) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (TextOf(c) == text) return true;
  }
  return false;
}

}  // namespace player
