// The operating-system operations, forwarded to user32, gdi32 and kernel32.
#include <windows.h>

#include "desktop/platform.h"
#include "desktop/system_calls.h"
#include "desktop/win32/native.h"

namespace desktop {

using win32::Dc;
using win32::H;
using win32::Obj;
using win32::Wnd;

// The table of platform.h holds the system's own values.
static_assert(kKeyEventKeyUp == KEYEVENTF_KEYUP && kVkShift == VK_SHIFT && kVkSpace == VK_SPACE &&
              kVkNumpad0 == VK_NUMPAD0 && kVkF1 == VK_F1 && kModControl == MOD_CONTROL);
// The functions below hand these numbers to the system untranslated, so a constant that differed
// would press another button or send another message; the build stops instead.
static_assert(kMouseLeftDown == MOUSEEVENTF_LEFTDOWN && kMouseLeftUp == MOUSEEVENTF_LEFTUP &&
              kMouseRightDown == MOUSEEVENTF_RIGHTDOWN && kMouseRightUp == MOUSEEVENTF_RIGHTUP);
static_assert(kSrcCopy == SRCCOPY && kPsSolid == PS_SOLID);
static_assert(kWmClose == WM_CLOSE && kWmQueryEndSession == WM_QUERYENDSESSION &&
              kWmEndSession == WM_ENDSESSION && kWmHotKey == WM_HOTKEY && kWmUser == WM_USER);

Handle FindWindowA(const char* className, const char* windowName) {
  return H(::FindWindowA(className, windowName));
}

// On failure rect keeps what the caller had in it; GetCursorPos below treats its point the same
// way.
bool GetWindowRect(Handle window, TRect& rect) {
  RECT r{};
  if (!::GetWindowRect(Wnd(window), &r)) return false;
  rect = TRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool SetForegroundWindow(Handle window) { return ::SetForegroundWindow(Wnd(window)) != FALSE; }
// A window hidden or destroyed is in front of nothing: a closing game's window
// leaves the screen before the system has chosen another foreground window.
Handle GetForegroundWindow() {
  const HWND front = ::GetForegroundWindow();
  // A null foreground window, which the system reports while activation is changing hands, becomes
  // 0 like a hidden one.
  return front != nullptr && ::IsWindowVisible(front) ? H(front) : 0;
}

bool GetCursorPos(TPoint& point) {
  POINT p{};
  if (!::GetCursorPos(&p)) return false;
  point = TPoint{p.x, p.y};
  return true;
}

bool SetCursorPos(int x, int y) { return ::SetCursorPos(x, y) != FALSE; }
Handle WindowFromPoint(TPoint point) { return H(::WindowFromPoint(POINT{point.X, point.Y})); }
bool IsWindow(Handle window) { return ::IsWindow(Wnd(window)) != FALSE; }

std::uint32_t GetWindowThreadProcessId(Handle window) {
  // The returned value is the thread's id, the kind AttachThreadInput takes; the null pointer says
  // the process id is not wanted.
  return ::GetWindowThreadProcessId(Wnd(window), nullptr);
}

std::uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

bool AttachThreadInput(std::uint32_t attach, std::uint32_t attachTo, bool doAttach) {
  return ::AttachThreadInput(attach, attachTo, doAttach ? TRUE : FALSE) != FALSE;
}

// The system answers for the calling thread's input state, so the cursor of another thread's
// window is seen only while the two are joined by AttachThreadInput.
Handle GetCursor() { return H(::GetCursor()); }

void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uint64_t extra) {
  ::keybd_event(vk, scan, flags, static_cast<ULONG_PTR>(extra));
}

// Relative moves may be negative: -1 is passed as 0xFFFFFFFF, which the system reads back as -1.
void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uint64_t extra) {
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), data, static_cast<ULONG_PTR>(extra));
}

