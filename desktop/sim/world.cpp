// The simulated desktop's world: clock, windows, screen, cursors, log.
#include "desktop/sim/world.h"

#include <algorithm>
#include <array>
#include <optional>

#include "desktop/platform.h"
#include "desktop/sim/state.h"
#include "desktop/toolkit.h"

namespace sim {

namespace {

// Keeps the one World that the platform calls work on, with its data in a State that Reset throws
// away and rebuilds. Advance moves the clock, runs the events that fall due and tells the window
// contents the new time. Contents paint into the shared screen when GetScreen is called, the
// bottom window first. References and pointers into the State die with Reset, while handle numbers
// carry on.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The standard arrow: black outline (X), white inside (.), 12 x 19.
constexpr std::array<const char*, 19> kArrowShape = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ",
    "X....X      ", "X.....X     ", "X......X    ", "X.......X   ", "X........X  ",
    "X.........X ", "X......XXXXX", "X...X..X    ", "X..XX..X    ", "X.X  X..X   ",
    "XX   X..X   ", "X     X..X  ", "      X..X  ", "       XX   ",
};

// Like the system's arrow, the edges are soft: a partly transparent grey rim
// around the shape and a faint shadow below right. Blending it again onto the
// same pixels therefore keeps moving them, as a real cursor does.
CursorImage MakeArrow() {
  constexpr int kSize = 32;
  constexpr std::uint32_t kRim = 0x60808080;
  constexpr std::uint32_t kShadow = 0x40000000;
  CursorImage image;
  image.Width = kSize;
  image.Height = kSize;
  image.HasAlpha = true;
  image.Color.assign(kSize * kSize, 0);
  // Everything starts transparent; the loops below open just the pixels of the arrow, its rim and
  // its shadow.
  image.Mask.assign(kSize * kSize, true);
  auto inShape = [](int x, int y) {
    // Checked before the table is indexed, because the rim and shadow tests ask about points left
    // of, above and beyond the shape.
    if (y < 0 || y >= static_cast<int>(kArrowShape.size()) || x < 0 || x >= 12) return false;
    return kArrowShape[static_cast<std::size_t>(y)][x] != ' ';
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * kSize + x);
      if (inShape(x, y)) {
        const bool outline = kArrowShape[static_cast<std::size_t>(y)][x] == 'X';
        image.Color[i] = outline ? 0xFF000000u : 0xFFFFFFFFu;
        image.Mask[i] = false;
        continue;
      }
      bool nearShape = false;
      // Any of the eight neighbours in the shape makes this a rim pixel: (1,0) touches the tip at
      // (0,0). The rim is tested before the shadow, so it wins where both would fall.
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) nearShape = nearShape || inShape(x + dx, y + dy);
      }
      if (nearShape) {
        image.Color[i] = kRim;
        image.Mask[i] = false;
      } else if (inShape(x - 2, y - 2)) {
        image.Color[i] = kShadow;
        image.Mask[i] = false;
      }
    }
  }
  return image;
}

}  // namespace

// ---------------------------------------------------------------- screen

bool Screen::Contains(int x, int y) const {
  return x >= OriginX && y >= OriginY && x < OriginX + Width && y < OriginY + Height;
}

std::uint32_t Screen::At(int x, int y) const {
  if (!Contains(x, y)) return 0;
  // Rows are stored from the origin on: with OriginX -100, x = -90 is column 10.
  return Pixels[static_cast<std::size_t>(y - OriginY) * static_cast<std::size_t>(Width) +
                static_cast<std::size_t>(x - OriginX)];
}

void Screen::Set(int x, int y, std::uint32_t pixel) {
  if (!Contains(x, y)) return;
  Pixels[static_cast<std::size_t>(y - OriginY) * static_cast<std::size_t>(Width) +
         static_cast<std::size_t>(x - OriginX)] = pixel;
}

