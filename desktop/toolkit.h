// Where the toolkit's two halves meet; private to desktop/. The portable half
// (forms_common.cpp, drawing_rule.cpp) holds the toolkit's decisions and plain
// state. Each desktop's backend (win32/, x11/, sim/) makes the native calls of
// `toolkit::native` for it, and hands it what the window system delivers
// through the rules below, so that every desktop honours the same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "desktop/forms.h"
#include "desktop/types.h"

namespace toolkit {

// ---------------------------------------------------------------- rules

// The drawing rule: a wait, a screen read or a screen draw lets pending
// drawing reach the screen. Pending drawing is what the program drew into its
// own windows (label repaints, bitmaps, whole-window repaints, trace lines)
// that the window system has not put on the screen yet. Drawing repeated in a
// tight loop shows at the screen's pace, one frame, not at every call. Trace
// lines reach their control in batches: at the first of these events a batch
// period after the last batch, and every line at a wait; the program passes
// one at least every 50 ms while busy, so each line is on the screen within a
// quarter of a second. The portable half raises it itself: the platform calls
// that wait, read or draw the screen pass through screen_calls.cpp on their way
// to the backend's (system_calls.h), and the message loop's wait through
// TApplication::HandleMessage; a backend never calls it.
struct TScreenEvent {
  enum TKind {
    Wait,        // the GUI thread is about to block: a sleep, or waiting for a message
    ScreenRead,  // the screen's pixels in Area are about to be read
    ScreenDraw,  // drawing straight on the screen is done: its device context was released
    WindowDraw,  // something was just drawn into Window, one of the program's windows
  };
  TKind Kind = Wait;
  TRect Area{};       // ScreenRead
  Handle Window = 0;  // WindowDraw
};
void ShowPendingDrawing(const TScreenEvent& event);

inline constexpr std::uint64_t kFrameMs = 16;       // window drawing shows at this pace in a tight loop
inline constexpr std::uint64_t kLinePaceMs = 200;   // trace lines: at most one batch per this time
inline constexpr std::uint64_t kLineDelayMs = 250;  // and each one on the screen within this time
void LinesPending(TMemo& memo);                     // `memo` was given a line, for the next event
void ForgetPendingDrawing();                        // the application is gone

// The close rule: a close request (the user's, another program's, the end of
// the session) that arrives while an event handler runs, outside the message
// loop's dispatch (a sent message answered while the window system is asked to
// show drawing, say), is recorded and carried out at the next message
// handling. So a running handler (the fishing cycle) never loses what it uses,
// and the close handler runs once however many requests came.
void CloseRequested(TForm& form);

// Messages the window system delivers to a form that the backend does not
// handle natively: close requests, the end of the session, and the messages
// that reach the form's Dispatch (WM_USER and up, and WM_HOTKEY). True when
// the toolkit took the message (its answer in message.Result); false leaves it
// to the system's default handling.
bool TakeMessage(TForm& form, TMessage& message);
bool ReachesDispatch(std::uint32_t message);

// A tick of `timer` the window system delivered: runs its handler unless the
// timer is off or the application is ending.
void DeliverTimer(TTimer& timer);

// The toolkit's own timers (timer_queue.cpp), for a window system that has
// none (X11, the simulated desktop): its backend queues a timer where the
// system's timer would be set, stops it where it would be killed, and forgets
// it when the timer goes. A tick is due an interval after the timer was set,
// then on its own beat: a long busy stretch leaves one tick, not a burst. Due
// timers tick in the order they were first set. Win32's timers are the
// system's; their ticks come as messages.
void QueueTimer(TTimer& timer);  // a new count from now
void StopQueuedTimer(TTimer& timer);
void ForgetTimer(TTimer& timer);
std::optional<std::uint64_t> NextTickDue();  // tick count of the next tick; none when no timer counts

// The dispatch order of the message loop, as Windows hands messages out: what
// the window system has waiting (posted and sent messages, its own events and
// the paints they call for: native::DispatchWaiting), then one tick per due
// timer of the queue above, then the paints those ticks call for.
void DispatchWaiting();
// Labels whose caption or colour changed, on visible forms, painted as the
// window system paints them: a backend whose system does not paint them on
// its own calls it after the events it delivered.
void PaintChangedLabels();

// Event handlers of the program run inside this scope.
class THandlerScope {
 public:
  THandlerScope();
  ~THandlerScope();
  THandlerScope(const THandlerScope&) = delete;
  THandlerScope& operator=(const THandlerScope&) = delete;
};

// ---------------------------------------------------------------- native calls

// What each backend provides: native calls only, no decisions.
namespace native {

// Application and message loop.
void InitializeApplication();
void Quit();             // the message loop is to end
bool MayRun();           // false stops Run (the simulated desktop's guards)
void DispatchWaiting();  // every message and event already waiting, through the window procedure
void WaitForMessage();   // blocks until a new message arrives, leaves it queued
void ShowOnScreen();     // drawing this thread made reaches the screen now

// Forms.
void PaintForm(TForm& form);  // the whole window with its children, now
void PaintBitmap(TForm& form, int x, int y, const TBitmap& bitmap);
void MinimizeForm(TForm& form);

// Labels. `changed` is false when the same caption or colour is set again.
void CaptionSet(TLabel& label, bool changed);
void ColorSet(TLabel& label, bool changed);
void PaintLabel(TLabel& label);  // now, or held with the window's other drawing until it shows

// Memo: a line was appended (not yet in the control); its lines from `first`
// on go into the control; the control is emptied.
void MemoAppended(TMemo& memo);
void ShowMemoLines(TMemo& memo, std::size_t first);
void ClearMemo(TMemo& memo);

// Timers: the system's timer set (a new count) or killed.
void StartTimer(TTimer& timer);
void StopTimer(TTimer& timer);

// Bitmaps: `bitmap`'s raster replaced by one of `width` x `height` black
// pixels (top-down 0xAARRGGBB rows); its bits, or nullptr when the size is
// empty or there is no memory for it.
std::uint32_t* NewRaster(TBitmap& bitmap, int width, int height);

}  // namespace native

}  // namespace toolkit
