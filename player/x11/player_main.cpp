// tolvank-player: the user's gestures for the scripts (the demo, the matrix's
// spot checks), from the same code the tests and the benchmark host use.
//   tolvank-player ctrl-f1                 Ctrl+F1 once no modifier is held
//   tolvank-player wait-window TITLE SECS  prints the id of the shown window
//   tolvank-player wait-gone TITLE SECS    until no window so titled shows
//   tolvank-player count TITLE L T R B RRGGBB
//                                          pixels of that colour in the client area
//   tolvank-player close TITLE             the window manager's close request
// Status 0 when done, 1 when the wait ran out or no window is so titled, 2 on
// bad arguments or without a display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/x11/player.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tolvank-player ctrl-f1 | wait-window TITLE SECONDS | wait-gone TITLE SECONDS |"
               " count TITLE LEFT TOP RIGHT BOTTOM RRGGBB | close TITLE\n");
  return 2;
}

bool Number(const char* text, long& value, int base = 10) {
  char* end = nullptr;
  value = std::strtol(text, &end, base);
  return *text != 0 && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "tolvank-player: no X display\n");
    return 2;
  }
  int status = 0;
  long seconds = 0;
  if (command == "ctrl-f1" && argc == 2) {
    if (!player::PressCtrlF1(display)) std::fprintf(stderr, "tolvank-player: a modifier stayed down\n");
  } else if (command == "wait-window" && argc == 4 && Number(argv[3], seconds)) {
    const Window found = player::WaitWindow(display, argv[2], static_cast<int>(seconds * 1000));
    if (found != 0) std::printf("%lu\n", found);
    status = found != 0 ? 0 : 1;
  } else if (command == "wait-gone" && argc == 4 && Number(argv[3], seconds)) {
    status = player::WaitGone(display, argv[2], static_cast<int>(seconds * 1000)) ? 0 : 1;
  } else if (command == "count" && argc == 8) {
    long v[4] = {};
    long rgb = 0;
    for (int k = 0; k < 4; ++k) {
      if (!Number(argv[3 + k], v[k])) status = 2;
    }
    if (!Number(argv[7], rgb, 16)) status = 2;
    const Window window = player::ShownWindow(display, argv[2]);
    if (status == 0 && window != 0) {
      const player::Box box{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
      std::printf("%d\n", player::CountColour(display, window, box, std::uint32_t(rgb)));
    } else if (status == 0) {
      status = 1;
    }
  } else if (command == "close" && argc == 3) {
    const Window window = player::ShownWindow(display, argv[2]);
    player::RequestClose(display, window);
    status = window != 0 ? 0 : 1;
  } else {
    status = Usage();
  }
  if (status == 2 && command == "count") Usage();
  XCloseDisplay(display);
  return status;
}
