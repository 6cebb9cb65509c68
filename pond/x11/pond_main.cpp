// pond: the practice pond on its own, on an X display, to try the tool without
// the game. It takes the options every pond takes (pond/pond_options.h); with
// --stats=FILE it keeps its statistics in FILE (pond/pond_stats.h). It ends
// when its window is closed, or on SIGTERM or SIGINT; a command line it
// refuses ends it at once with status 2 and a line on the standard error.
#include <signal.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pond/pond_options.h"
#include "pond/x11/pond_window.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

}  // namespace

int main(int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto seed = std::uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
  const pond::PondCommandLine line = pond::ParsePondCommandLine({argv + 1, argv + argc}, seed);
  if (!line.Error.empty()) {
    std::fprintf(stderr, "pond: %s\n", line.Error.c_str());
    return pond::kBadOptionStatus;
  }

  struct sigaction action {};
  action.sa_handler = [](int) { g_stop = 1; };
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);

  pond::PondWindow pond(line.Options);
  if (!line.StatsPath.empty() && !pond.KeepStatsIn(line.StatsPath)) {
    std::fprintf(stderr, "pond: cannot write the statistics to %s\n", line.StatsPath.c_str());
    return pond::kBadOptionStatus;
  }
  if (pond.Run([] { return g_stop != 0; }, {}) != 0) {
    std::fprintf(stderr, "pond: no X display\n");
    return 1;
  }
  return 0;
}
