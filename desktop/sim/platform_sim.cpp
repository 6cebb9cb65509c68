// The operating-system operations, played on the simulated desktop.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/pixels.h"
#include "desktop/platform.h"
#include "desktop/sim/state.h"
#include "desktop/system_calls.h"

namespace desktop {

namespace {

// Answers the program's desktop calls from one in-memory World. W() reaches its switches, clock
// and log, S() its tables of windows, contexts, pens, hotkeys and atoms. Drawing follows handles:
// GetDC gives a context, CreatePen and SelectObject give it a pen, MoveToEx sets the start and
// LineTo paints into the shared screen. Keys go to the content of the foreground window, buttons
// to the content under the pointer. Refused requests for the foreground or a hotkey are logged
// like granted ones, so a test can see both.
sim::World& W() { return sim::World::Get(); }
sim::World::State& S() { return sim::World::Get().state(); }

// What the numbers mean depends on the kind, as listed at LogKind. Record stamps the time, so
// callers log at the moment that should count.
void Log(sim::LogKind kind, std::int64_t x = 0, std::int64_t y = 0, std::int64_t x2 = 0, std::int64_t y2 = 0,
         std::int64_t a = 0, std::int64_t b = 0, Handle window = 0) {
  sim::LogEntry e;
  e.Kind = kind;
  e.X = x;
  e.Y = y;
  e.X2 = x2;
  e.Y2 = y2;
  e.A = a;
  e.B = b;
  e.Window = window;
  W().Record(std::move(e));
}

// A thread other than the GUI's exists as long as it owns a window. Once its last window closes,
// AttachThreadInput refuses it, for detaching as well.
bool ThreadKnown(std::uint32_t thread) {
  if (thread == sim::kGuiThread) return true;
  const auto& windows = S().windows;
  return std::any_of(windows.begin(), windows.end(),
                     [&](const sim::Window& w) { return w.Thread == thread; });
}

// The lower id goes first, as in AttachThreadInput, so the order of the arguments does not matter.
bool Attached(std::uint32_t a, std::uint32_t b) {
  return S().attached.count({std::min(a, b), std::max(a, b)}) > 0;
}

// A pen of `width` pixels, centred on the line as far as a whole pixel allows.
void Plot(int x, int y, bool horizontalRun, const sim::Pen& pen) {
  sim::Screen& screen = S().screen;
  const std::uint32_t pixel = PixelOf(pen.Color);
  const int width = std::max(pen.Width, 1);
  // Width 3 covers offsets -1 to 1; width 2 covers -1 and 0, so an even pen leans towards the
  // smaller coordinate.
  const int first = -(width / 2);
  for (int k = first; k < first + width; ++k) {
    // The thickness lies across the run: a mostly horizontal line grows up and down, a mostly
    // vertical one sideways.
    if (horizontalRun) {
      screen.Set(x, y + k, pixel);
    } else {
      screen.Set(x + k, y, pixel);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- windows

Handle FindWindowA(const char* className, const char* windowName) {
  (void)className;  // any window class
  // Searched from the top of the z-order, so of two windows with the same title the upper one
  // wins. A null name takes the topmost window. Titles must match exactly, and hidden windows
  // count too.
  const auto& windows = S().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (windowName == nullptr || it->Title == windowName) return it->Id;
  }
  return 0;
}

bool GetWindowRect(Handle window, TRect& rect) {
  const sim::Window* w = S().FindWindow(window);
  if (w == nullptr) return false;
  rect = w->Rect;
  return true;
}

bool SetForegroundWindow(Handle window) {
  // Both conditions are settled before anything changes, so a refusal leaves the foreground and
  // the z-order as they were.
  const bool ok = !W().RefuseForeground && S().FindWindow(window) != nullptr;
  if (ok) W().SetForeground(window);
  Log(sim::LogKind::Foreground, 0, 0, 0, 0, ok ? 1 : 0, 0, window);
  return ok;
}

Handle GetForegroundWindow() { return S().foreground; }

// ---------------------------------------------------------------- pointer and cursor

bool GetCursorPos(TPoint& point) {
  if (W().PointerUnreadable) return false;
  point = S().pointer;
  return true;
}

bool SetCursorPos(int x, int y) {
  // The log keeps the requested position, before clamping, so a test can see a move that aimed off
  // the screen.
  Log(sim::LogKind::PointerMove, x, y);
  // The pointer cannot leave the screen.
  const sim::Screen& screen = S().screen;
  // With width 1920 and origin 0, x = 5000 ends at 1919. Taking at least 1 for the size keeps the
  // upper bound from falling below the lower one, which std::clamp requires.
  S().pointer = {std::clamp(x, screen.OriginX, screen.OriginX + std::max(screen.Width, 1) - 1),
                 std::clamp(y, screen.OriginY, screen.OriginY + std::max(screen.Height, 1) - 1)};
  return true;
}

Handle WindowFromPoint(TPoint point) {
  const auto& windows = S().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const TRect& r = it->Rect;
    // Right and Bottom are exclusive, so a point on the border between two adjoining windows
    // belongs to one of them.
    if (it->Visible && point.X >= r.Left && point.X < r.Right && point.Y >= r.Top && point.Y < r.Bottom) {
      return it->Id;
    }
  }
  return 0;
}

bool IsWindow(Handle window) { return S().FindWindow(window) != nullptr; }

std::uint32_t GetWindowThreadProcessId(Handle window) {
  const sim::Window* w = S().FindWindow(window);
  return w == nullptr ? 0 : w->Thread;
}

std::uint32_t GetCurrentThreadId() { return sim::kGuiThread; }

bool AttachThreadInput(std::uint32_t attach, std::uint32_t attachTo, bool doAttach) {
  if (W().RefuseAttach || attach == attachTo || !ThreadKnown(attach) || !ThreadKnown(attachTo)) return false;
  // Stored as (lower, higher), so attaching 1 to 2 and 2 to 1 is the same link. It is a set entry
  // without a count: one detach ends it however often it was attached, and a further detach
  // returns false.
  const std::pair key{std::min(attach, attachTo), std::max(attach, attachTo)};
  if (doAttach) {
    S().attached.insert(key);
    return true;
  }
  return S().attached.erase(key) > 0;
}

Handle GetCursor() {
  // The cursor of the calling thread's input state: the window's cursor when
  // that state is the window's thread's, or shared with it; else the arrow.
  sim::World::State& s = S();
  const sim::Window* w = s.FindWindow(WindowFromPoint(s.pointer));
  if (w == nullptr || !w->Content) return s.arrow;
  if (w->Thread != GetCurrentThreadId() && !Attached(GetCurrentThreadId(), w->Thread)) return s.arrow;
  // The copy keeps the content alive during the call. A content that closes its own window would
  // otherwise be destroyed while running, and w would dangle.
  const std::shared_ptr<sim::WindowContent> content = w->Content;
  const Handle cursor = content->CursorAt(s.pointer, s.now);
  return cursor == 0 ? s.arrow : cursor;
}

// ---------------------------------------------------------------- synthetic input

void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uint64_t extra) {
  (void)scan, (void)extra;
  // Logged before the lookup, so a key that no window receives still shows in the log.
  Log(sim::LogKind::KeyEvent, 0, 0, 0, 0, vk, flags);
  const sim::Window* w = S().FindWindow(S().foreground);
  if (w == nullptr || !w->Content) return;
  const std::shared_ptr<sim::WindowContent> content = w->Content;
  content->Key(vk, (flags & kKeyEventKeyUp) == 0, S().now);
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uint64_t extra) {
  (void)dx, (void)dy, (void)data, (void)extra;
  // Read once, so the log, the hit test and the handler agree on the position even if the content
  // moves the pointer. The dx and dy arguments move nothing here.
  const TPoint at = S().pointer;
  Log(sim::LogKind::MouseEvent, at.X, at.Y, 0, 0, flags);
  const sim::Window* w = S().FindWindow(WindowFromPoint(at));
  if (w == nullptr || !w->Content) return;
  const std::shared_ptr<sim::WindowContent> content = w->Content;
  content->Button(flags, at, S().now);
}

// ---------------------------------------------------------------- screen drawing and capture

Handle GetDC(Handle window) {
  // Window 0 stands for the whole screen. Every successful call makes a new context that counts in
  // LiveObjects until ReleaseDC takes it out.
  if (window != 0 && S().FindWindow(window) == nullptr) return 0;
  const Handle dc = S().NewHandle();
  S().screenDcs.emplace(dc, sim::ScreenDc{});
  return dc;
}

int system::ReleaseDC(Handle /*window*/, Handle dc) { return S().screenDcs.erase(dc) > 0 ? 1 : 0; }

Handle CreatePen(int style, int width, TColor color) {
  (void)style;  // solid only
  const Handle pen = S().NewHandle();
  S().pens.emplace(pen, sim::Pen{width, color});
  return pen;
}

// Accepts the stock pen or a pen still in the table, and returns the previous one for the caller
// to put back. On failure it returns 0 and the selection stays.
Handle SelectObject(Handle dc, Handle object) {
  auto it = S().screenDcs.find(dc);
  if (it == S().screenDcs.end()) return 0;
  if (object != sim::kStockPen && S().pens.count(object) == 0) return 0;
  const Handle previous = it->second.Pen;
  it->second.Pen = object;
  return previous;
}

bool MoveToEx(Handle dc, int x, int y) {
  auto it = S().screenDcs.find(dc);
  if (it == S().screenDcs.end()) return false;
  it->second.Position = {x, y};
  return true;
}

bool LineTo(Handle dc, int x, int y) {
  auto it = S().screenDcs.find(dc);
  if (it == S().screenDcs.end()) return false;
  sim::Pen pen;  // the stock pen: black, one pixel
  // The stock pen has no table entry, so the default stays in place for it. The same happens when
  // the selected pen has been deleted.
  if (auto p = S().pens.find(it->second.Pen); p != S().pens.end()) pen = p->second;
  const TPoint from = it->second.Position;
  // Moved even for a line of no length, so successive calls join up: the end point left out here
  // is the first pixel of the next line.
  it->second.Position = {x, y};
  // Steps along the longer axis; the end point itself is left out.
  const int dx = x - from.X;
  const int dy = y - from.Y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  const bool horizontalRun = std::abs(dx) >= std::abs(dy);
  for (int i = 0; i < steps; ++i) {
    // From (0,0) to (4,2) there are 4 steps: (0,0), (1,0), (2,1), (3,1). The product is taken in
    // 64 bits because dx * i can exceed an int. Equal end points give no steps, so there is no
    // division by zero.
    const int px = from.X + static_cast<int>(static_cast<std::int64_t>(dx) * i / steps);
    const int py = from.Y + static_cast<int>(static_cast<std::int64_t>(dy) * i / steps);
    Plot(px, py, horizontalRun, pen);
  }
  Log(sim::LogKind::ScreenLine, from.X, from.Y, x, y, pen.Color, pen.Width);
  return true;
}

// Knows pens alone, and returns false for the stock pen or a second deletion. Contexts that still
// have the pen selected are left as they are.
bool DeleteObject(Handle object) { return S().pens.erase(object) > 0; }

std::optional<TRect> system::ScreenAreaOf(Handle dc, int x, int y, int width, int height) {
  // A window's device context draws in screen coordinates too.
  if (S().screenDcs.count(dc) == 0) return std::nullopt;
  return TRect{x, y, x + width, y + height};
}

bool system::BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
                    std::uint32_t rop) {
  (void)rop;  // always a plain copy
  sim::World::State& s = S();
  const bool fromScreen = s.screenDcs.count(source) > 0;
  const bool toScreen = s.screenDcs.count(dest) > 0;
  auto srcBitmap = s.bitmapDcs.find(source);
  auto destBitmap = s.bitmapDcs.find(dest);
  // Handles are checked before the size, so an unknown handle fails even for an empty block, while
  // an empty block between known ones succeeds without a log entry or a charge.
  if ((!fromScreen && srcBitmap == s.bitmapDcs.end()) || (!toScreen && destBitmap == s.bitmapDcs.end())) {
    return false;
  }
  if (width <= 0 || height <= 0) return true;
  // GetScreen has the window contents paint first, so a capture sees them as of now. Other sources
  // skip that painting.
  const sim::Screen& screen = fromScreen ? W().GetScreen() : s.screen;

  // Reads what the source shows at its (sx, sy); black outside it.
  auto read = [&](int sx, int sy) -> std::uint32_t {
    if (fromScreen) return screen.At(sx, sy);
    const TBitmap::Impl& b = *srcBitmap->second;
    if (sx < 0 || sy < 0 || sx >= b.Width || sy >= b.Height) return 0;
    return b.Pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(b.Width) +
                    static_cast<std::size_t>(sx)];
  };
  // The whole source is read before anything is written. Copying directly would smear when source
  // and destination overlap, as when a bitmap shifts by one pixel within itself.
  std::vector<std::uint32_t> block(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      block[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)] =
          read(sourceX + i, sourceY + j);
    }
  }
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const std::uint32_t p =
          block[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)];
      const int tx = x + i;
      const int ty = y + j;
      if (toScreen) {
        s.screen.Set(tx, ty, p);
      } else {
        TBitmap::Impl& b = *destBitmap->second;
        // Clips to the bitmap, since an index outside would hit another row or leave the vector.
        // Screen::Set does its own clipping.
        if (tx < 0 || ty < 0 || tx >= b.Width || ty >= b.Height) continue;
        b.Pixels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(b.Width) +
                 static_cast<std::size_t>(tx)] = p;
      }
    }
  }
  // The charge comes last because it may advance the clock and run events. The pixels taken and
  // the time logged are thus from before those events. Copies from screen to screen or bitmap to
  // bitmap are neither logged nor charged.
  if (fromScreen && !toScreen) {
    Log(sim::LogKind::ScreenCapture, sourceX, sourceY, width, height);
    sim::ChargeCapture();
  } else if (toScreen && !fromScreen) {
    Log(sim::LogKind::ScreenBlit, x, y, width, height);
  }
  return true;
}

