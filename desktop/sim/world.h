// The simulated desktop: one single-threaded world that every sim
// implementation of platform.h and forms.h reads and writes. Tests reset it,
// script it (windows, cursors, scheduled events, window contents) and assert
// on its log of what the program did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/types.h"

namespace sim {

// Thread ids: the program's GUI thread, and the thread that owns game windows.
inline constexpr std::uint32_t kGuiThread = 1;
inline constexpr std::uint32_t kGameThread = 2;

// The frame of a simulated top-level window around its client area.
inline constexpr int kFrameSide = 8;
inline constexpr int kFrameTop = 31;
inline constexpr int kFrameBottom = 8;

// A cursor image: colour pixels (0xAARRGGBB), an AND mask (true = transparent)
// and whether the colour image carries per-pixel alpha. No colour image means
// a two-coloured cursor, drawn as the system draws one: the AND mask (true
// keeps the pixel, false makes it black), then the XOR mask (true inverts it).
struct CursorImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Color;  // empty: no colour image
  std::vector<bool> Mask;            // true: transparent
  bool HasAlpha = false;
  std::vector<bool> Xor = {};  // two-coloured only; true: inverted
};

// The virtual screen: pixels 0xAARRGGBB, origin may be negative.
struct Screen {
  int OriginX = 0;
  int OriginY = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  bool Contains(int x, int y) const;
  std::uint32_t At(int x, int y) const;  // 0 outside
  void Set(int x, int y, std::uint32_t pixel);
  void Fill(const TRect& rect, std::uint32_t pixel);  // Right/Bottom exclusive
};

enum class LogKind {
  PointerMove,     // X, Y
  KeyEvent,        // A = virtual key, B = flags
  MouseEvent,      // A = flags, X, Y = pointer position at the time
  Foreground,      // Window = requested window, A = 1 when it became foreground
  ScreenLine,      // X, Y to X2, Y2, A = colour, B = width
  ScreenBlit,      // X, Y, X2 = width, Y2 = height (bitmap to screen)
  ScreenCapture,   // X, Y, X2 = width, Y2 = height (screen to bitmap)
  Sleep,           // A = milliseconds
  LabelCaption,    // Name = component, Text = caption
  LabelColor,      // Name, A = colour
  LabelRepaint,    // Name, Text = caption painted
  FormRepaint,     // Name = form caption
  FormDraw,        // Name = form caption, X, Y, X2 = width, Y2 = height
  MemoAppend,      // Name, Text
  MemoClear,       // Name
  HotKeyRegister,  // A = id, B = 1 on success
  HotKeyUnregister,
  AtomDelete,     // A = atom
  HotKeyRefused,  // A = modifiers, B = virtual key, X = 1 held elsewhere: told outside the windows
  Message,        // A = message number, B = wParam: a message dispatched to a form
  FormClosed,     // Name = main form caption: the application was told to end
  CloseRequest,   // A = message number, B = wParam: a close or end of session reached a form
  Shown,          // the program's drawing reached the screen (the toolkit's drawing rule)
  MemoShown,      // Name, Text: a line reached the memo's control
};

struct LogEntry {
  std::uint64_t Time = 0;
  LogKind Kind = LogKind::PointerMove;
  std::int64_t X = 0, Y = 0, X2 = 0, Y2 = 0;
  std::int64_t A = 0, B = 0;
  Handle Window = 0;
  std::string Name;
  std::string Text;
};

// What a top-level window shows and how it reacts to input; test scenes and
// the practice pond's host implement it.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // The clock moved to `now` (called for every advance, in order).
  virtual void Advance(std::uint64_t now) { (void)now; }
  // Paint the window's pixels into the screen before the screen is read.
  // Return false to leave the screen as it is (nothing changed since the last paint).
  virtual bool Paint(Screen& screen, const TRect& windowRect, std::uint64_t now) {
    (void)screen, (void)windowRect, (void)now;
    return false;
  }
  // Cursor shown with the pointer at this screen point; 0: the standard arrow.
  virtual Handle CursorAt(TPoint point, std::uint64_t now) {
    (void)point, (void)now;
    return 0;
  }
  // Input delivered while this window is in the foreground (keys) or under
  // the pointer (buttons).
  virtual void Key(std::uint8_t vk, bool down, std::uint64_t now) { (void)vk, (void)down, (void)now; }
  virtual void Button(std::uint32_t mouseFlags, TPoint at, std::uint64_t now) {
    (void)mouseFlags, (void)at, (void)now;
  }
};

