// Xft.dpi from the server's resource database, as the desktop's own programs read it.
#include "desktop/x11/desktop_dpi.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "desktop/display_scale.h"
#include "desktop/x11/connection.h"

namespace desktop::x11 {

namespace {

// Scales from a quarter to ten times the designed size; anything else is a mistake.
constexpr double kLowestDpi = kDesignDpi / 4.0;
constexpr double kHighestDpi = kDesignDpi * 10.0;

}  // namespace

int XftDpiOf(const char* resources) {
  if (resources == nullptr || *resources == '\0') return kDesignDpi;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return kDesignDpi;
  int dpi = kDesignDpi;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr &&
      type != nullptr && std::strcmp(type, "String") == 0) {
    char* end = nullptr;
    const double read = std::strtod(value.addr, &end);
    const bool whole = end != value.addr && (*end == '\0' || *end == ' ' || *end == '\t');
    if (whole && read >= kLowestDpi && read <= kHighestDpi) dpi = static_cast<int>(std::lround(read));
  }
  XrmDestroyDatabase(database);
  return dpi;
}

int DesktopDpi() {
  static const int dpi = [] {
    Display* display = Connection();
    return display == nullptr ? kDesignDpi : XftDpiOf(XResourceManagerString(display));
  }();
  return dpi;
}

}  // namespace desktop::x11
