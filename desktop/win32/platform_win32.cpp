// The operating-system operations, forwarded to user32, gdi32 and kernel32.
#include <windows.h>

#include "desktop/platform.h"
#include "desktop/win32/show_now.h"

namespace desktop {

namespace {

HWND Wnd(Handle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
HDC Dc(Handle h) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(h)); }
HGDIOBJ Obj(Handle h) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(h)); }
template <class T>
Handle H(T* p) {
  return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

Handle FindWindowA(const char* className, const char* windowName) {
  return H(::FindWindowA(className, windowName));
}

bool GetWindowRect(Handle window, TRect& rect) {
  RECT r{};
  if (!::GetWindowRect(Wnd(window), &r)) return false;
  rect = TRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool SetForegroundWindow(Handle window) { return ::SetForegroundWindow(Wnd(window)) != FALSE; }
Handle GetForegroundWindow() { return H(::GetForegroundWindow()); }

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
  return ::GetWindowThreadProcessId(Wnd(window), nullptr);
}

std::uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

bool AttachThreadInput(std::uint32_t attach, std::uint32_t attachTo, bool doAttach) {
  return ::AttachThreadInput(attach, attachTo, doAttach ? TRUE : FALSE) != FALSE;
}

Handle GetCursor() { return H(::GetCursor()); }

void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uint64_t extra) {
  ::keybd_event(vk, scan, flags, static_cast<ULONG_PTR>(extra));
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uint64_t extra) {
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), data,
                static_cast<ULONG_PTR>(extra));
}

Handle GetDC(Handle window) { return H(::GetDC(Wnd(window))); }
int ReleaseDC(Handle window, Handle dc) {
  const int released = ::ReleaseDC(Wnd(window), Dc(dc));
  if (window == 0) win32::ShowAll();  // what was drawn on the screen shows now
  return released;
}
Handle CreatePen(int style, int width, TColor color) {
  return H(::CreatePen(style, width, static_cast<COLORREF>(color)));
}
Handle SelectObject(Handle dc, Handle object) { return H(::SelectObject(Dc(dc), Obj(object))); }
bool MoveToEx(Handle dc, int x, int y) { return ::MoveToEx(Dc(dc), x, y, nullptr) != FALSE; }
bool LineTo(Handle dc, int x, int y) { return ::LineTo(Dc(dc), x, y) != FALSE; }
bool DeleteObject(Handle object) { return ::DeleteObject(Obj(object)) != FALSE; }

bool BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX,
            int sourceY, std::uint32_t rop) {
  if (win32::g_pendingShow.window != nullptr) {
    // A capture of the screen sees what this program drew there, even within a frame.
    if (HWND from = ::WindowFromDC(Dc(source))) {
      POINT origin{sourceX, sourceY};
      if (from != ::GetDesktopWindow()) ::ClientToScreen(from, &origin);
      win32::ShowPendingOver(RECT{origin.x, origin.y, origin.x + width, origin.y + height});
    }
  }
  const BOOL ok = ::BitBlt(Dc(dest), x, y, width, height, Dc(source), sourceX, sourceY, rop);
  // The caller may read a DIB section's bits right after: nothing may stay batched.
  ::GdiFlush();
  return ok != FALSE;
}

std::uint16_t GlobalAddAtomA(const char* name) { return ::GlobalAddAtomA(name); }
std::uint16_t GlobalDeleteAtom(std::uint16_t atom) { return ::GlobalDeleteAtom(atom); }

bool RegisterHotKey(Handle window, int id, std::uint32_t modifiers, std::uint32_t vk) {
  return ::RegisterHotKey(Wnd(window), id, modifiers, vk) != FALSE;
}
bool UnregisterHotKey(Handle window, int id) { return ::UnregisterHotKey(Wnd(window), id) != FALSE; }

void Sleep(std::uint32_t milliseconds) {
  win32::ShowPending();  // nothing drawn stays off the screen through a wait
  ::Sleep(milliseconds);
}
std::uint64_t GetTickCount64() { return ::GetTickCount64(); }

}  // namespace desktop
