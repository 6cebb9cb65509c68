// The display scale the user chose for the X desktop.
#pragma once

namespace desktop::x11 {

// The `Xft.dpi` resource of a resource database's text (the RESOURCE_MANAGER
// property of the root window, as the desktop's settings daemon publishes it:
// 144 at 150 %), rounded to a whole DPI; 96 when it is missing or makes no sense.
int XftDpiOf(const char* resources);

// The desktop's DPI, read once from the platform connection's resources; 96
// without a server. The screen's physical size is not used: many servers
// (Xvfb, remote ones) report one that has nothing to do with the monitor.
int DesktopDpi();

}  // namespace desktop::x11
