// The toolkit's native calls on FLTK (1.3; 1.4 too, held to its X11 back end):
// one Fl_Window per form, labels drawn as Windows draws its static text (no
// '@' symbols, no '&' marks), an Fl_Browser for the memo, an Fl_Button, and a
// message loop around FLTK's own event handling: hotkeys, then window-system
// events and paints (the toolkit's queue adds the ticks after them, toolkit.h),
// and a wait for the next message that can end without handling it.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "desktop/display_scale.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/toolkit.h"
#include "desktop/x11/bitmap_dc.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/cursor_image.h"
#include "desktop/x11/desktop_dpi.h"
#include "desktop/x11/handles.h"
#include "desktop/x11/hotkeys.h"
#include "desktop/x11/toolkit_hooks.h"

struct TForm::Impl {
  Fl_Window* window = nullptr;  // owned; its X window exists while it is shown
  Handle handle = 0;
  int dpi = desktop::kDesignDpi;  // the form is laid out at it
  // Bitmaps drawn on the window that have not reached the screen yet, the
  // last one at each place: a loop that draws one at every pass sends the X
  // server one a frame, as the drawing rule shows them.
  struct Bitmap {
    TRect Place;  // in the client area, in pixels
    std::vector<std::uint32_t> Pixels;
  };
  std::vector<Bitmap> bitmaps;
};

namespace {

// Every text is in Arial (fontconfig gives a font of the same metrics, or its
// sans-serif one); the default font is Arial at its designed 11 pixels, which
// lays the labels out in the widths Windows' default GUI font gives them.
constexpr Fl_Font kFont = FL_HELVETICA;
constexpr const char* kFontName = " Arial";  // the leading blank: the regular style

// ---------------------------------------------------------------- display scaling

// Forms are laid out, fonts included, at the desktop's DPI (Xft.dpi), read
// once, when the first window is made: a change of scale takes effect at the
// next start. The layout tables stay in 96-DPI units.
int Scale(int value, int dpi) { return desktop::ScaleForDpi(value, dpi); }

// A font height of the layout (negative: character height; 0: the default
// font) as an FLTK size in pixels at `dpi`.
Fl_Fontsize FontSize(int height, int dpi) {
  const int scaled = Scale(height != 0 ? height : desktop::kDefaultFontHeight, dpi);
  return static_cast<Fl_Fontsize>(scaled < 0 ? -scaled : scaled);
}

TRect ScaledBounds(const TComponentSpec& spec, int dpi) {
  return desktop::ScaleRectForDpi(TRect{spec.Left, spec.Top, spec.Left + spec.Width, spec.Top + spec.Height},
                                  dpi);
}

std::uint64_t Now() { return desktop::GetTickCount64(); }

Fl_Color FlColor(TColor color) {
  if (color == clWindowText) return FL_FOREGROUND_COLOR;
  return fl_rgb_color(static_cast<uchar>(color & 0xFFu), static_cast<uchar>((color >> 8) & 0xFFu),
                      static_cast<uchar>((color >> 16) & 0xFFu));
}

// ---------------------------------------------------------------- the loop's state

// A hotkey press on its way to its form.
struct Posted {
  TForm* Form = nullptr;
  TMessage Message;
};

struct Loop {
  bool started = false;
  std::deque<Posted> posted;
  std::vector<TForm*> forms;
  std::uint64_t nextFormNumber = 1;
};

Loop& L() {
  static Loop loop;
  return loop;
}

TForm* FormOfHandle(Handle handle) {
  for (TForm* form : L().forms) {
    if (form->impl().handle == handle) return form;
  }
  return nullptr;
}

// Hotkey presses read off the platform connection become WM_HOTKEY messages.
void CollectHotKeys() {
  for (const desktop::x11::HotKeyPress& press : desktop::x11::TakeHotKeyPresses()) {
    TForm* form = FormOfHandle(press.Window);
    if (form == nullptr) continue;
    Posted p;
    p.Form = form;
    p.Message.Msg = desktop::kWmHotKey;
    p.Message.WParam = static_cast<std::uint64_t>(press.Id);
    p.Message.LParam = static_cast<std::int64_t>((press.Vk << 16) | press.Modifiers);
    L().posted.push_back(p);
  }
}

void OnPlatformReadable(int /*fd*/, void* /*data*/) { CollectHotKeys(); }

void DeliverPosted() {
  while (!L().posted.empty()) {
    Posted p = L().posted.front();
    L().posted.pop_front();
    toolkit::TakeMessage(*p.Form, p.Message);
  }
}

// ---------------------------------------------------------------- the platform operations' hook

unsigned long HookWindowOfForm(Handle handle) {
  TForm* form = FormOfHandle(handle);
  Fl_Window* window = form != nullptr ? form->impl().window : nullptr;
  return window != nullptr && window->shown() ? fl_xid(window) : 0;
}

void EnsureToolkit() {
  Loop& loop = L();
  if (loop.started) return;
  loop.started = true;
  setenv("FLTK_BACKEND", "x11", 1);  // FLTK 1.4 would take Wayland where it can
  fl_open_display();
  Fl::background(240, 240, 240);  // the face colour of Windows' dialogs
  Fl::set_font(kFont, kFontName);
  Fl_Window::default_xclass("Tolvank");
  const int fd = desktop::x11::ConnectionFd();
  if (fd >= 0) Fl::add_fd(fd, FL_READ, &OnPlatformReadable);
  desktop::x11::SetToolkitHooks({&HookWindowOfForm});
}

// ---------------------------------------------------------------- widgets

// A label's caption in one line from its top-left corner, over the window's face.
class LabelWidget : public Fl_Widget {
 public:
  LabelWidget(const TLabel& label, int x, int y, Fl_Fontsize size)
      : Fl_Widget(x, y, 0, 0), label_(label), size_(size) {
    box(FL_NO_BOX);
    labeltype(FL_NO_LABEL);
  }

