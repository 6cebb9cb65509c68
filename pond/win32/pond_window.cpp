/*
 * Runs the pond in a real window, either on the caller's thread (Run) or on a thread of its own
 * (Start). A timer drives Frame, which has the host draw into a memory bitmap and then asks for a
 * repaint; WM_PAINT copies that bitmap to the window. Key, button and focus messages go to the
 * host, which the public getters read from other threads, so use of it while the window runs is
 * guarded by one critical section. WM_DESTROY writes the last statistics and ends the message
 * loop, and Stop brings that about from outside and waits for it.
 */
#include "pond/win32/pond_window.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "pond/pond_host.h"

namespace pond {
namespace {

constexpr wchar_t kClassName[] = L"TolvankPond";
constexpr wchar_t kTitle[] = L"World of Warcraft";
constexpr UINT_PTR kFrameTimer = 1;

// The bobber cursor from the model's image: a 32-bit colour bitmap with
// per-pixel alpha and a mask that marks the fully transparent pixels.
HCURSOR MakeBobberCursor() {
  const CursorPixels& c = BobberCursorImage();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = c.Width;
  bi.bmiHeader.biHeight = -c.Height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // Without a bitmap the system's hand cursor stands in, so that the bobber still changes the
  // pointer.
  if (!color || !bits) return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
  // Rows of 32-bit pixels need no padding, so the whole image goes over in one copy.
  std::memcpy(bits, c.Pixels.data(), c.Pixels.size() * sizeof(std::uint32_t));
  // A width of 20 gives (35 / 16) * 2 = 4 bytes a row, although 3 would hold the bits.
  const int rowBytes = ((c.Width + 15) / 16) * 2;  // monochrome rows are word-aligned
  std::string mask(std::size_t(rowBytes) * std::size_t(c.Height), '\0');
  // One bit a pixel, the leftmost in the highest bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20. A
  // set bit leaves the screen as it is there.
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      if (c.Mask[std::size_t(y * c.Width + x)])
        mask[std::size_t(y * rowBytes + x / 8)] |= char(0x80 >> (x % 8));
  HBITMAP monochrome = CreateBitmap(c.Width, c.Height, 1, 1, mask.data());
  ICONINFO info{};
  // FALSE asks for a cursor rather than an icon; the hot spot counts only for a cursor.
  info.fIcon = FALSE;
  info.xHotspot = DWORD(c.HotX);
  info.yHotspot = DWORD(c.HotY);
  info.hbmMask = monochrome;
  info.hbmColor = color;
  HCURSOR cursor = CreateIconIndirect(&info);
  // CreateIconIndirect makes copies of both bitmaps, so these are freed whether or not it
  // succeeded.
  DeleteObject(monochrome);
  DeleteObject(color);
  return cursor ? cursor : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
}

// Holds the critical section for the length of a scope, early returns included. The thread that
// holds it may enter again, so an observer called under the lock can use the getters on that same
// thread. Copying is ruled out because each copy would leave the section once more.
class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~Lock() { LeaveCriticalSection(&cs_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace

// What the window procedure, the window's thread and the public methods share. It is given to
// Windows as a raw pointer, so it must stay at one address and outlive the window.
struct PondWindow::Impl {
  Impl(const PondOptions& options, const TRect& outer, PondObservers observers)
      : host(options),
        frameObserver(std::move(observers.Frame)),
        left(outer.Left),
        top(outer.Top),
        outerWidth(outer.Right - outer.Left),
        outerHeight(outer.Bottom - outer.Top),
        start(GetTickCount64()) {
    InitializeCriticalSection(&cs);
    if (observers.Input) host.ObserveInput(std::move(observers.Input));
  }
  ~Impl() { DeleteCriticalSection(&cs); }

  PondHost host;  // guarded by cs
  std::function<void(const PondModel&)> frameObserver;
  mutable CRITICAL_SECTION cs;
  int left, top, outerWidth, outerHeight;
  HWND hwnd = nullptr;  // written before `ready` is signalled
  HANDLE thread = nullptr;
  HANDLE ready = nullptr;
  ULONGLONG start = 0;
  // Goes from false to true once, in WM_DESTROY; afterwards the handle in `hwnd` must no longer be
  // used.
  volatile bool closed = false;  // the window is gone
  HCURSOR bobberCursor = nullptr;
  HCURSOR arrow = nullptr;
  HDC memDc = nullptr;
  HBITMAP dib = nullptr;
  // The bitmap memDc was created with, put back before ours is deleted, as a bitmap still selected
  // into a device context cannot be.
  HGDIOBJ oldBitmap = nullptr;
  // Points into the memory of `dib` and goes with it; null whenever there is no buffer to draw
  // into.
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;

  // Milliseconds since the pond was made, the one clock behind every time the host is given.
  std::uint64_t Now() const { return GetTickCount64() - start; }

  bool CreateTheWindow();
  void Geometry();
  void Frame();
  void ResizeBuffer(int w, int h);
  void FreeBuffer();
  void SetCursorFor(POINT client);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  static DWORD WINAPI ThreadMain(LPVOID self);
};

// Has to run on the thread that will run the message loop, because Windows delivers a window's
// messages to the thread that created it.
bool PondWindow::Impl::CreateTheWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = nullptr;  // chosen in WM_SETCURSOR
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
  arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  bobberCursor = MakeBobberCursor();
  // WM_NCCREATE and WM_CREATE are handled before this call returns; `this` reaches WndProc through
  // the creation parameters.
  hwnd = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, left, top, outerWidth,
                         outerHeight, nullptr, nullptr, instance, this);
  return hwnd != nullptr;
}

void PondWindow::Impl::ResizeBuffer(int w, int h) {
  FreeBuffer();
  // A minimised window has an empty client area; it gets no buffer, and Frame then just moves the
  // pond on.
  if (w <= 0 || h <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // Negative for a top-down bitmap, so that row 0 of `pixels` is the top row.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  memDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  // A half-made buffer is dropped whole. Width and height are then 0, so the next Frame sees a
  // mismatch and tries again.
  if (!dib || !memDc || !bits) {
    FreeBuffer();
    return;
  }
  oldBitmap = SelectObject(memDc, dib);
  pixels = static_cast<std::uint32_t*>(bits);
  width = w;
  height = h;
}

// The order matters: deselect the bitmap, delete the device context, then the bitmap. With
// everything reset to null, a second call does nothing.
void PondWindow::Impl::FreeBuffer() {
  if (memDc && oldBitmap) SelectObject(memDc, oldBitmap);
  if (memDc) DeleteDC(memDc);
  if (dib) DeleteObject(dib);
  memDc = nullptr;
  dib = nullptr;
  oldBitmap = nullptr;
  pixels = nullptr;
  width = height = 0;
}

// The window's outer rectangle and its client area on the screen.
void PondWindow::Impl::Geometry() {
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  // GetClientRect starts at 0, 0, so its right and bottom are sizes; adding the client's corner on
  // the screen gives screen coordinates.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  host.Place({{outer.left, outer.top, outer.right, outer.bottom},
              {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}});
}

// One beat of the timer: fit the buffer to the client area, move and draw the pond, ask for a
// repaint, then look at the cursor again.
void PondWindow::Impl::Frame() {
  RECT client{};
  GetClientRect(hwnd, &client);
  if (client.right != width || client.bottom != height) ResizeBuffer(client.right, client.bottom);
  {
    Lock lock(cs);
    Geometry();
    if (pixels) {
      host.Frame(pixels, width, height, width, Now());
    } else {
      // With nothing to draw into, the pond's time still goes on.
      host.Advance(Now());
    }
  }
  // Only marks the window for painting; the copy happens when WM_PAINT arrives. FALSE leaves out
  // the erasing of the background.
  InvalidateRect(hwnd, nullptr, FALSE);
  // A bobber that appears or goes under a still pointer changes the cursor too.
  POINT p{};
  // Leaves the cursor alone when another window covers this one at the pointer.
  if (GetCursorPos(&p) && WindowFromPoint(p) == hwnd) {
    ScreenToClient(hwnd, &p);
    if (p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom) SetCursorFor(p);
  }
}

// The lock covers the question to the host alone; both cursor handles were set before the first
// frame.
void PondWindow::Impl::SetCursorFor(POINT client) {
  CursorKind kind;
  {
    Lock lock(cs);
    kind = host.CursorAt({client.x, client.y}, Now());
  }
  SetCursor(kind == CursorKind::Bobber ? bobberCursor : arrow);
}

LRESULT CALLBACK PondWindow::Impl::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The creation parameters come with this message. The handle is stored here already, because
  // WM_CREATE uses the member before CreateWindowExW has returned it.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Windows sends some messages ahead of WM_NCCREATE; these find no Impl and get the default
  // handling.
  return self ? self->OnMessage(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT PondWindow::Impl::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Coordinates are signed 16-bit halves: a point 3 pixels left of the client area arrives as
  // 0xFFFD and must become -3, not 65533. They have this meaning only for the mouse messages
  // below.
  const POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
  switch (msg) {
    case WM_CREATE:
      // As games do, a 1 ms timer resolution: at the system's default tick
      // of 15.6 ms, a 16 ms timer would only fire every other tick.
      timeBeginPeriod(1);
      SetTimer(hwnd, kFrameTimer, UINT(FrameIntervalMs(host.Model().Options())), nullptr);
      return 0;
    case WM_TIMER:
      if (wp == kFrameTimer) Frame();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased; the bitmap covers the client area, and erasing first
      // would make it flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even without a buffer, as they mark the window as painted;
      // otherwise WM_PAINT would keep coming.
      if (memDc) BitBlt(dc, 0, 0, width, height, memDc, 0, 0, SRCCOPY);
      EndPaint(hwnd, &ps);
      // Told after the copy, under the lock, so the model cannot change while the observer reads
      // it.
      if (frameObserver) {
        Lock lock(cs);
        frameObserver(host.Model());
      }
      return 0;
    }
    case WM_SETCURSOR:
      // TRUE keeps the default handling from setting a cursor of its own. Outside the client area
      // the default is wanted, for the resize arrows on the borders.
      if (LOWORD(lp) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        SetCursorFor(p);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      SetCursorFor(at);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      Lock lock(cs);
      host.Key(std::uint8_t(wp), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN, Now());
      // Leaving the block releases the lock before DefWindowProcW runs.
      if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) break;  // keep Alt+F4 and the system menu
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const MouseButton button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)   ? MouseButton::Left
                                 : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) ? MouseButton::Right
                                                                                  : MouseButton::Middle;
      const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
      Lock lock(cs);
      host.Button(button, down, {at.x, at.y}, Now());
      return 0;
    }
    case WM_KILLFOCUS: {
      // Keys released from now on are reported to another window, so the host has to hear of the
      // change here.
      Lock lock(cs);
      host.FocusLost();
      break;
    }
    case WM_CLOSE:
      // Sends WM_DESTROY before it returns, and the closing work is done there.
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      Lock lock(cs);
      // The statistics go out before `closed` is set, under the same lock, so whoever sees the
      // window closed through a locked getter finds them already written.
      host.WriteStatsNow(Now());
      closed = true;
      KillTimer(hwnd, kFrameTimer);
      // Pairs with the timeBeginPeriod in WM_CREATE, as Windows asks for.
      timeEndPeriod(1);
      FreeBuffer();
      PostQuitMessage(0);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI PondWindow::Impl::ThreadMain(LPVOID param) {
  auto* self = static_cast<Impl*>(param);
  const bool created = self->CreateTheWindow();
  // Signalled on failure too, or Start would wait for ever; Start tells the two apart by `hwnd`.
  SetEvent(self->ready);
  if (!created) return 1;
  MSG m;
  // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

PondWindow::PondWindow(const PondOptions& options, TRect outer, PondObservers observers)
    : impl_(std::make_unique<Impl>(options, outer, std::move(observers))) {}

PondWindow::~PondWindow() {
  // Comes first because the window's thread uses the cursor for as long as it runs.
  Stop();
  if (impl_->bobberCursor) DestroyCursor(impl_->bobberCursor);
}

std::unique_ptr<PondWindow> PondWindow::Start(const PondOptions& options, TRect outer,
                                              PondObservers observers) {
  auto pond = std::make_unique<PondWindow>(options, outer, std::move(observers));
  Impl& impl = *pond->impl_;
  // Made before the thread, which signals it. It stays set once signalled, so it does not matter
  // whether the thread gets there before the wait begins.
  impl.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  impl.thread = CreateThread(nullptr, 0, &Impl::ThreadMain, &impl, 0, nullptr);
  if (!impl.thread) return nullptr;
  WaitForSingleObject(impl.ready, INFINITE);
  CloseHandle(impl.ready);
  impl.ready = nullptr;
  // The thread has given up with status 1; dropping `pond` here runs Stop, which waits for it and
  // closes its handle.
  if (!impl.hwnd) return nullptr;
  return pond;
}

// Does nothing for a pond driven by Run or already stopped, as neither has a thread handle. The
// close is posted because only the thread that made a window may destroy it. The wait is limited
// to 10 seconds.
void PondWindow::Stop() {
  if (!impl_->thread) return;
  if (impl_->hwnd && !impl_->closed) PostMessageW(impl_->hwnd, WM_CLOSE, 0, 0);
  WaitForSingleObject(impl_->thread, 10000);
  CloseHandle(impl_->thread);
  impl_->thread = nullptr;
}

int PondWindow::Run() {
  if (!impl_->CreateTheWindow()) return 1;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The value given to PostQuitMessage, 0 for a window closed in the usual way; 1 above means that
  // no window could be made.
  return int(m.wParam);
}

Handle PondWindow::Window() const {
  // Zero once the window is gone, since Windows may give the same handle to another window later.
  return impl_->closed ? 0 : Handle(reinterpret_cast<std::uintptr_t>(impl_->hwnd));
}

bool PondWindow::KeepStatsIn(const std::string& path) {
  Lock lock(impl_->cs);
  return impl_->host.KeepStatsIn(path, impl_->Now());
}

PondStats PondWindow::Stats() const {
  Lock lock(impl_->cs);
  // The result is copied while the lock is still held, so the caller gets counters and lists that
  // belong together.
  return impl_->host.Model().Stats();
}

PondState PondWindow::State() const {
  Lock lock(impl_->cs);
  return impl_->host.Model().State();
}

TRect PondWindow::BobberOnScreen() const {
  Lock lock(impl_->cs);
  // Tested under the lock, which WM_DESTROY also holds when it sets `closed`.
  if (!impl_->hwnd || impl_->closed) return {};
  return impl_->host.BobberOnScreen();
}

std::shared_ptr<HostedPond> StartPond(const PondOptions& options, TRect outer, PondObservers observers) {
  // A failed start gives null here too, as an empty unique_ptr becomes an empty shared_ptr.
  return PondWindow::Start(options, outer, std::move(observers));
}

}  // namespace pond
