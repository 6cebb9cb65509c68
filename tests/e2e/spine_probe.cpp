// Looks at and pokes the desktop from outside the program under test:
//   find TITLE           exit 0 when a top-level window has that title
//   rect TITLE           its outer rectangle: left top right bottom
//   children TITLE       one line per child window: class, a tab, its text (UTF-8)
//   geometry TITLE       "window L T R B", "client X Y W H" (origin on the screen), then
//                        one line per child: class, a tab, "X Y W H" in the client area, a tab, its text
//   close TITLE          posts WM_CLOSE to it
//   pointer X Y          moves the pointer
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/win32/native.h"

namespace {

using desktop::win32::Narrow;

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  wchar_t cls[64] = {};
  ::GetClassNameW(child, cls, 64);
  wchar_t text[1024] = {};
  // WM_GETTEXT crosses processes, as a screen reader's query does.
  ::SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
  std::printf("%s\t%s\n", Narrow(cls).c_str(), Narrow(text).c_str());
  return TRUE;
}

BOOL CALLBACK PrintChildGeometry(HWND child, LPARAM parent) {
  wchar_t cls[64] = {};
  ::GetClassNameW(child, cls, 64);
  wchar_t text[1024] = {};
  ::SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&r), 2);
  std::printf("%s\t%ld %ld %ld %ld\t%s\n", Narrow(cls).c_str(), r.left, r.top, r.right - r.left,
              r.bottom - r.top, Narrow(text).c_str());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* cmd = argv[1];
  if (std::strcmp(cmd, "pointer") == 0) {
    return ::SetCursorPos(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0) ? 0 : 1;
  }
  HWND hwnd = ::FindWindowA(nullptr, argv[2]);
  if (hwnd == nullptr) return 1;
  if (std::strcmp(cmd, "find") == 0) return 0;
  if (std::strcmp(cmd, "rect") == 0) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  if (std::strcmp(cmd, "geometry") == 0) {
    RECT w{}, c{};
    ::GetWindowRect(hwnd, &w);
    ::GetClientRect(hwnd, &c);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    std::printf("window %ld %ld %ld %ld\nclient %ld %ld %ld %ld\n", w.left, w.top, w.right, w.bottom,
                origin.x, origin.y, c.right, c.bottom);
    ::EnumChildWindows(hwnd, PrintChildGeometry, reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  if (std::strcmp(cmd, "children") == 0) {
    ::EnumChildWindows(hwnd, PrintChild, 0);
    return 0;
  }
  if (std::strcmp(cmd, "close") == 0) return ::PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
  return 2;
}