void Screen::Fill(const TRect& rect, std::uint32_t pixel) {
  const int left = std::max(rect.Left, OriginX);
  const int top = std::max(rect.Top, OriginY);
  const int right = std::min(rect.Right, OriginX + Width);
  const int bottom = std::min(rect.Bottom, OriginY + Height);
  // std::fill needs an ordered range, so a rectangle beside the screen must stop here. One above
  // or below it simply gives the loop no rows.
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    auto row = Pixels.begin() + static_cast<std::ptrdiff_t>(y - OriginY) * Width;
    std::fill(row + (left - OriginX), row + (right - OriginX), pixel);
  }
}

// ---------------------------------------------------------------- state helpers

Window* World::State::FindWindow(Handle window) {
  if (window == 0) return nullptr;
  for (Window& w : windows) {
    if (w.Id == window) return &w;
  }
  return nullptr;
}

void World::State::Raise(Handle window) {
  auto it = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.Id == window; });
  if (it == windows.end()) return;
  // Raising A in [A, B, C] gives [B, C, A]; the others keep their order.
  std::rotate(it, it + 1, windows.end());
}

bool World::State::MessageWaiting() const {
  if (!queue.empty() || !sent.empty() || quit) return true;
  const std::optional<std::uint64_t> tick = toolkit::NextTickDue();
  // A timer counts as waiting from the moment its tick is due; with no timer running there is no
  // tick and the answer is false.
  return tick && now >= *tick;
}

void ChargeCapture() {
  World& world = World::Get();
  World::State& s = world.state();
  s.captureMicros += world.CaptureCostMicros;
  const std::uint64_t ms = world.CaptureCostMs + s.captureMicros / 1000;
  // At 50 µs a capture, 19 of them leave 950 here and the 20th moves the clock by 1 ms. The
  // remainder is stored before Advance, whose events may capture again.
  s.captureMicros %= 1000;
  if (ms > 0) world.Advance(ms);
}

// ---------------------------------------------------------------- world

World::World() : state_(std::make_unique<State>()) { Reset(); }

World& World::Get() {
  static World world;
  return world;
}

World::State& World::state() { return *state_; }

void World::Reset() {
  const Handle nextHandle = state_->nextHandle;
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.nextHandle = nextHandle;
  s.screen.Width = kScreenWidth;
  s.screen.Height = kScreenHeight;
  s.screen.Pixels.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  // Comes after the counter is restored, because AddCursor draws a handle from it.
  s.arrow = AddCursor(MakeArrow());
  CaptureCostMs = 0;
  CaptureCostMicros = 50;
  RefuseForeground = false;
  RefuseAttach = false;
  RefuseHotKeys = false;
  PointerUnreadable = false;
  LogSleeps = false;
  RunLimitMs = 24ull * 3600 * 1000;
}

// ---- clock

std::uint64_t World::Now() const { return state_->now; }

void World::Advance(std::uint64_t milliseconds) {
  State& s = *state_;
  const std::uint64_t target = s.now + milliseconds;
  auto advanceContents = [&] {
    // Collected as shared pointers first, since a content may open or close windows while it
    // advances, which would upset a loop over the vector.
    std::vector<std::shared_ptr<WindowContent>> contents;
    for (const Window& w : s.windows) {
      if (w.Content) contents.push_back(w.Content);
    }
    for (auto& c : contents) c->Advance(s.now);
  };
  // The front is read afresh on every pass, so an event scheduled by another event still runs now
  // if it falls within the target.
  while (!s.events.empty() && s.events.begin()->first <= target) {
    auto it = s.events.begin();
    // An event set for a time already past runs at the present time: at 100, one meant for 40 runs
    // at 100.
    s.now = std::max(s.now, it->first);
    std::function<void()> event = std::move(it->second);
    // Taken out before it runs, because an event may call Advance itself and would otherwise be
    // started again.
    s.events.erase(it);
    advanceContents();
    event();
  }
  // A nested Advance may have gone beyond the target. Advancing 10 from 0, with an event at 4 that
  // advances 20, ends at 24 and must not fall back to 10.
  s.now = std::max(s.now, target);
  advanceContents();
}

void World::At(std::uint64_t time, std::function<void()> event) {
  state_->events.emplace(time, std::move(event));
}

// ---- windows

