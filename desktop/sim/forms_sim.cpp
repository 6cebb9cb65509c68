// The window toolkit on the simulated desktop: the native calls of toolkit.h
// played on the world and recorded in its log.
#include <algorithm>
#include <optional>

#include "desktop/forms.h"
#include "desktop/pixels.h"
#include "desktop/platform.h"
#include "desktop/sim/state.h"
#include "desktop/toolkit.h"

namespace {

constexpr int kDefaultLabelHeight = 15;
constexpr int kDefaultCharWidth = 6;

sim::World& W() { return sim::World::Get(); }
// Taken afresh each time: a handler may reset the world under our feet.
sim::World::State& S() { return sim::World::Get().state(); }

// Fills only the name, text and window of an entry. Callers that need coordinates or the A and B
// values build the entry themselves.
void Log(sim::LogKind kind, const std::string& name, std::string text = {}, Handle window = 0) {
  sim::LogEntry e;
  e.Kind = kind;
  e.Name = name;
  e.Text = std::move(text);
  e.Window = window;
  W().Record(std::move(e));
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx). "é" is C3 A9: C3 counts, A9
// does not, so it is one character wide.
std::size_t CodePoints(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

bool WindowVisible(Handle window) {
  const sim::Window* w = window == 0 ? nullptr : S().FindWindow(window);
  return w != nullptr && w->Visible;
}

// A message reaching one of the program's windows, as its window procedure gets it.
void Deliver(const sim::PostedMessage& posted) {
  // WindowHandle fills this map and the form's destructor empties it, so a message still queued
  // for a destroyed form is dropped here.
  auto it = S().forms.find(posted.Window);
  if (it == S().forms.end()) return;  // not a window of this thread
  TForm& form = *it->second;
  sim::LogEntry e;
  e.A = posted.Msg;
  e.B = static_cast<std::int64_t>(posted.WParam);
  e.Window = posted.Window;
  // Recorded before TakeMessage runs, so the entry precedes whatever the handlers log. It notes
  // the request, not its outcome: CloseRequested may still postpone it or the close handler refuse
  // it.
  if (posted.Msg == desktop::kWmClose || posted.Msg == desktop::kWmEndSession) {
    e.Kind = sim::LogKind::CloseRequest;
    W().Record(e);
  } else if (toolkit::ReachesDispatch(posted.Msg)) {
    e.Kind = sim::LogKind::Message;
    W().Record(e);
  }
  TMessage message;
  message.Msg = posted.Msg;
  message.WParam = posted.WParam;
  toolkit::TakeMessage(form, message);
}

// Messages other threads sent are answered whenever this thread looks at its queue.
void DeliverSent() {
  // Each message is copied and popped before delivery, because its handler may pump messages
  // itself and must not meet the same one again. Messages sent by a handler are answered in this
  // same loop.
  while (!S().sent.empty()) {
    const sim::PostedMessage sent = S().sent.front();
    S().sent.pop_front();
    Deliver(sent);
  }
}

}  // namespace

// ---------------------------------------------------------------- native calls

namespace toolkit::native {

void InitializeApplication() {}

// Terminate calls this once at most, as it returns early when already terminated. Without a main
// form only the flag is set.
void Quit() {
  S().quit = true;
  if (TForm* main = Application != nullptr ? Application->MainForm() : nullptr) {
    Log(sim::LogKind::FormClosed, main->Caption(), {}, main->impl().Window);
  }
}

// The limit itself still runs: with RunLimitMs at 1000 the loop goes on at 1000 and stops at 1001.
bool MayRun() { return W().Now() <= W().RunLimitMs && !S().idleForever; }

void DispatchWaiting() {
  // The flag speaks only for the last wait; a new pass may find events added since.
  S().idleForever = false;
  // Sent messages, then posted ones, then the paints they call for.
  DeliverSent();
  // Messages posted by the handlers run here are taken in the same pass.
  while (!S().queue.empty()) {
    const sim::PostedMessage posted = S().queue.front();
    S().queue.pop_front();
    Deliver(posted);
  }
  PaintChangedLabels();
}

// Instead of blocking, moves the simulated clock to the next tick or scripted event until a
// message is waiting. At 100, with a tick due at 150 and an event at 120, it advances by 20 and
// looks again.
void WaitForMessage() {
  for (;;) {
    DeliverSent();
    if (S().MessageWaiting()) return;
    std::optional<std::uint64_t> next = NextTickDue();
    // With no tick due, the event's own time stands on both sides of the minimum.
    if (!S().events.empty())
      next = std::min(next.value_or(S().events.begin()->first), S().events.begin()->first);
    // Neither a tick nor an event is left, so advancing the clock could never bring a message.
    // MayRun then ends the Run loop.
    if (!next) {
      S().idleForever = true;
      return;
    }
    const std::uint64_t now = W().Now();
    // A due time already past advances by 0; the plain unsigned difference would wrap to a huge
    // wait.
    W().Advance(*next > now ? *next - now : 0);
  }
}

// Handlers can run inside this call through the sent messages, so callers must look at their state
// again afterwards.
void ShowOnScreen() {
  Log(sim::LogKind::Shown, {});
  DeliverSent();
}

void PaintForm(TForm& form) { Log(sim::LogKind::FormRepaint, form.Caption(), {}, form.impl().Window); }

// Keeps its own copy of the pixels, so later changes to the bitmap do not alter what was drawn. A
// second drawing at the same place of a form with the same caption replaces the first; the log
// keeps both.
void PaintBitmap(TForm& form, int x, int y, const TBitmap& bitmap) {
  sim::DrawnBitmap copy;
  copy.Width = bitmap.Width();
  copy.Height = bitmap.Height();
  if (bitmap.Bits() != nullptr) {
    copy.Pixels.assign(bitmap.Bits(), bitmap.Bits() + static_cast<std::size_t>(copy.Width) *
                                                          static_cast<std::size_t>(copy.Height));
  }
  sim::LogEntry e;
  e.Kind = sim::LogKind::FormDraw;
  e.Name = form.Caption();
  e.X = x;
  e.Y = y;
  // X2 and Y2 hold the size here, not the far corner.
  e.X2 = copy.Width;
  e.Y2 = copy.Height;
  // Must come before the copy is moved into the drawn map below.
  e.A = desktop::PixelChecksum(copy.Pixels);
  e.Window = form.impl().Window;
  W().Record(std::move(e));
  S().drawn[{form.Caption(), x, y}] = std::move(copy);
}

// Leaves Visible as it is; Show clears the minimized state.
void MinimizeForm(TForm& form) {
  if (sim::Window* w = W().FindWindow(form.impl().Window)) w->Minimized = true;
}

// Logged even when the caption is unchanged, so the log has every assignment; the painting is
// logged separately.
void CaptionSet(TLabel& label, bool /*changed*/) {
  Log(sim::LogKind::LabelCaption, label.Name(), label.Caption());
}

void ColorSet(TLabel& label, bool /*changed*/) {
  sim::LogEntry e;
  e.Kind = sim::LogKind::LabelColor;
  e.Name = label.Name();
  e.A = label.FontColor();
  W().Record(std::move(e));
}

void PaintLabel(TLabel& label) { Log(sim::LogKind::LabelRepaint, label.Name(), label.Caption()); }

// Append has already stored the line, so the count is at least 1 here.
void MemoAppended(TMemo& memo) {
  Log(sim::LogKind::MemoAppend, memo.Name(), memo.Line(memo.LineCount() - 1));
}

void ShowMemoLines(TMemo& memo, std::size_t first) {
  for (std::size_t i = first; i < memo.LineCount(); ++i)
    Log(sim::LogKind::MemoShown, memo.Name(), memo.Line(i));
}

void ClearMemo(TMemo& memo) { Log(sim::LogKind::MemoClear, memo.Name()); }

// The simulated desktop has no timers of its own: the toolkit's queue counts.
void StartTimer(TTimer& timer) { QueueTimer(timer); }
void StopTimer(TTimer& timer) { StopQueuedTimer(timer); }

// Resizing drops the old picture: every pixel starts at 0. The pointer holds only until the next
// call for this bitmap, which may reallocate. A zero width or height gives null, which Resize
// accepts as an empty bitmap.
std::uint32_t* NewRaster(TBitmap& bitmap, int width, int height) {
  TBitmap::Impl& b = bitmap.impl();
  b.Width = width;
  b.Height = height;
  b.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return b.Pixels.empty() ? nullptr : b.Pixels.data();
}

}  // namespace toolkit::native

// ---------------------------------------------------------------- components

TLabel::TLabel(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {}
TLabel::~TLabel() = default;

TRect TLabel::Bounds() const {
  // Auto size: the font's height plus its leading, about half that per character.
  const TComponentSpec& spec = Spec();
  const int fontHeight = spec.Font.Height < 0 ? -spec.Font.Height : spec.Font.Height;
  // Adding half the divisor rounds to nearest. A font height of -11 gives a height of 103 / 8 = 12
  // and a character width of 109 / 20 = 5, so "Start" is 25 wide.
  const int height = fontHeight == 0 ? kDefaultLabelHeight : (fontHeight * 9 + 4) / 8;
  const int charWidth = fontHeight == 0 ? kDefaultCharWidth : (fontHeight * 9 + 10) / 20;
  const int width = static_cast<int>(CodePoints(Caption())) * charWidth;
  return {spec.Left, spec.Top, spec.Left + width, spec.Top + height};
}

TMemo::TMemo(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {}
TMemo::~TMemo() = default;

TButton::TButton(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {}
TButton::~TButton() = default;

TTimer::TTimer(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {}

// The queue must not keep a pointer to a timer that is gone, even one destroyed while enabled.
TTimer::~TTimer() { toolkit::ForgetTimer(*this); }

// ---------------------------------------------------------------- images

TIcon::TIcon() = default;
TIcon::~TIcon() = default;  // the sim's cursors belong to the world

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}

TBitmap::~TBitmap() {
  if (impl_->Dc == 0) return;
  auto& dcs = S().bitmapDcs;
  // The world may have been reset since the handle was made, so the entry goes only if it still
  // points at this bitmap.
  if (auto it = dcs.find(impl_->Dc); it != dcs.end() && it->second == impl_.get()) dcs.erase(it);
}

// Made on first use, and made again if a reset world no longer knows the handle. The entry points
// at the Impl rather than the pixels, so it stays valid across a resize.
Handle TBitmap::DC() {
  auto& dcs = S().bitmapDcs;
  if (impl_->Dc == 0 || dcs.count(impl_->Dc) == 0) {
    impl_->Dc = S().NewHandle();
    dcs.emplace(impl_->Dc, impl_.get());
  }
  return impl_->Dc;
}

void TBitmap::DrawIcon(int x, int y, const TIcon& icon) {
  const sim::CursorImage* image = W().FindCursor(icon.GetHandle());
  if (image == nullptr) return;
  // The part of the image that lands on the bitmap.
  const int iFirst = std::max(0, -x);
  const int jFirst = std::max(0, -y);
  // With x = -5, an image 32 wide and a bitmap 16 wide, image columns 5 to 20 land on bitmap
  // columns 0 to 15. An image wholly outside leaves an empty range.
  const int iEnd = std::min(image->Width, width_ - x);
  const int jEnd = std::min(image->Height, height_ - y);
  if (image->Color.empty()) {
    // Two colours, as the system draws them: AND mask, then XOR mask, on the colour bits.
    const auto bit = [](const std::vector<bool>& mask, std::size_t k) { return k < mask.size() && mask[k]; };
    for (int j = jFirst; j < jEnd; ++j) {
      std::uint32_t* row =
          impl_->Pixels.data() + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(width_);
      for (int i = iFirst; i < iEnd; ++i) {
        const std::size_t k = static_cast<std::size_t>(j) * static_cast<std::size_t>(image->Width) +
                              static_cast<std::size_t>(i);
        std::uint32_t& dst = row[x + i];
        // AND 0 with XOR 0 gives black, 0 with 1 white, 1 with 0 leaves the pixel, 1 with 1
        // inverts it. The top byte is untouched.
        if (!bit(image->Mask, k)) dst &= 0xFF000000u;
        if (bit(image->Xor, k)) dst ^= 0x00FFFFFFu;
      }
    }
    return;
  }
  const bool masked = !image->Mask.empty();
  for (int j = jFirst; j < jEnd; ++j) {
    const std::size_t rowStart = static_cast<std::size_t>(j) * static_cast<std::size_t>(image->Width);
    std::uint32_t* row =
        impl_->Pixels.data() + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(width_);
    for (int i = iFirst; i < iEnd; ++i) {
      const std::size_t k = rowStart + static_cast<std::size_t>(i);
      // The index only grows, so once the colour data runs out no later pixel has any either.
      if (k >= image->Color.size()) return;
      // A set mask bit leaves the bitmap's pixel as it was; pixels beyond a short mask are drawn.
      if (masked && k < image->Mask.size() && image->Mask[k]) continue;
      const std::uint32_t src = image->Color[k];
      std::uint32_t& dst = row[x + i];
      if (!image->HasAlpha) {
        dst = src;
        continue;
      }
      const std::uint32_t a = src >> 24;
      std::uint32_t blended = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFFu;
        const std::uint32_t d = (dst >> shift) & 0xFFu;
        // Rounded to nearest: s = 200, d = 100, a = 128 gives 38427 / 255 = 150. The result never
        // exceeds 255, so no channel spills into the next.
        blended |= ((s * a + d * (255 - a) + 127) / 255) << shift;
      }
      dst = blended;
    }
  }
}

// ---------------------------------------------------------------- form

TForm::TForm(const TFormSpec& spec) : spec_(spec), caption_(spec.Caption), impl_(std::make_unique<Impl>()) {}

TForm::~TForm() {
  components_.clear();  // timers and labels unregister while the form is whole
  if (impl_->Window != 0) {
    // Unregistered before the window closes, so no message can be delivered to a form half
    // destroyed.
    S().forms.erase(impl_->Window);
    W().CloseWindow(impl_->Window);
  }
}

// Creates the window on the first call, though const, and keeps the handle. The world stores this
// form's address, so the form must stay where it is.
Handle TForm::WindowHandle() const {
  if (impl_->Window == 0) {
    const int left = spec_.Left;
    const int top = spec_.Top;
    const TRect outer{left, top, left + spec_.ClientWidth + 2 * sim::kFrameSide,
                      top + spec_.ClientHeight + sim::kFrameTop + sim::kFrameBottom};
    impl_->Window = W().AddWindow(caption_, outer, nullptr, sim::kGuiThread);
    // Show takes a visible window as already shown and would only raise it, without the first
    // activation and repaint.
    W().FindWindow(impl_->Window)->Visible = false;
    S().forms[impl_->Window] = const_cast<TForm*>(this);
  }
  return impl_->Window;
}

void TForm::Show() {
  sim::Window* w = W().FindWindow(WindowHandle());
  if (w == nullptr) return;
  w->Minimized = false;
  if (w->Visible) {
    S().Raise(w->Id);
    return;
  }
  w->Visible = true;
  W().SetForeground(w->Id);  // a window shown is activated and brought to the top
  Repaint();
}

// Reads the stored handle rather than calling WindowHandle, so hiding a form never creates its
// window.
void TForm::Hide() {
  sim::Window* w = W().FindWindow(impl_->Window);
  if (w == nullptr || !w->Visible) return;
  w->Visible = false;
  // No other window is activated in its place.
  if (S().foreground == w->Id) S().foreground = 0;
}

// A minimized form still counts as visible.
bool TForm::Visible() const { return WindowVisible(impl_->Window); }

TPoint TMouse::CursorPos() const {
  if (W().PointerUnreadable) return {};
  return W().Pointer();
}
