// The toolkit's drawing hooks as the platform operations call them.
#include "desktop/x11/toolkit_drawing.h"

namespace desktop::x11 {

namespace {
ToolkitDrawing g_drawing;
}  // namespace

void SetToolkitDrawing(const ToolkitDrawing& drawing) { g_drawing = drawing; }

void ShowToolkitDrawing() {
  if (g_drawing.ShowPending != nullptr) g_drawing.ShowPending();
}

void ShowToolkitDrawingOver(const TRect& screenRect) {
  if (g_drawing.ShowPendingOver != nullptr) g_drawing.ShowPendingOver(screenRect);
}

}  // namespace desktop::x11
