// The toolkit on FLTK (1.3; 1.4 too, held to its X11 back end): one Fl_Window
// per form, labels drawn as Windows draws its static text (no '@' symbols, no
// '&' marks), an Fl_Browser for the memo, an Fl_Button, and a message loop
// around FLTK's own event handling so that messages come in Windows' order
// (posted ones, then window-system events and paints, then timer ticks) and
// the wait for the next message can end without handling it.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/x11/bitmap_dc.h"
#include "desktop/x11/cursor_image.h"
#include "desktop/x11/handles.h"
#include "desktop/x11/hotkeys.h"
#include "desktop/x11/toolkit_drawing.h"

struct TForm::Impl {
  Fl_Window* window = nullptr;  // owned; its X window exists while it is shown
  Handle handle = 0;
};

namespace {

constexpr std::uint32_t kWmUser = 0x0400;
// Every text is in Arial (fontconfig gives a font of the same metrics, or its
// sans-serif one); the default font is Arial at 11 pixels, which lays the
// labels out in the widths Windows' default GUI font gives them.
constexpr Fl_Font kFont = FL_HELVETICA;
constexpr const char* kFontName = " Arial";  // the leading blank: the regular style
constexpr Fl_Fontsize kDefaultFontSize = 11;

std::uint64_t Now() { return desktop::GetTickCount64(); }

Fl_Color FlColor(TColor color) {
  if (color == clWindowText) return FL_FOREGROUND_COLOR;
  return fl_rgb_color(static_cast<uchar>(color & 0xFFu), static_cast<uchar>((color >> 8) & 0xFFu),
                      static_cast<uchar>((color >> 16) & 0xFFu));
}

bool Meet(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// ---------------------------------------------------------------- the loop's state

// A message waiting for the loop: a hotkey press, or the toolkit's own.
struct Posted {
  TForm* Form = nullptr;
  TMessage Message;
  TMemo::Impl* Memo = nullptr;  // the toolkit's own: that memo's lines to show
};

struct Loop {
  bool started = false;
  std::deque<Posted> posted;
  std::vector<TForm*> forms;
  std::vector<TTimer::Impl*> timers;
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

// Hotkey presses read off the platform connection become posted WM_HOTKEY.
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

// ---------------------------------------------------------------- drawing reaching the screen

// Drawing repeated in a tight loop (the bite watch draws and repaints a label
// thousands of times a second) reaches the screen at the screen's pace, not at
// every call. Drawing made less than a frame after the last showing stays
// pending until the next draw after that frame, a wait, a drawing on the
// screen, or a capture of the screen over one of these windows.
constexpr std::uint64_t kFrameMs = 16;

struct PendingShow {
  bool pending = false;
  bool unsynced = false;  // sent to the server, perhaps not drawn yet
  std::uint64_t lastShown = 0;
};
PendingShow g_show;

void ShowAll() {
  g_show.pending = false;
  g_show.unsynced = true;
  g_show.lastShown = Now();
  Fl::flush();  // paints what changed and sends it to the server
}

void ShowPending() {
  if (g_show.pending) ShowAll();
}

void ShowSoon() {
  if (Now() - g_show.lastShown >= kFrameMs) {
    ShowAll();
  } else {
    g_show.pending = true;
  }
}

TRect ScreenRectOf(const Fl_Window& window) {
  return TRect{window.x(), window.y(), window.x() + window.w(), window.y() + window.h()};
}

void ShowPendingOver(const TRect& screenRect) {
  if (!g_show.pending && !g_show.unsynced) return;
  for (TForm* form : L().forms) {
    Fl_Window* window = form->impl().window;
    if (window == nullptr || !window->shown() || !Meet(ScreenRectOf(*window), screenRect)) continue;
    ShowPending();
    // The capture goes through another connection: the server must have drawn first.
    XSync(fl_display, False);
    g_show.unsynced = false;
    return;
  }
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
  desktop::x11::SetToolkitDrawing({&ShowPending, &ShowPendingOver});
}

// ---------------------------------------------------------------- widgets

// A label's text in one line from its top-left corner, over the window's face.
class LabelWidget : public Fl_Widget {
 public:
  LabelWidget(int x, int y, Fl_Fontsize size, Fl_Color color)
      : Fl_Widget(x, y, 0, 0), size_(size), textColor_(color) {
    box(FL_NO_BOX);
    labeltype(FL_NO_LABEL);
  }

  const std::string& Text() const { return text_; }
  void SetText(std::string_view text) { text_ = text; }
  Fl_Color TextColor() const { return textColor_; }
  void SetTextColor(Fl_Color color) { textColor_ = color; }

  // Width and height of the text, as an auto-sized label takes them.
  void Measure(int& width, int& height) const {
    fl_font(kFont, size_);
    height = fl_height();
    // Room for a last glyph that reaches a pixel past its advance.
    width = text_.empty()
                ? 0
                : static_cast<int>(std::ceil(fl_width(text_.data(), static_cast<int>(text_.size())))) + 2;
  }

 protected:
  void draw() override {
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    fl_font(kFont, size_);
    fl_color(textColor_);
    fl_draw(text_.data(), static_cast<int>(text_.size()), x(), y() + fl_height() - fl_descent());
  }

 private:
  std::string text_;
  Fl_Fontsize size_;
  Fl_Color textColor_;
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

void CloseRequested(Fl_Widget* /*window*/, void* form);

class FormWindow : public Fl_Window {
 public:
  explicit FormWindow(const TFormSpec& spec)
      : Fl_Window(spec.Left, spec.Top, spec.ClientWidth, spec.ClientHeight) {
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

}  // namespace

// ---------------------------------------------------------------- impls

struct TLabel::Impl {
  LabelWidget* widget = nullptr;
  bool dirty = false;  // changed since the last repaint

  void AutoSize() {
    int width = 0;
    int height = 0;
    widget->Measure(width, height);
    if (width == widget->w() && height == widget->h()) return;  // most new numbers
    // The window paints again the part the label leaves.
    if (Fl_Window* window = widget->window();
        window != nullptr && (width < widget->w() || height < widget->h())) {
      window->damage(FL_DAMAGE_ALL, widget->x(), widget->y(), widget->w(), widget->h());
    }
    widget->size(width, height);
  }
};

struct TMemo::Impl {
  MemoBrowser* browser = nullptr;
  TForm* form = nullptr;
  std::vector<std::string> lines;  // every line, those not yet in the browser included
  std::size_t shown = 0;           // lines already in the browser
  bool flushPosted = false;
  std::uint64_t lastFlush = 0;

  // New lines go to the browser together, at most four times a second while
  // the program is busy and at the next pass of the message loop otherwise;
  // the browser is painted with the window's next paint.
  void Flush() {
    flushPosted = false;
    if (shown == lines.size()) return;
    for (; shown < lines.size(); ++shown) browser->add(lines[shown].c_str());
    browser->ScrollToEnd();
    lastFlush = Now();
  }
};

constexpr std::uint64_t kMemoFlushMs = 250;

struct TButton::Impl {
  Fl_Button* widget = nullptr;
  std::string caption;
};

struct TTimer::Impl {
  TTimer* self = nullptr;
  int interval = 0;
  bool enabled = false;
  std::uint64_t nextDue = 0;

  bool Ticking() const { return enabled && interval > 0; }
};

struct TBitmap::Impl {
  std::vector<std::uint32_t> pixels;
  desktop::x11::BitmapDc dc;
};

namespace {

bool IsMainForm(const TForm* form) { return Application != nullptr && Application->MainForm() == form; }

// The user's close request, or Close().
void HandleClose(TForm& form) {
  const bool main = IsMainForm(&form);
  TCloseAction action = main ? TCloseAction::caFree : TCloseAction::caHide;
  form.DoClose(action);
  if (action == TCloseAction::caNone) return;
  Fl_Window* window = form.impl().window;
  if (main) {
    Application->Terminate();  // no tick reaches the form any more
  } else if (action == TCloseAction::caMinimize) {
    if (window != nullptr && window->shown()) window->iconize();
  } else if (window != nullptr) {
    window->hide();
  }
}

void CloseRequested(Fl_Widget* /*window*/, void* form) {
  // FLTK also calls a window's callback for the Escape key: only the window
  // manager's close request closes a form.
  if (Fl::event() != FL_CLOSE) return;
  HandleClose(*static_cast<TForm*>(form));
}

void DispatchPosted() {
  while (!L().posted.empty()) {
    Posted p = L().posted.front();
    L().posted.pop_front();
    if (p.Memo != nullptr) {
      p.Memo->Flush();
      continue;
    }
    if (p.Message.Msg >= kWmUser || p.Message.Msg == desktop::kWmHotKey) p.Form->Dispatch(p.Message);
  }
}

bool TimerAlive(const TTimer::Impl* timer) {
  const auto& timers = L().timers;
  return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

// One tick per due timer; the next falls on the timer's own beat after now,
// so a long busy stretch leaves one tick, not a burst.
void RunDueTimers(const TApplication& application) {
  const std::vector<TTimer::Impl*> timers = L().timers;
  for (TTimer::Impl* timer : timers) {
    if (application.Terminated()) return;
    if (!TimerAlive(timer) || !timer->Ticking()) continue;
    const std::uint64_t now = Now();
    if (now < timer->nextDue) continue;
    const auto interval = static_cast<std::uint64_t>(timer->interval);
    timer->nextDue += (now - timer->nextDue) / interval * interval + interval;
    if (timer->self->OnTimer) timer->self->OnTimer();
  }
}

std::optional<std::uint64_t> NextTimerDue() {
  std::optional<std::uint64_t> next;
  for (const TTimer::Impl* timer : L().timers) {
    if (timer->Ticking()) next = std::min(next.value_or(timer->nextDue), timer->nextDue);
  }
  return next;
}

// Blocks until a message waits (an X event for a window, a hotkey press, a
// posted message, a due tick) and leaves it where it is.
void WaitForMessage() {
  const int platformFd = desktop::x11::ConnectionFd();
  for (;;) {
    if (!L().posted.empty() || XQLength(fl_display) > 0) return;
    CollectHotKeys();  // the platform connection may hold events read by another call
    if (!L().posted.empty()) return;
    const std::uint64_t now = Now();
    const std::optional<std::uint64_t> due = NextTimerDue();
    if (due && *due <= now) return;
    pollfd fds[2] = {{ConnectionNumber(fl_display), POLLIN, 0}, {platformFd, POLLIN, 0}};
    const int timeout = due ? static_cast<int>(std::min<std::uint64_t>(*due - now, 60'000)) : -1;
    const int ready = poll(fds, platformFd >= 0 ? 2 : 1, timeout);
    if (ready > 0 && fds[0].revents != 0) return;
    // Only the platform connection (its events may be no hotkey) or the
    // time-out: look again.
  }
}

}  // namespace

// ---------------------------------------------------------------- label

TLabel::TLabel(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  const int height = spec.Font.Height < 0 ? -spec.Font.Height : spec.Font.Height;
  const Fl_Fontsize size = height == 0 ? kDefaultFontSize : height;
  Fl_Group::current(nullptr);
  impl_->widget = new LabelWidget(spec.Left, spec.Top, size, FlColor(spec.Font.Color));
  impl_->widget->SetText(spec.Caption);
  impl_->AutoSize();
  AddToForm(owner, impl_->widget, true);
}

TLabel::~TLabel() { delete impl_->widget; }  // it leaves its window

const std::string& TLabel::Caption() const { return impl_->widget->Text(); }

void TLabel::SetCaption(std::string_view caption) {
  Impl& i = *impl_;
  if (caption == i.widget->Text()) return;
  i.widget->SetText(caption);
  i.dirty = true;
  i.AutoSize();
  i.widget->redraw();  // painted at the next paint
}

TColor TLabel::FontColor() const {
  const Fl_Color c = impl_->widget->TextColor();
  if (c == FL_FOREGROUND_COLOR) return clWindowText;
  uchar r = 0;
  uchar g = 0;
  uchar b = 0;
  Fl::get_color(c, r, g, b);
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

void TLabel::SetFontColor(TColor color) {
  Impl& i = *impl_;
  const Fl_Color c = FlColor(color);
  if (c == i.widget->TextColor()) return;
  i.widget->SetTextColor(c);
  i.dirty = true;
  i.widget->redraw();
}

TRect TLabel::Bounds() const {
  const LabelWidget& w = *impl_->widget;
  return TRect{w.x(), w.y(), w.x() + w.w(), w.y() + w.h()};
}

void TLabel::Repaint() {
  Impl& i = *impl_;
  // Called on every pass of tight loops: an unchanged label costs nothing.
  if (!i.dirty) return;
  i.dirty = false;
  ShowSoon();
}

// ---------------------------------------------------------------- memo

TMemo::TMemo(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.form = &owner;
  Fl_Group::current(nullptr);
  i.browser = new MemoBrowser(spec.Left, spec.Top, spec.Width, spec.Height);
  i.browser->box(FL_DOWN_BOX);
  i.browser->color(FL_WHITE);
  i.browser->textfont(kFont);
  i.browser->textsize(kDefaultFontSize);
  // Lines are shown as given: no formatting codes, no columns.
  i.browser->format_char('\x01');
  i.browser->column_char('\x01');
  i.browser->has_scrollbar(spec.ScrollBars ? Fl_Browser_::BOTH_ALWAYS : 0);
  AddToForm(owner, i.browser, false);
}

TMemo::~TMemo() {
  std::erase_if(L().posted, [this](const Posted& p) { return p.Memo == impl_.get(); });
  delete impl_->browser;
}

void TMemo::Append(std::string_view line) {
  Impl& i = *impl_;
  i.lines.emplace_back(line);
  if (Now() - i.lastFlush >= kMemoFlushMs) {
    i.Flush();
  } else if (!i.flushPosted) {
    Posted p;
    p.Form = i.form;
    p.Memo = &i;
    L().posted.push_back(p);
    i.flushPosted = true;
  }
}

void TMemo::Clear() {
  Impl& i = *impl_;
  i.browser->clear();
  i.lines.clear();
  i.shown = 0;
}

std::size_t TMemo::LineCount() const { return impl_->lines.size(); }

std::string TMemo::Line(std::size_t index) const {
  return index < impl_->lines.size() ? impl_->lines[index] : std::string();
}

// ---------------------------------------------------------------- button

TButton::TButton(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.caption = spec.Caption;
  Fl_Group::current(nullptr);
  i.widget = new Fl_Button(spec.Left, spec.Top, spec.Width, spec.Height);
  i.widget->copy_label(i.caption.c_str());
  i.widget->labelfont(kFont);
  i.widget->labelsize(kDefaultFontSize);
  i.widget->callback([](Fl_Widget*, void* button) { static_cast<TButton*>(button)->Click(); }, this);
  AddToForm(owner, i.widget, false);
}

TButton::~TButton() { delete impl_->widget; }

const std::string& TButton::Caption() const { return impl_->caption; }

void TButton::Click() {
  if (OnClick) OnClick();
}

// ---------------------------------------------------------------- timer

TTimer::TTimer(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->interval = spec.Interval;
  L().timers.push_back(impl_.get());
  SetEnabled(true);
}

TTimer::~TTimer() { std::erase(L().timers, impl_.get()); }

int TTimer::Interval() const { return impl_->interval; }
bool TTimer::Enabled() const { return impl_->enabled; }

void TTimer::SetEnabled(bool enabled) {
  Impl& i = *impl_;
  if (enabled == i.enabled) return;
  i.enabled = enabled;
  // Switching it on starts a new count, as setting a system timer does.
  if (enabled) i.nextDue = Now() + static_cast<std::uint64_t>(std::max(i.interval, 0));
}

// ---------------------------------------------------------------- images

TIcon::TIcon() = default;
TIcon::~TIcon() = default;  // the cursor handle names a captured image, not an object of ours

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}
TBitmap::~TBitmap() = default;

void TBitmap::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  Impl& i = *impl_;
  i.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  width_ = width;
  height_ = height;
  bits_ = i.pixels.empty() ? nullptr : i.pixels.data();
  i.dc.SetBuffer(bits_, width_, height_);
}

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
    Fl_Group::current(nullptr);
    auto* window = new FormWindow(spec_);
    window->copy_label(caption_.c_str());
    window->callback(&CloseRequested, const_cast<TForm*>(this));
    impl_->window = window;
  }
  return impl_->handle;
}

void TForm::Show() {
  (void)WindowHandle();
  impl_->window->show();
}

void TForm::Hide() {
  if (impl_->window != nullptr) impl_->window->hide();
}

bool TForm::Visible() const {
  return impl_->window != nullptr && impl_->window->shown() && impl_->window->visible();
}

void TForm::Close() {
  (void)WindowHandle();
  HandleClose(*this);
}

void TForm::Repaint() {
  (void)WindowHandle();
  impl_->window->redraw();
  ShowAll();
}

void TForm::DrawBitmap(int x, int y, const TBitmap& bitmap) {
  Fl_Window* window = impl_->window;
  if (window == nullptr || !window->shown() || bitmap.Bits() == nullptr) return;
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  std::vector<uchar> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
  const std::uint32_t* bits = bitmap.Bits();
  for (std::size_t k = 0; k < rgb.size() / 3; ++k) {
    rgb[3 * k] = static_cast<uchar>(bits[k] >> 16);
    rgb[3 * k + 1] = static_cast<uchar>(bits[k] >> 8);
    rgb[3 * k + 2] = static_cast<uchar>(bits[k]);
  }
  window->make_current();
  fl_draw_image(rgb.data(), x, y, width, height, 3, 0);
  ShowSoon();
}

// ---------------------------------------------------------------- application

TApplication::TApplication() {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();  // the main form last
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() { EnsureToolkit(); }

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::HandleMessage() {
  EnsureToolkit();
  ShowPending();
  CollectHotKeys();
  DispatchPosted();
  Fl::check();  // close requests, clicks, exposures, and the paints they call for
  DispatchPosted();
  RunDueTimers(*this);
  ShowAll();
  // Waits for a new message and leaves it for the next call.
  if (!terminated_) WaitForMessage();
}

void TApplication::Terminate() { terminated_ = true; }

TPoint TMouse::CursorPos() const {
  TPoint p;
  if (!desktop::GetCursorPos(p)) return TPoint{};
  return p;
}
