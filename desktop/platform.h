// The operating-system operations the program uses, under their system names.
// desktop/win32 forwards them to the real calls, desktop/x11 does them by X11
// means, desktop/sim plays them on the simulated desktop. Only results the
// program relies on are returned. The calls that wait or read or draw the
// screen go through the toolkit's drawing rule first (screen_calls.cpp).
#pragma once

#include <cstdint>

#include "desktop/types.h"

namespace desktop {

// Values of the system constants the program passes.
inline constexpr std::uint32_t kKeyEventKeyUp = 2;
inline constexpr std::uint8_t kVkShift = 0x10;
inline constexpr std::uint8_t kVkSpace = 0x20;
inline constexpr std::uint8_t kVkNumpad0 = 0x60;
inline constexpr std::uint8_t kVkF1 = 0x70;
inline constexpr std::uint32_t kModControl = 2;
inline constexpr std::uint32_t kMouseLeftDown = 2;
inline constexpr std::uint32_t kMouseLeftUp = 4;
inline constexpr std::uint32_t kMouseRightDown = 8;
inline constexpr std::uint32_t kMouseRightUp = 16;
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
inline constexpr int kPsSolid = 0;

// Window messages the program and its toolkit act on.
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQueryEndSession = 0x0011;
inline constexpr std::uint32_t kWmEndSession = 0x0016;
inline constexpr std::uint32_t kWmHotKey = 0x0312;
inline constexpr std::uint32_t kWmUser = 0x0400;  // the first of the messages a program defines

// Windows
Handle FindWindowA(const char* className, const char* windowName);
bool GetWindowRect(Handle window, TRect& rect);
bool SetForegroundWindow(Handle window);
Handle GetForegroundWindow();

// Pointer and cursor
bool GetCursorPos(TPoint& point);
bool SetCursorPos(int x, int y);
Handle WindowFromPoint(TPoint point);
bool IsWindow(Handle window);
std::uint32_t GetWindowThreadProcessId(Handle window);
std::uint32_t GetCurrentThreadId();
bool AttachThreadInput(std::uint32_t attach, std::uint32_t attachTo, bool doAttach);
Handle GetCursor();

// Synthetic input
void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uint64_t extra);
void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uint64_t extra);

// Screen drawing and capture. GetDC(0) is the whole screen.
Handle GetDC(Handle window);
int ReleaseDC(Handle window, Handle dc);
Handle CreatePen(int style, int width, TColor color);
Handle SelectObject(Handle dc, Handle object);
bool MoveToEx(Handle dc, int x, int y);
bool LineTo(Handle dc, int x, int y);
bool DeleteObject(Handle object);
bool BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
            std::uint32_t rop);

// Hotkeys and atoms
std::uint16_t GlobalAddAtomA(const char* name);
std::uint16_t GlobalDeleteAtom(std::uint16_t atom);
bool RegisterHotKey(Handle window, int id, std::uint32_t modifiers, std::uint32_t vk);
bool UnregisterHotKey(Handle window, int id);
// Not a system call: why RegisterHotKey has just refused `modifiers` + `vk`:
// another program holds the key, or anything else. On X11 the player is also
// told outside the program's windows, a line on stderr; on Windows the
// program's trace line is all there is to see.
enum class HotKeyRefusal { HeldElsewhere, Other };
HotKeyRefusal ReportHotKeyRefused(std::uint32_t modifiers, std::uint32_t vk);

// Timing
void Sleep(std::uint32_t milliseconds);
std::uint64_t GetTickCount64();

}  // namespace desktop