  // Width and height of the caption, as an auto-sized label takes them.
  void Measure(int& width, int& height) const {
    const std::string& text = label_.Caption();
    fl_font(kFont, size_);
    height = fl_height();
    // Room for a last glyph that reaches a pixel past its advance.
    width = text.empty()
                ? 0
                : static_cast<int>(std::ceil(fl_width(text.data(), static_cast<int>(text.size())))) + 2;
  }

 protected:
  void draw() override {
    const std::string& text = label_.Caption();
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    fl_font(kFont, size_);
    fl_color(FlColor(label_.FontColor()));
    fl_draw(text.data(), static_cast<int>(text.size()), x(), y() + fl_height() - fl_descent());
  }

 private:
  const TLabel& label_;
  Fl_Fontsize size_;
};

class MemoBrowser : public Fl_Browser {
 public:
  MemoBrowser(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {}

  // The last line at the bottom, as an edit control shows the text it was
  // given. Through the scroll bar, as the user scrolls: in constant time (the
  // browser's own line positioning walks every line) and under the same name
  // in FLTK 1.3 and 1.4.
  void ScrollToEnd() {
    int bx = 0;
    int by = 0;
    int bw = 0;
    int bh = 0;
    bbox(bx, by, bw, bh);
    scrollbar.value(std::max(0, full_height() - bh));
    scrollbar.do_callback();
  }
};

class FormWindow : public Fl_Window {
 public:
  FormWindow(const TFormSpec& spec, int dpi)
      : Fl_Window(Scale(spec.Left, dpi), Scale(spec.Top, dpi), Scale(spec.ClientWidth, dpi),
                  Scale(spec.ClientHeight, dpi)) {
    end();  // components are added one by one, not by whatever is created next
  }
};

// Adds a component's widget to its form's window. Labels go beneath the other
// children: the memo is drawn over the labels that lie inside it, as a window
// control covers the labels painted on its form.
void AddToForm(TForm& form, Fl_Widget* widget, bool beneath) {
  Fl_Window& window = *form.impl().window;
  if (beneath) {
    window.insert(*widget, 0);
  } else {
    window.add(widget);
  }
}

// The window manager's close request (FLTK also calls a window's callback for
// the Escape key: only the close request closes a form).
void CloseRequested(Fl_Widget* /*window*/, void* form) {
  if (Fl::event() != FL_CLOSE) return;
  TMessage close{.Msg = desktop::kWmClose};
  toolkit::TakeMessage(*static_cast<TForm*>(form), close);
}

}  // namespace

// ---------------------------------------------------------------- impls

struct TLabel::Impl {
  LabelWidget* widget = nullptr;