// A bitmap a form painted on its client area, as it was painted.
struct DrawnBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB, top-down rows
};

struct Window {
  Handle Id = 0;
  std::string Title;
  TRect Rect;  // outer rectangle, Right/Bottom exclusive
  std::uint32_t Thread = kGameThread;
  bool Visible = true;
  bool Minimized = false;
  std::shared_ptr<WindowContent> Content;  // may be null
};

class World {
 public:
  static World& Get();
  // Back to an empty desktop at time 0 (screen 1920 x 1080 at the origin).
  void Reset();

  // ---- clock
  std::uint64_t Now() const;
  // Moves the clock forward, running scheduled events that fall due on the way
  // (the clock stands at each event's time while it runs).
  void Advance(std::uint64_t milliseconds);
  void At(std::uint64_t time, std::function<void()> event);
  std::uint64_t CaptureCostMs = 0;       // cost of one screen-to-bitmap BitBlt, in whole ms
  std::uint64_t CaptureCostMicros = 50;  // added up, carried into the clock every 1000 µs

  // ---- windows
  Handle AddWindow(const std::string& title, const TRect& rect,
                   std::shared_ptr<WindowContent> content = nullptr, std::uint32_t thread = kGameThread);
  void MoveWindow(Handle window, const TRect& rect);
  void CloseWindow(Handle window);
  Window* FindWindow(Handle window);
  Handle Foreground() const;
  void SetForeground(Handle window);  // as the user clicking on it
  bool RefuseForeground = false;      // SetForegroundWindow fails while true
  bool RefuseAttach = false;          // AttachThreadInput fails while true
  bool RefuseHotKeys = false;         // RegisterHotKey fails while true, the key held by nobody

  // ---- screen and cursors
  Screen& GetScreen();  // repaints window contents first
  Handle AddCursor(CursorImage image);
  const CursorImage* FindCursor(Handle cursor) const;
  Handle ArrowCursor() const;  // the standard arrow, soft-edged like the real one
  TPoint Pointer() const;
  void SetPointer(TPoint point);   // as the user moving the mouse (not logged)
  bool PointerUnreadable = false;  // GetCursorPos fails while true
  // Screen device contexts taken and not released, plus pens created and not deleted.
  std::size_t LiveObjects() const;
  // The last bitmap the form with this caption drew with its top-left corner
  // at (x, y) of its client area; null when none was drawn there.
  const DrawnBitmap* LastDrawn(const std::string& formCaption, int x, int y) const;

  // ---- message queue and hotkeys
  // Ctrl+F1 and other hotkeys: posts WM_HOTKEY to the registered window, if any.
  void PressHotKey(std::uint32_t modifiers, std::uint32_t vk);
  void PostMessage(Handle window, std::uint32_t message, std::uint64_t wParam = 0);
  void RequestClose(Handle window);  // as the user's click on the close box
  // As another program's SendMessage: answered the next time the GUI thread
  // looks at its queue, while it handles messages or whenever its toolkit has
  // drawing shown, also in the middle of an event handler.
  void SendMessage(Handle window, std::uint32_t message, std::uint64_t wParam = 0);
  // Guard against a run that never ends: Application.Run stops when the clock passes it.
  std::uint64_t RunLimitMs = 24ull * 3600 * 1000;

  // ---- log
  const std::vector<LogEntry>& Log() const;
  void ClearLog();
  void Record(LogEntry entry);  // stamps the current time
  bool LogSleeps = false;       // Sleep entries are many; off unless a test asks

  // Internal state for the backend (message queue, timers, hotkeys, atoms,
  // windows of forms, ...) lives in the implementation.
  struct State;
  State& state();

 private:
  World();
  std::unique_ptr<State> state_;
};

}  // namespace sim
