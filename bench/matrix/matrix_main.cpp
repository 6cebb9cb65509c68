// matrix_cell: runs one cell of the catch-rate matrix and prints it as one
// JSON line. Pond options as the pond hosts take them (the pond's own
// reader: one it does not know is refused), and
//   --casts=N         casts in the cell (30)
//   --capture-us=N    virtual cost of one screen capture, in microseconds (3000)
//   --replay          also replay the watch under the other bite rules
//   --replay-only     the replay alone
// bench/matrix/matrix.py runs the cells and writes docs/matrix.md and docs/matrix.png.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench/matrix/matrix_cell.h"
#include "pond/pond_options.h"

int main(int argc, char** argv) {
  matrix::CellOptions options;
  pond::PondCommandLine pondLine;
  bool replay = false, only = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    const auto number = [&](std::string_view prefix, int lowest) -> std::optional<int> {
      if (arg.substr(0, prefix.size()) != prefix) return std::nullopt;
      char* end = nullptr;
      const std::string text(arg.substr(prefix.size()));
      const long value = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || value < lowest || value > 1'000'000) {
        std::fprintf(stderr, "matrix_cell: bad value in %s\n", argv[k]);
        std::exit(2);
      }
      return int(value);
    };
    if (auto casts = number("--casts=", 1)) {
      options.Casts = *casts;
    } else if (auto cost = number("--capture-us=", 1)) {
      options.CaptureMicros = *cost;
    } else if (arg == "--replay") {
      replay = true;
    } else if (arg == "--replay-only") {
      replay = only = true;
    } else {
      // The pond's options, read by the pond's own reader.
      switch (pond::ReadPondArgument(arg, pondLine)) {
        case pond::ArgumentRead::Taken:
          break;
        case pond::ArgumentRead::Malformed:
          std::fprintf(stderr, "matrix_cell: %s\n", pondLine.Error.c_str());
          return 2;
        case pond::ArgumentRead::NotAPondOption:
          std::fprintf(stderr, "matrix_cell: unknown option %s\n", argv[k]);
          return 2;
      }
    }
  }
  if (!pond::SettlePondOptions(pondLine)) {
    std::fprintf(stderr, "matrix_cell: %s\n", pondLine.Error.c_str());
    return 2;
  }
  options.Pond = pondLine.Options;
  std::string line = "{";
  if (!only) line += matrix::ToJson(matrix::RunCell(options)) + (replay ? "," : "");
  if (replay) line += matrix::ToJson(matrix::ReplayRules(options));
  line += "}";
  std::printf("%s\n", line.c_str());
  return 0;
}
