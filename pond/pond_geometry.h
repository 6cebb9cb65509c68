// Where a pond's window lies and what follows from it. Each host measures its
// window its own way (the window system's frame, the X frame extents, the
// simulated desktop's frame) and hands the two rectangles here; the client
// size, the zone the bobber lands in and the change between screen and client
// coordinates are worked out once, the same for every host.
#pragma once

#include "desktop/types.h"

namespace pond {

// The central part of a window in which the bobber lands, from the window's
// outer rectangle (title bar and borders included), in the same coordinates:
// a quarter to three quarters across, a fifth to two fifths down.
TRect CentralZoneOf(const TRect& outer);

struct PondPlace {
  TRect Outer;   // the window with its frame, screen coordinates
  TRect Client;  // its client area, screen coordinates, Right/Bottom exclusive

  int ClientWidth() const;   // never below 0
  int ClientHeight() const;  // never below 0
  // The central zone of the outer rectangle, in client coordinates.
  TRect ZoneInClient() const;
  TPoint ToClient(TPoint screen) const;
  TRect ToScreen(const TRect& client) const;
  friend bool operator==(const PondPlace&, const PondPlace&) = default;
};

}  // namespace pond
