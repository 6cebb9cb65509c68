// The X11 tests' entry. Run as `--register-ctrl-f1`, it is the second copy
// of the program that tries to take Ctrl+F1: exit status 0 if it could, 1 if
// not, 2 without a display. A run where a test skipped ends with status 77
// (ctest's skip), or fails naming it where TOLVANK_REQUIRE_ALL=1: there
// every component is installed and a skip hides a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/platform.h"
#include "desktop/x11/connection.h"
#include "tests/x11/test_client.h"

namespace x11test {
std::string g_selfPath;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--register-ctrl-f1") == 0) {
    if (desktop::x11::Connection() == nullptr) return 2;
    return desktop::RegisterHotKey(0, 1, desktop::kModControl, desktop::kVkF1) ? 0 : 1;
  }
  x11test::g_selfPath = "/proc/self/exe";
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) x11test::g_selfPath.assign(path, static_cast<std::size_t>(n));
  ::testing::InitGoogleTest(&argc, argv);
  {
    x11test::TestClient client;
    if (client.display() != nullptr && !client.WaitForWindowManager()) {
      std::fprintf(stderr, "the window manager manages no window\n");
      return 1;
    }
  }
  const int status = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (status != 0 || run.skipped_test_count() == 0) return status;
  const char* requireAll = std::getenv("TOLVANK_REQUIRE_ALL");
  if (requireAll == nullptr || std::strcmp(requireAll, "1") != 0) return 77;
  for (int i = 0; i < run.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *run.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      if (test.result()->Skipped())
        std::fprintf(stderr, "skipped where every component is installed: %s.%s\n", suite.name(),
                     test.name());
    }
  }
  return 1;
}
