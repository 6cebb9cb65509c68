// A stand-in game window for the end-to-end tests: a plain top-level window
// titled "World of Warcraft" in one flat colour, at the place given on the
// command line (x y width height), closed by WM_CLOSE or after `seconds`.
#include <windows.h>

#include <cstdlib>

namespace {

constexpr COLORREF kBackground = RGB(20, 60, 100);

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int x = argc > 1 ? std::atoi(argv[1]) : 100;
  const int y = argc > 2 ? std::atoi(argv[2]) : 100;
  const int width = argc > 3 ? std::atoi(argv[3]) : 800;
  const int height = argc > 4 ? std::atoi(argv[4]) : 600;
  const int seconds = argc > 5 ? std::atoi(argv[5]) : 120;

  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = ::CreateSolidBrush(kBackground);
  wc.lpszClassName = L"SpineFakeGame";
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"World of Warcraft", WS_POPUP | WS_VISIBLE, x, y, width,
                                height, nullptr, nullptr, wc.hInstance, nullptr);
  if (hwnd == nullptr) return 1;
  ::SetTimer(hwnd, 1, static_cast<UINT>(seconds) * 1000u, nullptr);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
