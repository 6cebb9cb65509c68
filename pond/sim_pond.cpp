/*
 * Plays a PondModel directly as the content of a simulated window, keeping the window's rectangle,
 * the shift state and the paint state itself. Each call from the world carries the virtual time,
 * to which the model is updated before it is drawn or asked for a cursor. Points from the world
 * are screen points and go to the model in client coordinates; BobberOnScreen makes the opposite
 * trip. Attach has to follow the window's creation, since the geometry is looked up by its handle.
 */
#include "pond/sim_pond.h"

#include <algorithm>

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
  // Clipping to the screen keeps the row iterators inside Pixels. The bounds are exclusive on the
  // right and bottom, and an empty overlap draws nothing.
  const int left = std::max(r.Left, screen.OriginX), right = std::min(r.Right, screen.OriginX + screen.Width);
  const int top = std::max(r.Top, screen.OriginY),
            bottom = std::min(r.Bottom, screen.OriginY + screen.Height);
  for (int y = top; y < bottom && left < right; ++y) {
    auto row = screen.Pixels.begin() + std::ptrdiff_t(y - screen.OriginY) * screen.Width;
    std::fill(row + (left - screen.OriginX), row + (right - screen.OriginX), pixel);
  }
}

}  // namespace

// The result can have a negative size when the outer rectangle is smaller than the frame; callers
// clamp it or test for it.
TRect ClientRectOf(const TRect& outer) {
  return {outer.Left + kFrameSide, outer.Top + kFrameTop, outer.Right - kFrameSide,
          outer.Bottom - kFrameBottom};
}

SimPond::SimPond(const PondOptions& options) : model_(options) {}

void SimPond::Attach(Handle window) {
  window_ = window;
  RefreshGeometry();
}

void SimPond::RefreshGeometry() {
  // When the world does not find the window, outer_ keeps its last value and the geometry is
  // worked out from that.
  if (const sim::Window* w = sim::World::Get().FindWindow(window_)) outer_ = w->Rect;
  const TRect client = ClientRectOf(outer_);
  const TRect zone = CentralZoneOf(outer_);
  // The model works in client coordinates, so the zone is shifted by the client's corner. With the
  // outer corner at (100, 50) the client starts at (108, 81), and a zone whose left edge is at 300
  // on the screen begins at 192. Sizes are clamped so that the model is never given a negative
  // one.
  model_.SetGeometry(
      std::max(0, client.Right - client.Left), std::max(0, client.Bottom - client.Top),
      {zone.Left - client.Left, zone.Top - client.Top, zone.Right - client.Left, zone.Bottom - client.Top});
}

// With the outer corner at (100, 50), the screen point (300, 200) becomes (192, 119). Points
// outside the client area are not clamped and may come out negative.
TPoint SimPond::ToClient(TPoint p) const {
  const TRect client = ClientRectOf(outer_);
  return {p.X - client.Left, p.Y - client.Top};
}

TRect SimPond::BobberOnScreen() const {
  if (!model_.BobberShown()) return {};
  const TRect client = ClientRectOf(outer_);
  const TRect b = model_.BobberRect();
  return {b.Left + client.Left, b.Top + client.Top, b.Right + client.Left, b.Bottom + client.Top};
}

Handle SimPond::BobberCursor() {
  // Registered with the world once; zero marks that this has not happened yet.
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
  // Comes before the update, so that the model goes on with the window's present size.
  RefreshGeometry();
  model_.Update(now);
}

