/*
 * Computes a zone's midpoint: edges 10 and 15 give 10 + 5 / 2 = 12.
 */
#include "zone_bouchon.h"

#include <cstdint>

TPoint MilieuZone(const TRect& zone) {
  const std::int64_t L = zone.Left, T = zone.Top;
  return {static_cast<std::int32_t>(L + (std::int64_t{zone.Right} - L) / 2),
          static_cast<std::int32_t>(T + (std::int64_t{zone.Bottom} - T) / 2)};
}
