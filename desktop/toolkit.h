// Where the toolkit's two halves meet; private to desktop/. The portable half
// (forms_common.cpp, drawing_rule.cpp) holds the toolkit's decisions and plain
// state. Each desktop's backend (win32/, x11/, sim/) makes the native calls of
// `toolkit::native` for it, and hands it what the window system delivers
// through the rules below, so that every desktop honours the same ones.
#pragma once

#include <cstddef>
#include <cstdint>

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
// quarter of a second. A backend calls this at every wait (it may show the
// drawing within the wait's own time), screen read and draw.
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
void DispatchWaiting();  // every message already waiting, through the window procedure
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

}  // namespace native

}  // namespace toolkit