Handle World::AddWindow(const std::string& title, const TRect& rect, std::shared_ptr<WindowContent> content,
                        std::uint32_t thread) {
  Window w;
  w.Id = state_->NewHandle();
  w.Title = title;
  w.Rect = rect;
  w.Thread = thread;
  w.Content = std::move(content);
  // The new window lies on top of the z-order but does not become the foreground window.
  state_->windows.push_back(std::move(w));
  return state_->windows.back().Id;
}

void World::MoveWindow(Handle window, const TRect& rect) {
  if (Window* w = state_->FindWindow(window)) w->Rect = rect;
}

void World::CloseWindow(Handle window) {
  State& s = *state_;
  std::erase_if(s.windows, [&](const Window& w) { return w.Id == window; });
  // The window's hotkeys go with it, which frees their combinations. No other window takes over
  // the foreground, and messages already queued stay.
  std::erase_if(s.hotKeys, [&](const HotKey& h) { return h.Window == window; });
  if (s.foreground == window) s.foreground = 0;
}

Window* World::FindWindow(Handle window) { return state_->FindWindow(window); }

Handle World::Foreground() const { return state_->foreground; }

void World::SetForeground(Handle window) {
  if (state_->FindWindow(window) == nullptr) return;
  state_->foreground = window;
  state_->Raise(window);
}

// ---- screen and cursors

Screen& World::GetScreen() {
  State& s = *state_;
  // Contents and rectangles are copied before painting, so a Paint that changes the windows does
  // not disturb the loop. Pixels that no content paints keep their earlier values, as the screen
  // is not cleared.
  std::vector<std::pair<std::shared_ptr<WindowContent>, TRect>> visible;
  for (const Window& w : s.windows) {
    if (w.Visible && w.Content) visible.emplace_back(w.Content, w.Rect);
  }
  for (auto& [content, rect] : visible) content->Paint(s.screen, rect, s.now);
  return s.screen;
}

Handle World::AddCursor(CursorImage image) {
  const Handle h = state_->NewHandle();
  state_->cursors.emplace(h, std::move(image));
  return h;
}

const CursorImage* World::FindCursor(Handle cursor) const {
  auto it = state_->cursors.find(cursor);
  return it == state_->cursors.end() ? nullptr : &it->second;
}

Handle World::ArrowCursor() const { return state_->arrow; }

TPoint World::Pointer() const { return state_->pointer; }

// Stored as given, whereas desktop::SetCursorPos clamps to the screen.
void World::SetPointer(TPoint point) { state_->pointer = point; }

std::size_t World::LiveObjects() const { return state_->screenDcs.size() + state_->pens.size(); }

const DrawnBitmap* World::LastDrawn(const std::string& formCaption, int x, int y) const {
  auto it = state_->drawn.find({formCaption, x, y});
  return it == state_->drawn.end() ? nullptr : &it->second;
}

// ---- message queue and hotkeys

void World::PressHotKey(std::uint32_t modifiers, std::uint32_t vk) {
  // RegisterHotKey refuses a combination already held, so stopping at the first match loses
  // nothing. The id travels as wParam; a hotkey registered without a window posts to handle 0.
  for (const HotKey& h : state_->hotKeys) {
    if (h.Modifiers == modifiers && h.Vk == vk) {
      PostMessage(h.Window, desktop::kWmHotKey, static_cast<std::uint64_t>(h.Id));
      return;
    }
  }
}

void World::PostMessage(Handle window, std::uint32_t message, std::uint64_t wParam) {
  state_->queue.push_back({window, message, wParam});
}

void World::RequestClose(Handle window) { PostMessage(window, desktop::kWmClose); }

void World::SendMessage(Handle window, std::uint32_t message, std::uint64_t wParam) {
  state_->sent.push_back({window, message, wParam});
}

// ---- log

const std::vector<LogEntry>& World::Log() const { return state_->log; }

void World::ClearLog() { state_->log.clear(); }

void World::Record(LogEntry entry) {
  // Overwrites whatever time the caller set, so entries carry the clock at which they were
  // recorded.
  entry.Time = state_->now;
  state_->log.push_back(std::move(entry));
}

}  // namespace sim