bool SimPond::Paint(sim::Screen& screen, const TRect& windowRect, std::uint64_t now) {
  model_.Update(now);
  // Due on the first paint, once kFrameMs have passed, or at once when the model's version or the
  // window's rectangle has changed. Otherwise the screen is left as it is and the call returns
  // false.
  const bool due = !painted_ || now >= lastPaint_ + std::uint64_t(kFrameMs) ||
                   model_.Version() != paintedVersion_ || !(windowRect == paintedRect_);
  if (!due) return false;
  // Read before paintedRect_ takes the new rectangle; afterwards the two would always be equal.
  const bool moved = !painted_ || !(windowRect == paintedRect_);
  if (!(windowRect == outer_)) {
    outer_ = windowRect;
    RefreshGeometry();
  }
  painted_ = true;
  lastPaint_ = now;
  paintedVersion_ = model_.Version();
  paintedRect_ = windowRect;

  // The frame never changes: painted when the window shows or moves.
  if (moved) {
    FillRect(screen, {windowRect.Left, windowRect.Top, windowRect.Right, windowRect.Top + kFrameTop},
             kTitleBar);
    FillRect(screen,
             {windowRect.Left, windowRect.Top + kFrameTop, windowRect.Left + kFrameSide, windowRect.Bottom},
             kBorder);
    FillRect(screen,
             {windowRect.Right - kFrameSide, windowRect.Top + kFrameTop, windowRect.Right, windowRect.Bottom},
             kBorder);
    FillRect(screen, {windowRect.Left, windowRect.Bottom - kFrameBottom, windowRect.Right, windowRect.Bottom},
             kBorder);
  }

  const TRect client = ClientRectOf(windowRect);
  const int width = client.Right - client.Left, height = client.Bottom - client.Top;
  // No client area to draw, but the frame may have been painted, so the call still counts as a
  // paint.
  if (width <= 0 || height <= 0) return true;
  // Drawing straight into the screen needs the whole client area on it, because Render is given
  // only a start, a size and a stride and so has no screen edge to clip against.
  const bool inside = client.Left >= screen.OriginX && client.Top >= screen.OriginY &&
                      client.Right <= screen.OriginX + screen.Width &&
                      client.Bottom <= screen.OriginY + screen.Height;
  if (inside) {
    // Straight into the screen's pixels.
    std::uint32_t* first = screen.Pixels.data() +
                           std::size_t(client.Top - screen.OriginY) * std::size_t(screen.Width) +
                           std::size_t(client.Left - screen.OriginX);
    model_.Render(first, width, height, screen.Width, now);
    return true;
  }
  // Resizing keeps the buffer's memory between paints. Its rows are exactly `width` long, unlike
  // the screen's, which is why the stride differs.
  buffer_.resize(std::size_t(width) * std::size_t(height));
  model_.Render(buffer_.data(), width, height, width, now);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (screen.Contains(client.Left + x, client.Top + y))
        screen.Set(client.Left + x, client.Top + y,
                   buffer_[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
  return true;
}

Handle SimPond::CursorAt(TPoint point, std::uint64_t now) {
  // Without this the answer could be about a bobber as it stood at an earlier moment.
  model_.Update(now);
  const TPoint p = ToClient(point);
  return model_.CursorAt(p.X, p.Y) == CursorKind::Bobber ? BobberCursor() : 0;
}

void SimPond::Key(std::uint8_t vk, bool down, std::uint64_t now) {
  // Kept here because the world's button calls carry no shift state; Button passes this value
  // along. The shift key itself still goes to the model like the others.
  if (vk == 0x10) shift_ = down;  // shift is tracked from its own key events
  if (down)
    model_.KeyDown(vk, now);
  else
    model_.KeyUp(vk, now);
}

void SimPond::Button(std::uint32_t mouseFlags, TPoint at, std::uint64_t now) {
  const TPoint p = ToClient(at);
  // Flags are handled in table order, so a call with 0x0006 reaches the model as a left press and
  // then a left release.
  for (const auto& b : kButtonFlags) {
    if (!(mouseFlags & b.Flag)) continue;
    if (b.Down)
      model_.ButtonDown(b.Button, p.X, p.Y, shift_, now);
    else
      model_.ButtonUp(b.Button, p.X, p.Y, shift_, now);
  }
}

// The window handle is the result; `out` may be null, and otherwise receives the pond itself,
// shared with the world.
Handle AddSimPond(const PondOptions& options, TRect outer, std::shared_ptr<SimPond>* out) {
  auto pond = std::make_shared<SimPond>(options);
  const Handle window = sim::World::Get().AddWindow("World of Warcraft", outer, pond);
  pond->Attach(window);
  if (out) *out = pond;
  return window;
}

}  // namespace pond
