// The toolkit's hooks as the platform operations call them.
#include "desktop/x11/toolkit_hooks.h"

#include "desktop/x11/handles.h"

namespace desktop::x11 {

namespace {
ToolkitHooks g_hooks;
}  // namespace

void SetToolkitHooks(const ToolkitHooks& hooks) { g_hooks = hooks; }

void ToolkitWait() {
  if (g_hooks.Wait != nullptr) g_hooks.Wait();
}

void ToolkitScreenRead(const TRect& area) {
  if (g_hooks.ScreenRead != nullptr) g_hooks.ScreenRead(area);
}

void ToolkitScreenDraw() {
  if (g_hooks.ScreenDraw != nullptr) g_hooks.ScreenDraw();
}

Handle XWindowOf(Handle handle) {
  if (KindOf(handle) != HandleKind::Form) return handle;
  return g_hooks.WindowOfForm != nullptr ? g_hooks.WindowOfForm(handle) : 0;
}

}  // namespace desktop::x11
