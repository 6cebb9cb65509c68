// The other X client of the tests: it makes the windows, cursors and grabs the
// platform layer meets, on a connection of its own, as a game would.
#pragma once

// Google Test first: X11 headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/types.h"
#include "player/x11/player.h"

namespace x11test {

// Polls `done` until it holds or `milliseconds` went by: every wait of the tests is bounded.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// 0x00RRGGBB of a pattern that differs at every pixel of a small window.
inline std::uint32_t Pattern(int x, int y) {
  return (static_cast<std::uint32_t>(x * 4 & 0xFF) << 16) | (static_cast<std::uint32_t>(y * 5 & 0xFF) << 8) |
         static_cast<std::uint32_t>((x + 3 * y) & 0xFF);
}

class TestClient {
 public:
  TestClient() : display_(XOpenDisplay(nullptr)) {}
  ~TestClient() {
    if (display_ == nullptr) return;
    // The next client gets the same window ids: the window manager must be done with these first.
    for (Window w : windows_) XDestroyWindow(display_, w);
    XSync(display_, False);
    WaitUntilUnlisted(windows_);
    XCloseDisplay(display_);  // its cursors and grabs go with it
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }

  bool HasWindowManager() const { return !Longs(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

  // Whether the window manager says it keeps that property or takes that message.
  bool Supported(const char* name) const {
    const auto supported = Longs(root(), "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), Intern(name)) != supported.end();
  }

  struct WindowSpec {
    int X = 100;
    int Y = 100;
    int Width = 200;
    int Height = 150;
    int Border = 0;
    std::uint32_t Background = 0x202020;  // 0x00RRGGBB; ignored with Patterned
    bool Patterned = false;               // the background shows Pattern(x, y)
    int PatternWidth = 0;                 // repeated every so many pixels; 0: the window's size
    int PatternHeight = 0;
    std::optional<std::string> NetTitle;  // _NET_WM_NAME, UTF-8
    std::optional<std::string> OldTitle;  // WM_NAME, as compound text
    long EventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
  };

  Window Create(const WindowSpec& spec) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = spec.Background;
    attributes.event_mask = spec.EventMask;
    const Window w =
        XCreateWindow(display_, root(), spec.X, spec.Y, static_cast<unsigned>(spec.Width),
                      static_cast<unsigned>(spec.Height), static_cast<unsigned>(spec.Border), CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (spec.Patterned) {
      SetPatternBackground(w, spec.PatternWidth > 0 ? spec.PatternWidth : spec.Width,
                           spec.PatternHeight > 0 ? spec.PatternHeight : spec.Height);
    }
    // Placed where asked, as a program that remembers its position is.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = spec.X;
    hints.y = spec.Y;
    hints.width = spec.Width;
    hints.height = spec.Height;
    XSetWMNormalHints(display_, w, &hints);
    if (spec.NetTitle) {
      XChangeProperty(display_, w, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(spec.NetTitle->data()),
                      static_cast<int>(spec.NetTitle->size()));
    }
    if (spec.OldTitle) {
      char* list[] = {const_cast<char*>(spec.OldTitle->c_str())};
      XTextProperty text{};
      if (Xutf8TextListToTextProperty(display_, list, 1, XCompoundTextStyle, &text) >= Success) {
        XSetWMName(display_, w, &text);
        XFree(text.value);
      }
    }
    XSync(display_, False);
    windows_.push_back(w);
    return w;
  }

  // Maps the window and waits until it shows (and, under a window manager, is
  // managed and framed: sway draws its frames itself and gives no extents).
  bool Show(Window w) {
    XMapRaised(display_, w);
    XSync(display_, False);
    const bool framed = Supported("_NET_FRAME_EXTENTS");
    const bool managed =
        !HasWindowManager() || WaitUntil([&] { return Listed(w) && (!framed || !FrameExtents(w).empty()); });
    const bool viewable = WaitUntil([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
    });
    Drain();
    return managed && viewable;
  }

  // Waits until the window stays where it is for a moment: a tiling
  // compositor (sway) places and sizes a window again after it shows.
  bool Settled(Window w) {
    TPoint at = RootPosition(w);
    return WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const TPoint now = RootPosition(w);
      const bool still = now == at;
      at = now;
      return still;
    });
  }

  // A window manager that has just started may lose a map request it got while
  // still setting up: a probe window is mapped again until it is managed.
  bool WaitForWindowManager() {
    if (!HasWindowManager()) return true;
    const Window probe = Create(WindowSpec{});
    bool managed = false;
    for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
      XMapRaised(display_, probe);
      XSync(display_, False);
      managed = WaitUntil([&] { return Listed(probe); }, 1000);
    }
    Destroy(probe);
    return managed;
  }

  void Destroy(Window w) {
    XDestroyWindow(display_, w);
    XSync(display_, False);
    std::erase(windows_, w);
    WaitUntilUnlisted({w});
  }

  bool Listed(Window w) const {
    const auto clients = Longs(root(), "_NET_CLIENT_LIST", XA_WINDOW);
    return std::find(clients.begin(), clients.end(), w) != clients.end();
  }

  std::vector<unsigned long> FrameExtents(Window w) const {
    return Longs(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  }

  // The child of the root the window descends from (its frame under a window manager).
  Window TopLevel(Window w) const {
    for (;;) {
      Window rootReturn = None;
      Window parent = None;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display_, w, &rootReturn, &parent, &children, &count) == 0) return None;
      if (children != nullptr) XFree(children);
      if (parent == rootReturn) return w;
      w = parent;
    }
  }

