// The cursor capture against a window of another thread: the practice pond,
// whose cursor changes over its bobber. The checksum of the captured cursor
// must differ over the bobber and be the same everywhere else, every time.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/tolvank_unit.h"
#include "desktop/forms.h"
#include "pond/hosted_pond.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  if (!ok) ++failures;
}

}  // namespace

int main() {
  pond::PondOptions options;
  options.Seed = 3;
  options.BiteDelayMinMs = options.BiteDelayMaxMs = 60000;  // the bobber stays still
  auto pond = pond::StartPond(options);
  if (!pond) {
    std::printf("FAIL: the pond did not start\n");
    return 1;
  }
  const auto window = reinterpret_cast<HWND>(pond->Window());
  Check(::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId(),
        "the pond runs on another thread");
  ::SetForegroundWindow(window);
  ::Sleep(200);
  ::keybd_event('Y', 0, 0, 0);
  ::keybd_event('Y', 0, KEYEVENTF_KEYUP, 0);
  TRect bobber{};
  for (int i = 0; i < 100 && bobber.Right == bobber.Left; ++i) {
    ::Sleep(50);
    bobber = pond->BobberOnScreen();
  }
  Check(bobber.Right > bobber.Left, "the cast shows a bobber");

  TForm1 form;  // SommeDeControle reads nothing of the window
  TBitmap bmp;
  bmp.SetSize(32, 32);
  // Five captures at one point, the pointer left there.
  const auto captures = [&](int x, int y) {
    ::SetCursorPos(x, y);
    ::Sleep(60);
    std::vector<std::int32_t> sums;
    for (int i = 0; i < 5; ++i) {
      DrawCursor(bmp);
      sums.push_back(form.SommeDeControle(bmp));
      ::Sleep(20);
    }
    std::printf("(%d, %d): %d %d %d %d %d\n", x, y, sums[0], sums[1], sums[2], sums[3], sums[4]);
    return sums;
  };
  const auto steady = [](const std::vector<std::int32_t>& sums) {
    for (std::int32_t s : sums)
      if (s != sums[0]) return false;
    return true;
  };
  const int cx = (bobber.Left + bobber.Right) / 2, cy = (bobber.Top + bobber.Bottom) / 2;
  const auto water1 = captures(bobber.Left > 200 ? bobber.Left - 100 : bobber.Right + 100, cy);
  const auto centre = captures(cx, cy);
  const auto corner = captures(bobber.Left + 1, bobber.Top + 1);
  const auto water2 = captures(cx, bobber.Bottom + 80);
  const auto again = captures(cx, cy);
  Check(steady(water1) && steady(water2) && steady(centre) && steady(corner) && steady(again),
        "the same cursor gives the same checksum capture after capture");
  Check(water1[0] == water2[0], "the same checksum everywhere off the bobber");
  Check(centre[0] != water1[0], "another checksum over the bobber");
  Check(corner[0] == centre[0] && again[0] == centre[0], "the same checksum anywhere over the bobber");
  pond->Stop();
  std::printf("%d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
