// pond: the practice pond on its own, on an X display, to try the tool without
// the game. Options: --seed=N --bobber=WxH --bite-min=MS --bite-max=MS
// At the end (window closed, SIGTERM or SIGINT) it prints its statistics as
// one JSON line on the standard output; SIGUSR1 prints them as they stand.
#include <signal.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pond/x11/pond_window.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_report = 0;

// Reads one "--name=value" argument into the options; others are ignored.
void ApplyArgument(const std::string& arg, pond::PondOptions& o) {
  const auto number = [&](std::size_t from) { return int(std::strtol(arg.c_str() + from, nullptr, 10)); };
  auto starts = [&](const char* prefix) { return arg.rfind(prefix, 0) == 0; };
  if (starts("--seed=")) {
    o.Seed = std::uint32_t(std::strtoul(arg.c_str() + 7, nullptr, 10));
  } else if (starts("--bobber=")) {
    char* end = nullptr;
    const long w = std::strtol(arg.c_str() + 9, &end, 10);
    if (end && (*end == 'x' || *end == 'X')) {
      const long h = std::strtol(end + 1, nullptr, 10);
      if (w > 0 && h > 0) {
        o.BobberWidth = int(w);
        o.BobberHeight = int(h);
      }
    }
  } else if (starts("--bite-min=")) {
    o.BiteDelayMinMs = number(11);
  } else if (starts("--bite-max=")) {
    o.BiteDelayMaxMs = number(11);
  }
}

void PrintStats(const pond::PondWindow& pond) {
  std::printf("%s\n", pond::StatsToJson(pond.Stats()).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  pond::PondOptions options;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  options.Seed = std::uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
  for (int k = 1; k < argc; ++k) ApplyArgument(argv[k], options);
  if (options.BiteDelayMaxMs < options.BiteDelayMinMs) options.BiteDelayMaxMs = options.BiteDelayMinMs;

  struct sigaction action {};
  action.sa_handler = [](int signal) { (signal == SIGUSR1 ? g_report : g_stop) = 1; };
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGUSR1}) sigaction(signal, &action, nullptr);

  pond::PondWindow pond(options);
  const int status = pond.Run([] { return g_stop != 0; },
                              [&] {
                                if (g_report == 0) return;
                                g_report = 0;
                                PrintStats(pond);
                              });
  if (status != 0) {
    std::fprintf(stderr, "pond: no X display\n");
    return status;
  }
  PrintStats(pond);
  return 0;
}
