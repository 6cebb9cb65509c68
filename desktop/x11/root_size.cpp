// The root's size from its ConfigureNotify events.
#include "desktop/x11/root_size.h"

#include "desktop/x11/connection.h"

namespace desktop::x11 {

RootSizeWatch::RootSizeWatch(Display* display) : display_(display) {
  if (display == nullptr) return;
  const Window root = DefaultRootWindow(display);
  size_ = {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  listener_.emplace(display, ConfigureNotify, root, [this](const XEvent& event) {
    size_ = {event.xconfigure.width, event.xconfigure.height};
  });
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, root, &attributes) != 0) {
    // Added to whatever this connection already hears from the root.
    XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
  }
  // Read after the selection: a change in between comes as an event as well.
  Window rootReturn = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth) != 0 &&
      !trap.Failed()) {
    size_ = {static_cast<int>(width), static_cast<int>(height)};
  }
}

ScreenSize RootSizeWatch::Update() {
  PumpEvents(display_);
  return size_;
}

}  // namespace desktop::x11
