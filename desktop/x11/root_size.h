// The root window's size, followed through its ConfigureNotify events.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "desktop/x11/event_pump.h"

namespace desktop::x11 {

struct ScreenSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// Xlib's DisplayWidth and DisplayHeight keep the size the connection was
// opened with; a watch follows the screen when it changes size (a new
// resolution, a game switching the video mode) through the root's
// ConfigureNotify events, which the connection's event pump hands it. It asks
// the server once, when made, and never waits for it after that.
class RootSizeWatch {
 public:
  explicit RootSizeWatch(Display* display);
  RootSizeWatch(const RootSizeWatch&) = delete;
  RootSizeWatch& operator=(const RootSizeWatch&) = delete;

  // The size as last heard of, at no cost.
  ScreenSize Size() const { return size_; }
  // Takes the changes the connection has brought: those queued (every reply
  // it waited for brought the events sent before it) and those the server has
  // sent since, read without waiting (no round trip). Events of the other
  // parts go to them.
  ScreenSize Update();

 private:
  Display* display_;
  ScreenSize size_;
  std::optional<EventListener> listener_;
};

}  // namespace desktop::x11
