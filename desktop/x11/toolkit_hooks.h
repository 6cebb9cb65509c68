// What the platform operations need from the toolkit, which lives above them:
// the X window of a form's handle. The toolkit installs it; without a toolkit
// (the platform layer's own tests) a form's handle names no window. (The
// drawing rule needs no hook: screen_calls.cpp applies it around the calls.)
#pragma once

#include "desktop/types.h"

namespace desktop::x11 {

struct ToolkitHooks {
  // A form's X window: it exists only while the form is shown; 0 otherwise.
  unsigned long (*WindowOfForm)(Handle form) = nullptr;
};

void SetToolkitHooks(const ToolkitHooks& hooks);

// The X window a handle names: itself, or for a form's handle its window.
Handle XWindowOf(Handle handle);

}  // namespace desktop::x11
