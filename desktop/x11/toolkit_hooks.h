// What the platform operations need from the toolkit, which lives above them:
// its drawing rule at every wait, screen read and screen draw, and the X
// window of a form's handle. The toolkit installs them; without a toolkit
// (the platform layer's own tests) they do nothing.
#pragma once

#include "desktop/types.h"

namespace desktop::x11 {

struct ToolkitHooks {
  void (*Wait)() = nullptr;                         // the GUI thread is about to block
  void (*ScreenRead)(const TRect& area) = nullptr;  // the screen's pixels in `area` are about to be read
  void (*ScreenDraw)() = nullptr;                   // drawing straight on the screen is done
  // A form's X window: it exists only while the form is shown; 0 otherwise.
  unsigned long (*WindowOfForm)(Handle form) = nullptr;
};

void SetToolkitHooks(const ToolkitHooks& hooks);

void ToolkitWait();
void ToolkitScreenRead(const TRect& area);
void ToolkitScreenDraw();
// The X window a handle names: itself, or for a form's handle its window.
Handle XWindowOf(Handle handle);

}  // namespace desktop::x11