// ---------------------------------------------------------------- hotkeys and atoms

std::uint16_t GlobalAddAtomA(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  sim::World::State& s = S();
  // A known name gets its old value and one more reference, even when no new values are left.
  auto [it, added] = s.atoms.try_emplace(name);
  if (added) {
    // atomCount counts values handed out and does not fall on deletion. Values run from 0xC000 to
    // 0xFFFF, which makes 0x4000 of them. The entry just inserted is taken back, so a failed call
    // leaves no atom without a value.
    if (s.atomCount >= 0x4000) {
      s.atoms.erase(it);
      return 0;
    }
    it->second.Value = static_cast<std::uint16_t>(0xC000 + s.atomCount++);
  }
  ++it->second.References;
  return it->second.Value;
}

std::uint16_t GlobalDeleteAtom(std::uint16_t atom) {
  sim::World::State& s = S();
  sim::LogEntry e;
  e.Kind = sim::LogKind::AtomDelete;
  e.A = atom;
  W().Record(std::move(e));
  // The table is keyed by name, so the value has to be searched for. Success returns 0, an unknown
  // atom comes back unchanged.
  for (auto it = s.atoms.begin(); it != s.atoms.end(); ++it) {
    if (it->second.Value != atom) continue;
    // The name goes with its last reference; adding it again later gives it a new value.
    if (--it->second.References == 0) s.atoms.erase(it);
    return 0;
  }
  return atom;
}

