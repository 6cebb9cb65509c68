// Events of a connection, each to the part that registered for it.
#include "desktop/x11/event_pump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace desktop::x11 {

namespace {

struct Entry {
  std::uint64_t Id = 0;
  Display* Connection = nullptr;
  int Type = 0;
  Window Subject = None;
  std::function<void(const XEvent&)> Handler;
};

struct Listeners {
  std::uint64_t last = 0;
  std::vector<Entry> entries;
};

Listeners& L() {
  static Listeners listeners;
  return listeners;
}

void Dispatch(const XEvent& event) {
  // The keyboard's mapping is the connection's, for every part that turns keys into codes.
  if (event.type == MappingNotify) {
    XMappingEvent mapping = event.xmapping;
    XRefreshKeyboardMapping(&mapping);
  }
  const Window subject = SubjectOf(event);
  // Chosen first and looked up again before each call: a handler may remove
  // a listener (or add one, which hears the next event).
  std::vector<std::uint64_t> chosen;
  for (const Entry& e : L().entries) {
    if (e.Connection == event.xany.display && e.Type == event.type &&
        (e.Subject == None || e.Subject == subject))
      chosen.push_back(e.Id);
  }
  for (std::uint64_t id : chosen) {
    auto& entries = L().entries;
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.Id == id; });
    if (it == entries.end()) continue;
    const auto handler = it->Handler;  // a copy: the handler may remove its own listener
    handler(event);
  }
}

}  // namespace

Window SubjectOf(const XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      return event.xconfigure.window;
    case DestroyNotify:
      return event.xdestroywindow.window;
    case UnmapNotify:
      return event.xunmap.window;
    case MapNotify:
      return event.xmap.window;
    case ReparentNotify:
      return event.xreparent.window;
    case GravityNotify:
      return event.xgravity.window;
    case CirculateNotify:
      return event.xcirculate.window;
    default:
      return event.xany.window;
  }
}

EventListener::EventListener(Display* display, int type, Window window,
                             std::function<void(const XEvent&)> handler)
    : id_(++L().last) {
  L().entries.push_back({id_, display, type, window, std::move(handler)});
}

EventListener::~EventListener() {
  std::erase_if(L().entries, [this](const Entry& e) { return e.Id == id_; });
}

int PumpEvents(Display* display) {
  if (display == nullptr) return 0;
  int taken = 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    ++taken;
    Dispatch(event);
  }
  return taken;
}

}  // namespace desktop::x11
