// Linux entry of the program: everything else is in the core. The one
// argument it answers, --version, is for package tools and bug reports; any
// other is ignored, as on Windows.
#include <cstdio>
#include <cstring>

#include "app/tolvank_project.h"
#include "tolvank_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tolvank %s\n", TOLVANK_VERSION);
    return 0;
  }
  return Tolvank_project();
}
