// Inside of the simulated desktop, shared by the sim implementations of
// world.h, platform.h and forms.h. Tests and the matrix's cell use world.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/forms.h"
#include "desktop/sim/world.h"

struct TBitmap::Impl {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  Handle Dc = 0;
};

struct TTimer::Impl {};  // the toolkit's timer queue keeps its count

struct TLabel::Impl {};

struct TMemo::Impl {};

struct TButton::Impl {};

struct TForm::Impl {
  Handle Window = 0;
};

namespace sim {

// The pen every device context starts with; a stock object, never deleted.
inline constexpr Handle kStockPen = 0x10;

struct Pen {
  int Width = 1;
  TColor Color = clBlack;
};

struct ScreenDc {
  Handle Pen = kStockPen;
  TPoint Position;
};

struct PostedMessage {
  Handle Window = 0;
  std::uint32_t Msg = 0;
  std::uint64_t WParam = 0;
};

struct HotKey {
  Handle Window = 0;
  int Id = 0;
  std::uint32_t Modifiers = 0;
  std::uint32_t Vk = 0;
};

struct Atom {
  std::uint16_t Value = 0;
  int References = 0;
};

struct World::State {
  // Handles keep counting across resets, so an object left over from an
  // earlier desktop never finds a new one under its old handle.
  Handle nextHandle = 0x10000;
  Handle NewHandle() { return nextHandle += 4; }

  std::uint64_t now = 0;
  std::uint64_t captureMicros = 0;
  std::multimap<std::uint64_t, std::function<void()>> events;  // stable for equal times

  std::vector<Window> windows;  // bottom first: the last one is on top
  Handle foreground = 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> attached;  // (lower id, higher id)

  Screen screen;
  std::map<Handle, CursorImage> cursors;
  Handle arrow = 0;
  TPoint pointer;

  std::deque<PostedMessage> queue;
  std::deque<PostedMessage> sent;  // by other threads, answered when the GUI thread looks at its queue
  bool quit = false;               // the program's message loop was told to end
  std::map<Handle, TForm*> forms;  // window -> form
  bool idleForever = false;        // the last wait found nothing that could ever arrive

  std::vector<HotKey> hotKeys;
  std::map<std::string, Atom> atoms;
  std::uint16_t atomCount = 0;

  std::map<Handle, ScreenDc> screenDcs;
  std::map<Handle, TBitmap::Impl*> bitmapDcs;
  std::map<Handle, Pen> pens;

  std::map<std::tuple<std::string, int, int>, DrawnBitmap> drawn;

  std::vector<LogEntry> log;

  Window* FindWindow(Handle window);
  void Raise(Handle window);  // to the top of the z-order
  bool MessageWaiting() const;
};

// Moves the clock by a screen capture's cost.
void ChargeCapture();

}  // namespace sim
