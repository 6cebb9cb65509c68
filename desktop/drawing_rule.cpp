// The drawing rule (toolkit.h): when what the program drew reaches the screen,
// trace lines included.
#include <algorithm>
#include <cstdint>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/toolkit.h"

namespace toolkit {

namespace {

struct TPending {
  std::uint64_t shownAt = 0;
  Handle window = 0;             // a window of the program with drawing not yet on the screen
  TRect rect{};                  // its screen rectangle when that drawing was made
  bool lines = false;            // some memo holds lines not yet in its control
  std::uint64_t linesDueAt = 0;  // when the earliest of them may go
};
TPending g_pending;

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

void ShowAll() {
  g_pending.window = 0;
  g_pending.shownAt = desktop::GetTickCount64();
  native::ShowOnScreen();
}

bool Due(const TMemo& memo, std::uint64_t now) {
  const std::optional<std::uint64_t> last = memo.LinesShownAt();
  return !last || now - *last >= kLinePaceMs;
}

// Lines into their controls: all of them when `all`, else those of the memos
// whose last batch is a pace old. True when some went.
bool ShowLines(bool all) {
  if (!g_pending.lines || Application == nullptr) return false;
  const std::uint64_t now = desktop::GetTickCount64();
  if (!all && now < g_pending.linesDueAt) return false;
  bool shown = false;
  g_pending.lines = false;
  g_pending.linesDueAt = UINT64_MAX;
  for (const auto& form : Application->Forms()) {
    form->ForEach<TMemo>([&](TMemo& memo) {
      if (memo.LinesShown() >= memo.LineCount()) return;
      if (all || Due(memo, now)) {
        memo.ShowLines();
        shown = true;
        return;
      }
      g_pending.lines = true;
      g_pending.linesDueAt = std::min(g_pending.linesDueAt, *memo.LinesShownAt() + kLinePaceMs);
    });
  }
  return shown;
}

}  // namespace

void LinesPending(TMemo& memo) {
  // The line goes at the next wait, read or draw: in a cycle that is mostly a
  // wait, whose time the batch then takes out of.
  const std::optional<std::uint64_t> last = memo.LinesShownAt();
  const std::uint64_t due = Due(memo, desktop::GetTickCount64()) ? 0 : *last + kLinePaceMs;
  g_pending.linesDueAt = g_pending.lines ? std::min(g_pending.linesDueAt, due) : due;
  g_pending.lines = true;
}

void ForgetPendingDrawing() { g_pending = {}; }

void ShowPendingDrawing(const TScreenEvent& event) {
  // New lines in a control are new drawing in its window: they show at once.
  const bool lines = ShowLines(event.Kind == TScreenEvent::Wait);
  switch (event.Kind) {
    case TScreenEvent::Wait:
      if (lines || g_pending.window != 0) ShowAll();
      return;
    case TScreenEvent::ScreenRead:
      if (lines || (g_pending.window != 0 && Overlap(event.Area, g_pending.rect))) ShowAll();
      return;
    case TScreenEvent::ScreenDraw:
      ShowAll();
      return;
    case TScreenEvent::WindowDraw: {
      const std::uint64_t now = desktop::GetTickCount64();
      if (lines || now - g_pending.shownAt >= kFrameMs ||
          (g_pending.window != 0 && g_pending.window != event.Window)) {
        ShowAll();
        return;
      }
      if (g_pending.window == 0) {
        g_pending.window = event.Window;
        desktop::GetWindowRect(event.Window, g_pending.rect);
      }
      return;
    }
  }
}

}  // namespace toolkit