  TPoint RootPosition(Window w) const {
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display_, w, root(), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // Where the pointer is now, as every client sees it.
  TPoint Pointer() const {
    Window rootReturn = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned state = 0;
    XQueryPointer(display_, root(), &rootReturn, &child, &x, &y, &wx, &wy, &state);
    return {x, y};
  }

  // What the window manager sends when the user closes a window.
  void RequestClose(Window w) { player::RequestClose(display_, w); }

  // Asks the window manager to show another client's window full screen, as
  // a game's own setting does.
  void RequestFullScreen(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = Intern("_NET_WM_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(Intern("_NET_WM_STATE_FULLSCREEN"));
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display_, False);
  }

  Window Focus() const {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // The screen's pixels as 0x00RRGGBB, read by this client.
  std::vector<std::uint32_t> ReadScreen(int x, int y, int width, int height) const {
    return ReadWindow(root(), x, y, width, height);
  }

  // Whether the root window holds the screen's pixels (not on Xwayland).
  bool RootHasPixels() const { return player::RootHasPixels(display_); }

  // A window's pixels as 0x00RRGGBB, from its own top-left corner.
  std::vector<std::uint32_t> ReadWindow(Window w, int x, int y, int width, int height) const {
    return player::ReadWindow(display_, w, {x, y, x + width, y + height});
  }

  // The next event of one of the types for the window, within a bounded wait.
  std::optional<XEvent> NextEvent(Window w, std::initializer_list<int> types, int milliseconds = 5000) {
    std::optional<XEvent> found;
    WaitUntil(
        [&] {
          while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.xany.window != w) continue;
            for (int type : types) {
              if (event.type == type) {
                found = event;
                return true;
              }
            }
          }
          return false;
        },
        milliseconds);
    return found;
  }

  void Drain() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  ::Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  std::vector<unsigned long> Longs(Window w, const char* property, ::Atom type) const {
    std::vector<unsigned long> values;
    ::Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, Intern(property), 0, 1024, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      values.assign(longs, longs + items);
    }
    if (data != nullptr) XFree(data);
    return values;
  }

  void SetPatternBackground(Window w, int width, int height) {
    const int screen = DefaultScreen(display_);
    const Pixmap pixmap =
        XCreatePixmap(display_, w, static_cast<unsigned>(width), static_cast<unsigned>(height),
                      static_cast<unsigned>(DefaultDepth(display_, screen)));
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen),
                                 static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) *
                           static_cast<std::size_t>(height));
    image->data = data.data();
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) XPutPixel(image, i, j, Pattern(i, j));
    }
    const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display_, w, pixmap);
    XFreePixmap(display_, pixmap);
  }

  void WaitUntilUnlisted(const std::vector<Window>& gone) const {
    if (!HasWindowManager()) return;
    WaitUntil([&] { return std::none_of(gone.begin(), gone.end(), [&](Window w) { return Listed(w); }); });
  }

  Display* display_;
  std::vector<Window> windows_;
};

// The record of the active window a window manager keeps on the root, kept by
// a test client on a server without one. sway's X window manager, for one,
// sets None while a native Wayland window has the focus, and does not grant
// the requests of other clients to activate a window.
class ActiveWindowRecord {
 public:
  ActiveWindowRecord(TestClient& client, Window active) : client_(client) {
    const unsigned long supported = client.Intern("_NET_ACTIVE_WINDOW");
    XChangeProperty(client.display(), client.root(), client.Intern("_NET_SUPPORTED"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&supported), 1);
    Set(active);
  }
  ~ActiveWindowRecord() {
    XDeleteProperty(client_.display(), client_.root(), client_.Intern("_NET_SUPPORTED"));
    XDeleteProperty(client_.display(), client_.root(), client_.Intern("_NET_ACTIVE_WINDOW"));
    XSync(client_.display(), False);
  }
  ActiveWindowRecord(const ActiveWindowRecord&) = delete;
  ActiveWindowRecord& operator=(const ActiveWindowRecord&) = delete;

  void Set(Window active) {
    const unsigned long window = active;
    XChangeProperty(client_.display(), client_.root(), client_.Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(client_.display(), False);
  }

 private:
  TestClient& client_;
};

// Xvfb's one output, "screen", resized by xrandr; back at the size the server
// started with when this goes, whatever way the test ends.
class ScreenResize {
 public:
  explicit ScreenResize(Display* display)
      : width_(DisplayWidth(display, DefaultScreen(display))),
        height_(DisplayHeight(display, DefaultScreen(display))) {}
  ~ScreenResize() { EXPECT_TRUE(Restore()) << "the screen's size is not back"; }
  ScreenResize(const ScreenResize&) = delete;
  ScreenResize& operator=(const ScreenResize&) = delete;

  // xrandr ARGUMENTS: whether it did it.
  static bool Resize(const std::string& arguments) {
    return std::system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  }
  // Back at the size the server started with.
  bool Restore() const {
    return Resize("--fb " + std::to_string(width_) + "x" + std::to_string(height_) +
                  " --output screen --auto");
  }

 private:
  int width_;
  int height_;
};

}  // namespace x11test
