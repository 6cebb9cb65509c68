/*
 * Works out sizes, the landing zone and coordinate shifts from two screen rectangles, by
 * arithmetic on their edges alone.
 */
#include "pond/pond_geometry.h"

#include <algorithm>
#include <cstdint>

namespace pond {

TRect CentralZoneOf(const TRect& outer) {
  // 64 bits keep the edge differences and `3 * w` from overflowing. An outer rectangle of {0, 0,
  // 1024, 768} gives {256, 153, 768, 307}, fifths rounded down.
  const std::int64_t l = outer.Left, t = outer.Top, w = std::int64_t(outer.Right) - l,
                     h = std::int64_t(outer.Bottom) - t;
  return {std::int32_t(l + w / 4), std::int32_t(t + h / 5), std::int32_t(l + 3 * w / 4),
          std::int32_t(t + 2 * h / 5)};
}

int PondPlace::ClientWidth() const { return std::max(0, Client.Right - Client.Left); }

int PondPlace::ClientHeight() const { return std::max(0, Client.Bottom - Client.Top); }

TRect PondPlace::ZoneInClient() const {
  const TRect zone = CentralZoneOf(Outer);
  // Not clipped to the client area; the model does that when it places a bobber.
  return {zone.Left - Client.Left, zone.Top - Client.Top, zone.Right - Client.Left, zone.Bottom - Client.Top};
}

TPoint PondPlace::ToClient(TPoint screen) const { return {screen.X - Client.Left, screen.Y - Client.Top}; }

TRect PondPlace::ToScreen(const TRect& client) const {
  return {client.Left + Client.Left, client.Top + Client.Top, client.Right + Client.Left,
          client.Bottom + Client.Top};
}

}  // namespace pond
