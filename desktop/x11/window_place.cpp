// A window's place on the screen from its structure events.
#include "desktop/x11/window_place.h"

#include "desktop/x11/connection.h"

namespace desktop::x11 {

void WindowPlace::Follow(Window window) {
  configured_.reset();
  reparented_.reset();
  destroyed_.reset();
  window_ = window;
  gone_ = false;
  stale_ = false;
  if (display_ == nullptr || window == None) return;
  // Events from before the selection below are about an earlier window that
  // had the same id (ids come back once freed): not this one's.
  const unsigned long since = NextRequest(display_);
  configured_.emplace(display_, ConfigureNotify, window, [this, since](const XEvent& event) {
    if (event.xany.serial >= since) Configured(event.xconfigure);
  });
  reparented_.emplace(display_, ReparentNotify, window, [this, since](const XEvent& event) {
    if (event.xany.serial < since) return;
    parent_ = event.xreparent.parent;
    stale_ = true;
  });
  destroyed_.emplace(display_, DestroyNotify, window, [this, since](const XEvent& event) {
    if (event.xany.serial >= since) gone_ = true;
  });
  ErrorTrap trap(display_);
  // This connection's own selection on the window: the game's own is untouched.
  XSelectInput(display_, window, StructureNotifyMask);
  // Asked after the selection: a move in between comes as an event as well.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0 || trap.Failed()) {
    gone_ = true;
    return;
  }
  width_ = attributes.width;
  height_ = attributes.height;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  Window root = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, window, &root, &parent_, &children, &count) != 0 && children != nullptr)
    XFree(children);
  if (!AskWhere()) gone_ = true;
}

void WindowPlace::Configured(const XConfigureEvent& event) {
  width_ = event.width;
  height_ = event.height;
  // A window manager tells a framed window where it is on the screen with a
  // synthetic event (ICCCM 4.1.5); a real one is in the parent's coordinates.
  if (event.send_event || parent_ == DefaultRootWindow(display_)) {
    origin_ = {event.x + event.border_width, event.y + event.border_width};
  } else {
    stale_ = true;
  }
}

bool WindowPlace::AskWhere() {
  ErrorTrap trap(display_);
  int x = 0;
  int y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child) ||
      trap.Failed())
    return false;
  origin_ = {x, y};
  stale_ = false;
  return true;
}

bool WindowPlace::Update() {
  if (display_ == nullptr || window_ == None) return false;
  PumpEvents(display_);
  if (gone_) return false;
  if (stale_ && !AskWhere()) gone_ = true;
  return !gone_;
}

}  // namespace desktop::x11
