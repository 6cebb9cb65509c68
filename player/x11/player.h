// The user, played from outside the program on an X11 display (Xvfb, a
// desktop, Xwayland): Ctrl+F1 as a person presses it, the program's windows
// found by title and waited for, their pixels read, a close request sent.
// One copy for the tests, the benchmark host and the scripts (tolvank-player).
// The program's headers before X11's: X11 headers define None and Bool as macros.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace player {

struct Box {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Whether a modifier key is down on the server's keyboard.
bool ModifierHeld(Display* display);

// Ctrl+F1 with no other modifier down. The program holds Shift for its
// shift-click, which would make the press Ctrl+Shift+F1 and not the hotkey:
// the server is grabbed from the look at the keys to the press, so the
// program's own keys come before or after it, never in between. Waits at most
// two seconds for the modifiers to be let go; false if they never were (the
// keys are pressed all the same).
bool PressCtrlF1(Display* display);

// Whether a key event is one of Ctrl+F1's keys: the program never sends these.
bool IsCtrlF1Key(Display* display, unsigned keycode);

// Every window of the window manager's client list with that title, the
// oldest first; without a window manager, every top-level window so titled.
std::vector<Window> WindowsTitled(Display* display, const char* title);

// The first of those that is shown (viewable), 0 if none.
Window ShownWindow(Display* display, const char* title);

// Waits at most `milliseconds` for a window so titled to show; 0 if none did.
Window WaitWindow(Display* display, const char* title, int milliseconds);

// Waits at most `milliseconds` until no window so titled shows.
bool WaitGone(Display* display, const char* title, int milliseconds);

// Whether the root window holds the screen's pixels: not on a rootless
// server (Xwayland), where it has none and each top-level window only its own.
bool RootHasPixels(Display* display);

// The window's own pixels over `box`, as 0x00RRGGBB; empty if unreadable.
std::vector<std::uint32_t> ReadWindow(Display* display, Window window, const Box& box);

// What the screen shows over a rectangle of a window's client area, as
// 0x00RRGGBB; on a rootless server, the window's own pixels.
std::vector<std::uint32_t> ReadClient(Display* display, Window window, const Box& box);

// How many pixels of that colour (0x00RRGGBB) ReadClient gives.
int CountColour(Display* display, Window window, const Box& box, std::uint32_t rgb);

// What the window manager sends when the user closes a window.
void RequestClose(Display* display, Window window);

}  // namespace player