// Window 0 gives a context for the whole screen. Whatever is obtained here goes back through
// ReleaseDC with the same window.
Handle GetDC(Handle window) { return H(::GetDC(Wnd(window))); }
int system::ReleaseDC(Handle window, Handle dc) { return ::ReleaseDC(Wnd(window), Dc(dc)); }
Handle CreatePen(int style, int width, TColor color) {
  return H(::CreatePen(style, width, static_cast<COLORREF>(color)));
}
// Returns the object that was selected before. Select it back before DeleteObject, because a pen
// still selected into a context cannot be deleted.
Handle SelectObject(Handle dc, Handle object) { return H(::SelectObject(Dc(dc), Obj(object))); }
bool MoveToEx(Handle dc, int x, int y) { return ::MoveToEx(Dc(dc), x, y, nullptr) != FALSE; }
// Draws from the position left by MoveToEx or the previous LineTo, leaves out the end pixel
// itself, and makes (x, y) the new position.
bool LineTo(Handle dc, int x, int y) { return ::LineTo(Dc(dc), x, y) != FALSE; }
bool DeleteObject(Handle object) { return ::DeleteObject(Obj(object)) != FALSE; }

std::optional<TRect> system::ScreenAreaOf(Handle dc, int x, int y, int width, int height) {
  HWND from = ::WindowFromDC(Dc(dc));
  if (from == nullptr) return std::nullopt;  // a memory device context
  POINT origin{x, y};
  // A desktop context already counts in screen coordinates. For another window the client origin
  // is added: with the client area at (100, 50), a 30 by 40 area at (10, 20) becomes 110, 70, 140,
  // 110.
  if (from != ::GetDesktopWindow()) ::ClientToScreen(from, &origin);
  return TRect{origin.x, origin.y, origin.x + width, origin.y + height};
}

bool system::BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
                    std::uint32_t rop) {
  // The result is kept across the flush, so the caller learns whether the copy itself succeeded.
  const BOOL ok = ::BitBlt(Dc(dest), x, y, width, height, Dc(source), sourceX, sourceY, rop);
  // The caller may read a DIB section's bits right after: nothing may stay batched.
  ::GdiFlush();
  return ok != FALSE;
}

// Atoms are counted by the system: adding the same name again gives the same atom and raises its
// count, so each successful add needs its own GlobalDeleteAtom. 0 means failure.
std::uint16_t GlobalAddAtomA(const char* name) { return ::GlobalAddAtomA(name); }
std::uint16_t GlobalDeleteAtom(std::uint16_t atom) { return ::GlobalDeleteAtom(atom); }

bool RegisterHotKey(Handle window, int id, std::uint32_t modifiers, std::uint32_t vk) {
  return ::RegisterHotKey(Wnd(window), id, modifiers, vk) != FALSE;
}
bool UnregisterHotKey(Handle window, int id) { return ::UnregisterHotKey(Wnd(window), id) != FALSE; }
// A GUI program has no console to write to: the trace line says it all.
HotKeyRefusal ReportHotKeyRefused(std::uint32_t, std::uint32_t) {
  // Call this directly after the failed RegisterHotKey and on the same thread: the last error is
  // kept per thread and a later system call may overwrite it.
  return ::GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? HotKeyRefusal::HeldElsewhere
                                                             : HotKeyRefusal::Other;
}

std::uint64_t system::WaitClock() {
  LARGE_INTEGER frequency, now;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  // In two parts: the counter times a million would overflow after some days.
  const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  // Microseconds. At 10,000,000 ticks a second, 25,000,003 ticks give 2 whole seconds, 2,000,000,
  // plus 5,000,003 * 1,000,000 / 10,000,000 = 500,000, so 2,500,000.
  return ticks / perSecond * 1'000'000u + ticks % perSecond * 1'000'000u / perSecond;
}

void system::SleepUntil(std::uint64_t until, std::uint32_t /*milliseconds*/) {
  // Read once, so the test and the subtraction agree and the unsigned difference cannot wrap. With
  // 1,500 microseconds left the sleep is (1,500 + 999) / 1,000 = 2 ms; a time already past only
  // yields with Sleep(0).
  const std::uint64_t now = WaitClock();
  ::Sleep(until > now ? static_cast<DWORD>((until - now + 999u) / 1000u) : 0);  // never short
}
std::uint64_t GetTickCount64() { return ::GetTickCount64(); }

}  // namespace desktop
