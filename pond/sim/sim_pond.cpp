/*
 * Plays the pond as the content of a window on the simulated desktop. The world's calls bring its
 * virtual time and screen points; these are handed to a PondHost, with points turned into client
 * coordinates first. The host's placement follows the window's rectangle, taken from the world in
 * Attach and Advance and from the caller in Paint. Advance and Paint both move the pond on and
 * then tell the frame observer, and Paint draws only when a frame is due.
 */
#include "pond/sim/sim_pond.h"

#include <algorithm>
#include <utility>

namespace pond {
namespace {

constexpr std::uint32_t kTitleBar = 0xFF2B2F36;
constexpr std::uint32_t kBorder = 0xFF3C414A;

// Mouse flags as mouse_event takes them, in the order they take effect.
constexpr struct {
  std::uint32_t Flag;
  MouseButton Button;
  bool Down;
} kButtonFlags[] = {
    {0x0002, MouseButton::Left, true},   {0x0004, MouseButton::Left, false},
    {0x0008, MouseButton::Right, true},  {0x0010, MouseButton::Right, false},
    {0x0020, MouseButton::Middle, true}, {0x0040, MouseButton::Middle, false},
};

// Row by row: the frame is painted on every repaint and must stay cheap.
void FillRect(sim::Screen& screen, const TRect& r, std::uint32_t pixel) {
  // Clips to the screen, whose origin need not be zero. Right and bottom are exclusive: on a
  // screen starting at 0, a rectangle from -5 to 10 fills columns 0 to 9. One that lies wholly
  // outside fills nothing.
  const int left = std::max(r.Left, screen.OriginX), right = std::min(r.Right, screen.OriginX + screen.Width);
  const int top = std::max(r.Top, screen.OriginY),
            bottom = std::min(r.Bottom, screen.OriginY + screen.Height);
  for (int y = top; y < bottom && left < right; ++y) {
    auto row = screen.Pixels.begin() + std::ptrdiff_t(y - screen.OriginY) * screen.Width;
    std::fill(row + (left - screen.OriginX), row + (right - screen.OriginX), pixel);
  }
}

}  // namespace

// Nothing is clamped: an outer rectangle narrower than its two sides gives a client area with a
// negative width, which Paint meets by drawing the frame alone.
TRect ClientRectOf(const TRect& outer) {
  return {outer.Left + sim::kFrameSide, outer.Top + sim::kFrameTop, outer.Right - sim::kFrameSide,
          outer.Bottom - sim::kFrameBottom};
}

SimPond::SimPond(const PondOptions& options, PondObservers observers)
    : host_(options), frame_(std::move(observers.Frame)) {
  if (observers.Input) host_.ObserveInput(std::move(observers.Input));
}

// Writes the last statistics while the pond still has its window. The handle is cleared before
// CloseWindow runs, so a second Stop, even one made from within that call, returns at once.
void SimPond::Stop() {
  if (window_ == 0) return;
  host_.WriteStatsNow(sim::World::Get().Now());
  sim::World::Get().CloseWindow(std::exchange(window_, 0));
}

// Runs on every Advance and Paint, also when Paint then finds that no frame is due.
void SimPond::Ran() {
  if (frame_) frame_(host_.Model());
}

// With a handle the world does not know, the host keeps the placement it had.
void SimPond::Attach(Handle window) {
  window_ = window;
  if (const sim::Window* w = sim::World::Get().FindWindow(window_)) Place(w->Rect);
}

void SimPond::Place(const TRect& outer) { host_.Place({outer, ClientRectOf(outer)}); }

Handle SimPond::BobberCursor() {
  // Zero means not registered yet; later calls reuse the one handle instead of adding a cursor
  // each time.
  if (!cursor_) {
    const CursorPixels& c = BobberCursorImage();
    sim::CursorImage image;
    image.Width = c.Width;
    image.Height = c.Height;
    image.Color = c.Pixels;
    image.Mask = c.Mask;
    image.HasAlpha = true;
    cursor_ = sim::World::Get().AddCursor(std::move(image));
  }
  return cursor_;
}

void SimPond::Advance(std::uint64_t now) {
  // The window may have moved since the last call, so the host is placed again before the pond
  // goes on.
  if (const sim::Window* w = sim::World::Get().FindWindow(window_)) Place(w->Rect);
  host_.Advance(now);
  Ran();
}

// Returns whether this call painted. The pond is brought up to `now` first, so that the tests
// below see its current version.
bool SimPond::Paint(sim::Screen& screen, const TRect& windowRect, std::uint64_t now) {
  host_.Advance(now);
  Ran();
  // A game paints on its frame's beat, whatever happened since the last one:
  // a bite shows at the next frame. At the default rate the pond paints as it
  // always has, every 16 ms and a change (the cast, the bobber, the bite) at
  // once: the same picture at most one frame sooner.
  const PondOptions& options = Model().Options();
  const bool defaultRate = options.FramesPerSecond == kDefaultFramesPerSecond;
  // At another rate a frame is due when the frame number changes, so several calls within one
  // frame paint once.
  const bool frameDue = defaultRate ? now >= lastPaint_ + std::uint64_t(kFrameMs)
                                    : FrameAt(options, now) != FrameAt(options, lastPaint_);
  const bool changeAtOnce = defaultRate && Model().Version() != paintedVersion_;
  const bool due = !painted_ || frameDue || changeAtOnce || !(windowRect == paintedRect_);
  if (!due) return false;
  // Must be worked out before paintedRect_ is overwritten below.
  const bool moved = !painted_ || !(windowRect == paintedRect_);
  if (!(windowRect == host_.Where().Outer)) Place(windowRect);
  painted_ = true;
  lastPaint_ = now;
  paintedVersion_ = Model().Version();
  paintedRect_ = windowRect;

  // The frame never changes: painted when the window shows or moves.
  if (moved) {
    const TRect& w = windowRect;
    FillRect(screen, {w.Left, w.Top, w.Right, w.Top + sim::kFrameTop}, kTitleBar);
    FillRect(screen, {w.Left, w.Top + sim::kFrameTop, w.Left + sim::kFrameSide, w.Bottom}, kBorder);
    FillRect(screen, {w.Right - sim::kFrameSide, w.Top + sim::kFrameTop, w.Right, w.Bottom}, kBorder);
    FillRect(screen, {w.Left, w.Bottom - sim::kFrameBottom, w.Right, w.Bottom}, kBorder);
  }

  const TRect client = host_.Where().Client;
  const int width = host_.Where().ClientWidth(), height = host_.Where().ClientHeight();
  // Still true: the paint is already recorded, and the frame may have been drawn.
  if (width <= 0 || height <= 0) return true;
  const bool inside = client.Left >= screen.OriginX && client.Top >= screen.OriginY &&
                      client.Right <= screen.OriginX + screen.Width &&
                      client.Bottom <= screen.OriginY + screen.Height;
  if (inside) {
    // Straight into the screen's pixels.
    std::uint32_t* first = screen.Pixels.data() +
                           std::size_t(client.Top - screen.OriginY) * std::size_t(screen.Width) +
                           std::size_t(client.Left - screen.OriginX);
    // The stride is the screen's width, not the client's, so that each row lands under the one
    // before it.
    host_.Frame(first, width, height, screen.Width, now);
    return true;
  }
  // A window partly off the screen is drawn whole into a buffer, and just the pixels the screen
  // contains are copied.
  buffer_.resize(std::size_t(width) * std::size_t(height));
  host_.Frame(buffer_.data(), width, height, width, now);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (screen.Contains(client.Left + x, client.Top + y))
        screen.Set(client.Left + x, client.Top + y,
                   buffer_[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
  return true;
}

Handle SimPond::CursorAt(TPoint point, std::uint64_t now) {
  return host_.CursorAt(host_.Where().ToClient(point), now) == CursorKind::Bobber ? BobberCursor() : 0;
}

void SimPond::Key(std::uint8_t vk, bool down, std::uint64_t now) { host_.Key(vk, down, now); }

void SimPond::Button(std::uint32_t mouseFlags, TPoint at, std::uint64_t now) {
  // One call may carry several flags: 0x0006 is a left press followed by a left release, at the
  // same point and time.
  for (const auto& b : kButtonFlags) {
    if (mouseFlags & b.Flag) host_.Button(b.Button, b.Down, host_.Where().ToClient(at), now);
  }
}

std::shared_ptr<SimPond> AddSimPond(const PondOptions& options, TRect outer, PondObservers observers) {
  auto pond = std::make_shared<SimPond>(options, std::move(observers));
  // The world needs the content to add the window, and the content needs the handle that this
  // returns, so Attach comes last.
  pond->Attach(sim::World::Get().AddWindow("World of Warcraft", outer, pond));
  return pond;
}

std::shared_ptr<HostedPond> StartPond(const PondOptions& options, TRect outer, PondObservers observers) {
  return AddSimPond(options, outer, std::move(observers));
}

}  // namespace pond
