// Linux entry of the program: everything else is in the core. The one
// argument it answers, --version, is for package tools and bug reports; any
// other is ignored, as on Windows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/tolvank_project.h"
#include "desktop/x11/connection.h"
#include "tolvank_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tolvank %s\n", TOLVANK_VERSION);
    return 0;
  }
  // Without an X server there is no game to see (a Wayland desktop without
  // Xwayland, a text console, a game on Wine's own Wayland driver).
  if (desktop::x11::Connection() == nullptr) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      std::fprintf(stderr,
                   "tolvank: no X display (DISPLAY is not set): it needs an X11 session or Xwayland\n");
    } else {
      std::fprintf(stderr, "tolvank: cannot open the X display \"%s\": it needs an X11 session or Xwayland\n",
                   display);
    }
    return 1;
  }
  return Tolvank_project();
}