  void AutoSize() {
    int width = 0;
    int height = 0;
    widget->Measure(width, height);
    if (width == widget->w() && height == widget->h()) return;  // most new numbers
    if (Fl_Window* window = widget->window();
        window != nullptr && (width < widget->w() || height < widget->h())) {
      // The part of the form it left is painted with it.
      window->damage(FL_DAMAGE_ALL, widget->x(), widget->y(), widget->w(), widget->h());
    }
    widget->size(width, height);
  }
};

struct TMemo::Impl {
  MemoBrowser* browser = nullptr;
};

struct TButton::Impl {
  Fl_Button* widget = nullptr;
};

struct TTimer::Impl {};  // the toolkit's timer queue keeps its count

struct TBitmap::Impl {
  std::vector<std::uint32_t> pixels;
  desktop::x11::BitmapDc dc;
};

namespace {

// The bitmaps drawn on a shown form since its drawing last reached the screen.
void PutBitmaps(TForm& form) {
  std::vector<TForm::Impl::Bitmap>& pending = form.impl().bitmaps;
  Fl_Window* window = form.impl().window;
  if (!pending.empty() && window != nullptr && window->shown()) {
    window->make_current();
    std::vector<uchar> rgb;
    for (const TForm::Impl::Bitmap& b : pending) {
      rgb.resize(b.Pixels.size() * 3u);
      for (std::size_t k = 0; k < b.Pixels.size(); ++k) {
        rgb[3 * k] = static_cast<uchar>(b.Pixels[k] >> 16);
        rgb[3 * k + 1] = static_cast<uchar>(b.Pixels[k] >> 8);
        rgb[3 * k + 2] = static_cast<uchar>(b.Pixels[k]);
      }
      const TRect& p = b.Place;
      fl_draw_image(rgb.data(), p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top, 3, 0);
    }
  }
  pending.clear();
}

}  // namespace

// ---------------------------------------------------------------- native calls

namespace toolkit::native {

void InitializeApplication() { EnsureToolkit(); }

void Quit() {}

bool MayRun() { return true; }

void DispatchWaiting() {
  EnsureToolkit();
  CollectHotKeys();
  DeliverPosted();
  Fl::check();  // close requests, clicks, exposures and the paints they call for
  CollectHotKeys();
  DeliverPosted();
  PaintChangedLabels();  // X11 paints only what FLTK was told to redraw
}

// Blocks until a message waits (an X event for a window, a hotkey press, a
// due tick) and leaves it where it is.
void WaitForMessage() {
  const int platformFd = desktop::x11::ConnectionFd();
  for (;;) {
    if (!L().posted.empty() || XQLength(fl_display) > 0) return;
    CollectHotKeys();  // the platform connection may hold events read by another call
    if (!L().posted.empty()) return;
    const std::uint64_t now = Now();
    const std::optional<std::uint64_t> due = NextTickDue();
    if (due && *due <= now) return;
    pollfd fds[2] = {{ConnectionNumber(fl_display), POLLIN, 0}, {platformFd, POLLIN, 0}};
    const int timeout = due ? static_cast<int>(std::min<std::uint64_t>(*due - now, 60'000)) : -1;
    const int ready = poll(fds, platformFd >= 0 ? 2 : 1, timeout);
    if (ready > 0 && fds[0].revents != 0) return;
    // Only the platform connection (its events may be no hotkey) or the
    // time-out: look again.
  }
}

// Paints what changed and waits until the server has drawn it: a capture
// through the platform's own connection comes after.
void ShowOnScreen() {
  if (!L().started) return;  // no window of the program yet: nothing drawn
  Fl::flush();
  for (TForm* form : L().forms) PutBitmaps(*form);
  XSync(fl_display, False);
}

void PaintForm(TForm& form) {
  if (form.impl().window == nullptr) return;
  form.impl().bitmaps.clear();  // drawn before the repaint: it paints over them
  form.impl().window->redraw();
  Fl::flush();
}

void PaintBitmap(TForm& form, int x, int y, const TBitmap& bitmap) {
  Fl_Window* window = form.impl().window;
  if (window == nullptr || !window->shown() || bitmap.Bits() == nullptr) return;
  // The point is a place in the layout; the image keeps its own pixels.
  x = Scale(x, form.impl().dpi);
  y = Scale(y, form.impl().dpi);
  const TRect place{x, y, x + bitmap.Width(), y + bitmap.Height()};
  std::vector<TForm::Impl::Bitmap>& pending = form.impl().bitmaps;
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const TForm::Impl::Bitmap& b) { return b.Place == place; });
  if (it == pending.end()) it = pending.insert(pending.end(), {place, {}});
  it->Pixels.assign(bitmap.Bits(),
                    bitmap.Bits() + static_cast<std::ptrdiff_t>(bitmap.Width()) * bitmap.Height());
}

void MinimizeForm(TForm& form) {
  if (form.impl().window != nullptr && form.impl().window->shown()) form.impl().window->iconize();
}

void CaptionSet(TLabel& label, bool changed) {
  if (!changed) return;
  label.impl().AutoSize();
  label.impl().widget->redraw();  // painted at the next paint
}

void ColorSet(TLabel& label, bool changed) {
  if (changed) label.impl().widget->redraw();
}

// Its widget is marked for drawing since its caption or colour changed
// (CaptionSet, ColorSet): it is painted with the window's other changes when
// the drawing reaches the screen, once a frame in a loop that repaints it at every pass.
void PaintLabel(TLabel& /*label*/) {}

void MemoAppended(TMemo& /*memo*/) {}

void ShowMemoLines(TMemo& memo, std::size_t first) {
  MemoBrowser& browser = *memo.impl().browser;
  for (std::size_t n = first; n < memo.LineCount(); ++n) browser.add(memo.Line(n).c_str());
  browser.ScrollToEnd();  // painted when the drawing shows
}

void ClearMemo(TMemo& memo) { memo.impl().browser->clear(); }

// FLTK's timeouts would run handlers inside its own event handling: the
// toolkit's queue counts, and the loop delivers the ticks.
void StartTimer(TTimer& timer) { QueueTimer(timer); }
void StopTimer(TTimer& timer) { StopQueuedTimer(timer); }

std::uint32_t* NewRaster(TBitmap& bitmap, int width, int height) {
  TBitmap::Impl& b = bitmap.impl();
  b.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  std::uint32_t* bits = b.pixels.empty() ? nullptr : b.pixels.data();
  b.dc.SetBuffer(bits, width, height);
  return bits;
}

}  // namespace toolkit::native

// ---------------------------------------------------------------- components

TLabel::TLabel(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  const int dpi = owner.impl().dpi;
  const TRect at = ScaledBounds(spec, dpi);
  Fl_Group::current(nullptr);
  impl_->widget = new LabelWidget(*this, at.Left, at.Top, FontSize(spec.Font.Height, dpi));
  impl_->AutoSize();
  AddToForm(owner, impl_->widget, true);
}

TLabel::~TLabel() { delete impl_->widget; }  // it leaves its window

TRect TLabel::Bounds() const {
  const LabelWidget& w = *impl_->widget;
  return TRect{w.x(), w.y(), w.x() + w.w(), w.y() + w.h()};
}

TMemo::TMemo(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  const int dpi = owner.impl().dpi;
  const TRect r = ScaledBounds(spec, dpi);
  Fl_Group::current(nullptr);
  MemoBrowser* browser = new MemoBrowser(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  browser->box(FL_DOWN_BOX);
  browser->color(FL_WHITE);
  browser->textfont(kFont);
  browser->textsize(FontSize(0, dpi));
  browser->scrollbar_size(Scale(Fl::scrollbar_size(), dpi));
  // Lines are shown as given: no formatting codes, no columns.
  browser->format_char('\x01');
  browser->column_char('\x01');
  browser->has_scrollbar(spec.ScrollBars ? Fl_Browser_::BOTH_ALWAYS : 0);
  impl_->browser = browser;
  AddToForm(owner, browser, false);
}

TMemo::~TMemo() { delete impl_->browser; }

TButton::TButton(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  const int dpi = owner.impl().dpi;
  const TRect r = ScaledBounds(spec, dpi);
  Fl_Group::current(nullptr);
  Fl_Button* button = new Fl_Button(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  button->copy_label(Caption().c_str());
  button->labelfont(kFont);
  button->labelsize(FontSize(0, dpi));
  button->callback([](Fl_Widget*, void* self) { static_cast<TButton*>(self)->Click(); }, this);
  impl_->widget = button;
  AddToForm(owner, button, false);
}

TButton::~TButton() { delete impl_->widget; }

TTimer::TTimer(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {}

TTimer::~TTimer() { toolkit::ForgetTimer(*this); }

// ---------------------------------------------------------------- images

TIcon::TIcon() = default;
TIcon::~TIcon() = default;  // the cursor handle names a captured image, not an object of ours

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}
TBitmap::~TBitmap() = default;

Handle TBitmap::DC() { return impl_->dc.Get(); }

void TBitmap::DrawIcon(int x, int y, const TIcon& icon) {
  if (icon.GetHandle() == 0 || bits_ == nullptr) return;
  desktop::x11::DrawCursor(icon.GetHandle(), bits_, width_, height_, x, y);
}

// ---------------------------------------------------------------- form

TForm::TForm(const TFormSpec& spec) : spec_(spec), caption_(spec.Caption), impl_(std::make_unique<Impl>()) {
  impl_->handle = desktop::x11::MakeHandle(desktop::x11::HandleKind::Form, L().nextFormNumber++);
  L().forms.push_back(this);
}

TForm::~TForm() {
  std::erase(L().forms, this);
  std::erase_if(L().posted, [this](const Posted& p) { return p.Form == this; });
  components_.clear();  // their widgets leave the window first
  if (impl_->window != nullptr) {
    delete impl_->window;
    XFlush(fl_display);  // gone from the screen now, as a destroyed window is
  }
}

Handle TForm::WindowHandle() const {
  if (impl_->window == nullptr) {
    EnsureToolkit();
    impl_->dpi = desktop::x11::DesktopDpi();
    Fl_Group::current(nullptr);
    auto* window = new FormWindow(spec_, impl_->dpi);
    window->copy_label(caption_.c_str());
    window->callback(&CloseRequested, const_cast<TForm*>(this));
    impl_->window = window;
  }
  return impl_->handle;
}

namespace {

// Windows puts a form's frame at its designed place, where FLTK asks X window
// managers to put the client area. Once the window manager has framed the
// window, it moves by the frame's left and top widths, unless the window
// manager placed it elsewhere of its own accord (a screen too small for it).
void PutFrameAtDesignedPlace(Fl_Window& window, int designX, int designY) {
  const Window xid = fl_xid(&window);
  XWindowAttributes attributes{};
  for (int waited = 0; waited < 1000; waited += 5) {
    if (XGetWindowAttributes(fl_display, xid, &attributes) == 0 || attributes.map_state == IsViewable) break;
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  int x = 0;
  int y = 0;
  Window child = None;
  if (!XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child) ||
      x != designX || y != designY) {
    return;
  }
  const auto frame = desktop::x11::ReadLongs(fl_display, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (frame.size() != 4) return;
  const int left = static_cast<int>(frame[0]);  // left, right, top, bottom
  const int top = static_cast<int>(frame[2]);
  if (left > 0 || top > 0) window.position(designX + left, designY + top);
}

}  // namespace

void TForm::Show() {
  (void)WindowHandle();
  const bool first = !impl_->window->shown();
  impl_->window->show();
  if (first)
    PutFrameAtDesignedPlace(*impl_->window, Scale(spec_.Left, impl_->dpi), Scale(spec_.Top, impl_->dpi));
}

void TForm::Hide() {
  if (impl_->window != nullptr) impl_->window->hide();
}

bool TForm::Visible() const {
  return impl_->window != nullptr && impl_->window->shown() && impl_->window->visible();
}

TPoint TMouse::CursorPos() const {
  TPoint p;
  if (!desktop::GetCursorPos(p)) return TPoint{};
  return p;
}
