// matrix_cell: runs one cell of the catch-rate matrix and prints it as one
// JSON line. Pond options as the pond hosts take them, and
//   --casts=N         casts in the cell (30)
//   --capture-us=N    virtual cost of one screen capture, in microseconds (3000)
//   --replay          also replay the watch under the other bite rules
// bench/matrix/matrix.py runs the cells and writes docs/matrix.md and docs/matrix.png.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench/matrix/matrix_cell.h"
#include "bench/matrix/pond_arguments.h"

int main(int argc, char** argv) {
  matrix::CellOptions options;
  bool replay = false;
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
    } else if (!matrix::ApplyPondArgument(arg, options.Pond)) {
      std::fprintf(stderr, "matrix_cell: unknown option %s\n", argv[k]);
      return 2;
    }
  }
  const matrix::CellResult result = matrix::RunCell(options);
  std::string line = "{" + matrix::ToJson(result);
  if (replay) line += "," + matrix::ToJson(matrix::ReplayRules(options));
  line += "}";
  std::printf("%s\n", line.c_str());
  return 0;
}