namespace {

// The owner does not matter: a combination held by one window is taken for every other, and for
// that same window too.
bool HotKeyHeld(std::uint32_t modifiers, std::uint32_t vk) {
  const auto& keys = S().hotKeys;
  return std::any_of(keys.begin(), keys.end(),
                     [&](const sim::HotKey& h) { return h.Modifiers == modifiers && h.Vk == vk; });
}

}  // namespace

bool RegisterHotKey(Handle window, int id, std::uint32_t modifiers, std::uint32_t vk) {
  sim::World::State& s = S();
  const bool ok =
      !W().RefuseHotKeys && !HotKeyHeld(modifiers, vk) && (window == 0 || s.FindWindow(window) != nullptr);
  if (ok) s.hotKeys.push_back({window, id, modifiers, vk});
  Log(sim::LogKind::HotKeyRegister, 0, 0, 0, 0, id, ok ? 1 : 0, window);
  return ok;
}

bool UnregisterHotKey(Handle window, int id) {
  // Removes every hotkey with this window and id, since RegisterHotKey lets one id hold several
  // combinations.
  const auto removed =
      std::erase_if(S().hotKeys, [&](const sim::HotKey& h) { return h.Window == window && h.Id == id; });
  Log(sim::LogKind::HotKeyUnregister, 0, 0, 0, 0, id, removed > 0 ? 1 : 0, window);
  return removed > 0;
}

// Looks at the table as it is now, so call it right after the refusal: a holder that unregisters
// in between turns the answer into Other.
HotKeyRefusal ReportHotKeyRefused(std::uint32_t modifiers, std::uint32_t vk) {
  const bool held = HotKeyHeld(modifiers, vk);
  Log(sim::LogKind::HotKeyRefused, held ? 1 : 0, 0, 0, 0, modifiers, vk);
  return held ? HotKeyRefusal::HeldElsewhere : HotKeyRefusal::Other;
}

// ---------------------------------------------------------------- timing

std::uint64_t system::WaitClock() { return W().Now() * 1000u; }

void system::SleepUntil(std::uint64_t until, std::uint32_t milliseconds) {
  if (W().LogSleeps) Log(sim::LogKind::Sleep, 0, 0, 0, 0, milliseconds);
  const std::uint64_t now = W().Now();
  // The deadline is in microseconds, the clock in milliseconds: at 5 ms, until = 12999 gives 12
  // and advances 7. A deadline already passed advances by 0, since the unsigned difference would
  // wrap, but events already due still run.
  W().Advance(until / 1000u > now ? until / 1000u - now : 0);
}

std::uint64_t GetTickCount64() { return W().Now(); }

}  // namespace desktop
