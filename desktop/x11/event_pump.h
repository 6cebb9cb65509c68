// The one reader of a connection's events. Several parts of the platform
// layer hear the server on the same connection (the hotkeys their key
// presses, the screen reader the root's size and the game window's moves);
// whoever happens to take events off it, each event goes to the part that
// registered for it and to no other. Nothing else may read that connection's
// events (XNextEvent, XCheckIfEvent...).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>

namespace desktop::x11 {

// The window an event is about: the window configured, destroyed, mapped...
// for structure events (a selection on a parent brings its children's too),
// the window the event was reported to for the others.
Window SubjectOf(const XEvent& event);

// While it lives, events of `type` about `window` on `display` go to
// `handler`; `window` None takes them whatever window they are about.
class EventListener {
 public:
  EventListener(Display* display, int type, Window window, std::function<void(const XEvent&)> handler);
  ~EventListener();
  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;

 private:
  std::uint64_t id_;
};

// Hands every event the connection holds (queued by Xlib, or waiting on its
// socket, read without blocking after a flush: no round trip) to its
// listeners; events nobody listens for are dropped. Returns how many events
// it took. Handlers may pump again or add and remove listeners.
int PumpEvents(Display* display);

}  // namespace desktop::x11
