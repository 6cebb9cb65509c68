// The toolkit's own timers and the message loop's dispatch order (toolkit.h),
// the same on every desktop that has no timers of its own.
#include <algorithm>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/toolkit.h"

namespace toolkit {

namespace {

struct TQueued {
  TTimer* timer = nullptr;
  bool counting = false;  // set and not killed since
  std::uint64_t due = 0;  // tick count of the next tick
};
std::vector<TQueued> g_queued;  // in the order the timers were first set

TQueued* Find(const TTimer& timer) {
  auto it =
      std::find_if(g_queued.begin(), g_queued.end(), [&](const TQueued& q) { return q.timer == &timer; });
  return it == g_queued.end() ? nullptr : &*it;
}

// One tick per due timer, in the order they were set. True when some ran.
bool DeliverDueTicks() {
  bool delivered = false;
  std::vector<TTimer*> timers;  // a handler may set, kill or destroy timers
  for (const TQueued& q : g_queued) timers.push_back(q.timer);
  for (TTimer* timer : timers) {
    TQueued* q = Find(*timer);
    if (q == nullptr || !q->counting) continue;
    const std::uint64_t now = desktop::GetTickCount64();
    if (now < q->due) continue;
    // The tick is taken off the queue before it runs; the next one falls on
    // the timer's own beat, after now.
    const auto interval = static_cast<std::uint64_t>(timer->Interval());
    q->due += (now - q->due) / interval * interval + interval;
    delivered = true;
    DeliverTimer(*timer);
  }
  return delivered;
}

}  // namespace

void QueueTimer(TTimer& timer) {
  if (timer.Interval() <= 0) return StopQueuedTimer(timer);
  TQueued* q = Find(timer);
  if (q == nullptr) q = &g_queued.emplace_back(TQueued{.timer = &timer});
  q->counting = true;
  q->due = desktop::GetTickCount64() + static_cast<std::uint64_t>(timer.Interval());
}

void StopQueuedTimer(TTimer& timer) {
  if (TQueued* q = Find(timer)) q->counting = false;
}

void ForgetTimer(TTimer& timer) {
  std::erase_if(g_queued, [&](const TQueued& q) { return q.timer == &timer; });
}

std::optional<std::uint64_t> NextTickDue() {
  std::optional<std::uint64_t> next;
  for (const TQueued& q : g_queued) {
    if (q.counting) next = std::min(next.value_or(q.due), q.due);
  }
  return next;
}

void PaintChangedLabels() {
  if (Application == nullptr) return;
  std::vector<TForm*> forms;
  for (const auto& form : Application->Forms()) forms.push_back(form.get());
  for (TForm* form : forms) {
    if (form->Visible()) form->ForEach<TLabel>([](TLabel& label) { label.Repaint(); });
  }
}

void DispatchWaiting() {
  native::DispatchWaiting();
  if (DeliverDueTicks()) PaintChangedLabels();
}

}  // namespace toolkit
