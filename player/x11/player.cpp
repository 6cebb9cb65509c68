/*
 * Plays the user of an X11 program from outside: finds its windows by title, presses Ctrl+F1
 * through XTEST, reads pixels and asks a window to close. Lookups go from a list of candidate
 * windows to those with the title, then to a viewable one, and the waits poll that last step.
 * Pixel reads take the root or the window itself as their source. Xlib's error handler is global
 * to the process, so each swap is undone after an XSync that has brought in the errors of earlier
 * requests.
 */
#include "player/x11/player.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace player {
namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The condition is tested before the clock, so it runs at least once even with 0 milliseconds, and
// a slow test can overrun the limit.
template <class Done>
bool WaitUntil(Done done, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Pause(10);
  }
  return true;
}

std::vector<Window> WindowList(Display* display, Window window, const char* property) {
  std::vector<Window> windows;
  ::Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1 << 16, False, XA_WINDOW,
                         &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so a 32-bit
      // element type would misread the list.
      const auto* ids = reinterpret_cast<const unsigned long*>(data);
      windows.assign(ids, ids + items);
    }
    XFree(data);
  }
  return windows;
}

// The window's title: _NET_WM_NAME (UTF-8) where it has one, else WM_NAME.
bool Titled(Display* display, Window window, const char* title) {
  ::Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    const bool same = format == 8 && std::string(reinterpret_cast<const char*>(data), items) == title;
    XFree(data);
    // A non-empty _NET_WM_NAME settles the answer even when it differs; WM_NAME counts only when
    // the first is absent, empty or of another type.
    if (items > 0) return same;
  }
  char* name = nullptr;
  bool same = false;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    same = std::strcmp(name, title) == 0;
    XFree(name);
  }
  return same;
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display, window, &a) != 0 && a.map_state == IsViewable;
}

// A window gone while looked at is no error here.
int failedRequests = 0;
// Returning lets the program go on, where Xlib's default handler would end the process.
int CountError(Display*, XErrorEvent*) {
  ++failedRequests;
  return 0;
}

}  // namespace

bool ModifierHeld(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return false;
  bool held = false;
  // The map holds max_keypermod keycodes for each of 8 modifiers, with 0 in unused slots. The
  // keymap has one bit per keycode: code 50 is bit 2 of byte 6. Only keys held down count, not a
  // lock left on.
  for (int k = 0; k < 8 * map->max_keypermod; ++k) {
    const KeyCode code = map->modifiermap[k];
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) held = true;
  }
  XFreeModifiermap(map);
  return held;
}

bool PressCtrlF1(Display* display) {
  const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode f1 = XKeysymToKeycode(display, XK_F1);
  // A click holds Shift for some 120 ms: two seconds are plenty.
  bool free = false;
  for (int tries = 0;; ++tries) {
    // The grab keeps other clients from pressing a modifier between the check and the fake keys.
    // It is let go before each pause, or the program could not release its Shift, but kept on
    // leaving the loop, even after the last failed try.
    XGrabServer(display);
    free = !ModifierHeld(display);
    if (free || tries == 200) break;
    XUngrabServer(display);
    XSync(display, False);
    Pause(10);
  }
  XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(display, f1, True, CurrentTime);
  XTestFakeKeyEvent(display, f1, False, CurrentTime);
  XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
  XUngrabServer(display);
  XSync(display, False);
  return free;
}

bool IsCtrlF1Key(Display* display, unsigned keycode) {
  return keycode == XKeysymToKeycode(display, XK_Control_L) || keycode == XKeysymToKeycode(display, XK_F1);
}

std::vector<Window> WindowsTitled(Display* display, const char* title) {
  const Window root = DefaultRootWindow(display);
  std::vector<Window> candidates = WindowList(display, root, "_NET_CLIENT_LIST");
  // Without a client list, as when no window manager runs, the root's direct children are the
  // top-level windows.
  if (candidates.empty()) {
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
      candidates.assign(children, children + count);
      XFree(children);
    }
  }
  auto* previous = XSetErrorHandler(&CountError);
  std::vector<Window> found;
  for (const Window w : candidates) {
    if (Titled(display, w, title)) found.push_back(w);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

Window ShownWindow(Display* display, const char* title) {
  // WindowsTitled swaps the handler too, but puts this one back, so the Viewable calls stay
  // covered if a window vanishes.
  auto* previous = XSetErrorHandler(&CountError);
  Window shown = 0;
  for (const Window w : WindowsTitled(display, title)) {
    if (Viewable(display, w)) {
      shown = w;
      break;
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return shown;
}

Window WaitWindow(Display* display, const char* title, int milliseconds) {
  Window found = 0;
  WaitUntil([&] { return (found = ShownWindow(display, title)) != 0; }, milliseconds);
  return found;
}

// A window that is merely unmapped counts as gone, since only viewable ones are looked for.
bool WaitGone(Display* display, const char* title, int milliseconds) {
  return WaitUntil([&] { return ShownWindow(display, title) == 0; }, milliseconds);
}

bool RootHasPixels(Display* display) {
  // The other functions leave their errors in the count, so it starts from zero here.
  failedRequests = 0;
  auto* previous = XSetErrorHandler(&CountError);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image != nullptr) XDestroyImage(image);
  return image != nullptr && failedRequests == 0;
}

// Right and Bottom are exclusive: Left 10 and Right 13 read columns 10 to 12. The pixels come row
// by row; a refused read, such as a box reaching outside the window, gives an empty vector, not a
// clipped one.
std::vector<std::uint32_t> ReadWindow(Display* display, Window window, const Box& box) {
  std::vector<std::uint32_t> pixels;
  if (window == 0 || box.Right <= box.Left || box.Bottom <= box.Top) return pixels;
  auto* previous = XSetErrorHandler(&CountError);
  XImage* image = XGetImage(display, window, box.Left, box.Top, static_cast<unsigned>(box.Right - box.Left),
                            static_cast<unsigned>(box.Bottom - box.Top), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return pixels;
}

std::vector<std::uint32_t> ReadClient(Display* display, Window window, const Box& box) {
  if (!RootHasPixels(display)) return ReadWindow(display, window, box);
  const Window root = DefaultRootWindow(display);
  int x = 0;
  int y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  // With the window's corner at (100, 50), a box from (10, 20) to (30, 40) becomes (110, 70) to
  // (130, 90) on the root. Read there, whatever covers the window is in the pixels as well.
  return ReadWindow(display, root, {x + box.Left, y + box.Top, x + box.Right, y + box.Bottom});
}

// The match is exact and the pixels have their top byte cleared, so rgb must be 0x00RRGGBB; a
// failed read counts 0.
int CountColour(Display* display, Window window, const Box& box, std::uint32_t rgb) {
  const auto pixels = ReadClient(display, window, box);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

void RequestClose(Display* display, Window window) {
  if (window == 0) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window. It only asks:
  // the window may still be there on return.
  XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
}

}  // namespace player
