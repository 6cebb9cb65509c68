// Where another client's top-level window is on the screen and how its
// pixels are laid out, kept up to date from its ConfigureNotify events (the
// event pump hands them over): reading or drawing at a screen position in it
// costs no round trip to ask where it is.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "desktop/types.h"
#include "desktop/x11/event_pump.h"

namespace desktop::x11 {

class WindowPlace {
 public:
  explicit WindowPlace(Display* display) : display_(display) {}
  WindowPlace(const WindowPlace&) = delete;
  WindowPlace& operator=(const WindowPlace&) = delete;

  // Follows `window` from now on: asks the server once where it is and what
  // its visual is, and hears its moves after that. None follows nothing.
  void Follow(Window window);
  Window Followed() const { return window_; }

  // Takes the moves the connection has brought (no round trip). Only a move
  // inside a parent other than the root (a window manager's frame), which the
  // event does not place on the screen, costs one question to the server.
  // False when no window is followed or it was destroyed.
  bool Update();

  // The window's (0, 0) on the screen, and its inside size.
  TPoint Origin() const { return origin_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Visual* WindowVisual() const { return visual_; }
  int Depth() const { return depth_; }

 private:
  void Configured(const XConfigureEvent& event);
  bool AskWhere();

  Display* display_;
  Window window_ = None;
  Window parent_ = None;
  bool gone_ = false;
  bool stale_ = false;  // moved where only the server can say
  TPoint origin_{};
  int width_ = 0;
  int height_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  std::optional<EventListener> configured_;
  std::optional<EventListener> reparented_;
  std::optional<EventListener> destroyed_;
};

}  // namespace desktop::x11
