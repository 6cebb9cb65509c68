// What the toolkit drew but has not put on the screen yet (it paces its
// drawing to the screen's frames) comes out before the program waits, draws
// on the screen or reads it there: the platform operations call these. The
// toolkit installs its own way; without one they do nothing.
#pragma once

#include "desktop/types.h"

namespace desktop::x11 {

struct ToolkitDrawing {
  void (*ShowPending)() = nullptr;
  // Only if the screen rectangle meets a window with drawing not yet shown.
  void (*ShowPendingOver)(const TRect& screenRect) = nullptr;
};

void SetToolkitDrawing(const ToolkitDrawing& drawing);

void ShowToolkitDrawing();
void ShowToolkitDrawingOver(const TRect& screenRect);

}  // namespace desktop::x11
