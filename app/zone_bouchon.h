// The middle of the bobber zone: where the hook clicks, and where the search
// starts again on a zone too small to watch.
#pragma once

#include "desktop/types.h"

// Each coordinate is the first edge plus half the span (Right and Bottom
// inside), halved toward zero on 64-bit values so that no zone overflows.
TPoint MilieuZone(const TRect& zone);
