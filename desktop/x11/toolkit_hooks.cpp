// The toolkit's hook as the platform operations call it.
#include "desktop/x11/toolkit_hooks.h"

#include "desktop/x11/handles.h"

namespace desktop::x11 {

namespace {
ToolkitHooks g_hooks;
}  // namespace

void SetToolkitHooks(const ToolkitHooks& hooks) { g_hooks = hooks; }

Handle XWindowOf(Handle handle) {
  if (KindOf(handle) != HandleKind::Form) return handle;
  return g_hooks.WindowOfForm != nullptr ? g_hooks.WindowOfForm(handle) : 0;
}

}  // namespace desktop::x11
