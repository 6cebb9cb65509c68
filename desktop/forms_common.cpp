// The toolkit's decisions and plain state, the same on every desktop: close
// policy, application lifecycle, which messages reach Dispatch, memo lines,
// captions, bitmap sizes. The timer queue and the dispatch order are in
// timer_queue.cpp, the drawing rule in drawing_rule.cpp and screen_calls.cpp;
// the backends make the native calls (toolkit.h).
#include "desktop/forms.h"

#include <algorithm>

#include "desktop/pixels.h"
#include "desktop/platform.h"
#include "desktop/toolkit.h"

TApplication* Application = nullptr;
TMouse Mouse;

namespace {

std::unique_ptr<TComponent> MakeComponent(TForm& owner, const TComponentSpec& spec) {
  switch (spec.Kind) {
    case TComponentKind::Label:
      return std::make_unique<TLabel>(owner, spec);
    case TComponentKind::Memo:
      return std::make_unique<TMemo>(owner, spec);
    case TComponentKind::Button:
      return std::make_unique<TButton>(owner, spec);
    case TComponentKind::Timer: {
      auto timer = std::make_unique<TTimer>(owner, spec);
      timer->SetEnabled(true);  // a timer of the layout counts from the moment it exists
      return timer;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- the close rule

int g_handlersRunning = 0;
// Handlers that were running when the innermost message handling began: a
// close request is carried out at once only while no other handler runs.
int g_pumpBase = 0;
std::vector<TForm*> g_recordedCloses;

class TPumpScope {
 public:
  TPumpScope() : saved_(g_pumpBase) { g_pumpBase = g_handlersRunning; }
  ~TPumpScope() { g_pumpBase = saved_; }
  TPumpScope(const TPumpScope&) = delete;
  TPumpScope& operator=(const TPumpScope&) = delete;

 private:
  int saved_;
};

bool IsMainForm(const TForm& form) { return Application != nullptr && Application->MainForm() == &form; }

// As the window system's close box asks: the main form's close ends the
// application, whatever its handler chose but caNone; another form hides or
// minimizes (the toolkit cannot free a form the application owns: hidden is
// what the program sees either way).
void CarryOutClose(TForm& form) {
  const bool main = IsMainForm(form);
  TCloseAction action = main ? TCloseAction::caFree : TCloseAction::caHide;
  {
    toolkit::THandlerScope handler;
    form.DoClose(action);
  }
  if (action == TCloseAction::caNone) return;
  if (main) {
    // No tick reaches the program after its close handler.
    form.ForEach<TTimer>([](TTimer& timer) { toolkit::native::StopTimer(timer); });
    Application->Terminate();
  } else if (action == TCloseAction::caMinimize) {
    toolkit::native::MinimizeForm(form);
  } else {
    form.Hide();
  }
}

void CarryOutRecordedCloses() {
  if (Application == nullptr) g_recordedCloses.clear();
  while (!g_recordedCloses.empty()) {
    TForm* form = g_recordedCloses.front();
    g_recordedCloses.erase(g_recordedCloses.begin());
    const auto& forms = Application->Forms();
    if (std::any_of(forms.begin(), forms.end(), [&](const auto& f) { return f.get() == form; })) {
      toolkit::CloseRequested(*form);
    }
  }
}

}  // namespace

namespace toolkit {

THandlerScope::THandlerScope() { ++g_handlersRunning; }
THandlerScope::~THandlerScope() { --g_handlersRunning; }

void CloseRequested(TForm& form) {
  // The application is ending: its close handler ran already.
  if (Application != nullptr && Application->Terminated()) return;
  if (Application != nullptr && g_handlersRunning > g_pumpBase) {
    if (std::find(g_recordedCloses.begin(), g_recordedCloses.end(), &form) == g_recordedCloses.end()) {
      g_recordedCloses.push_back(&form);
    }
    return;
  }
  CarryOutClose(form);
}

bool ReachesDispatch(std::uint32_t message) {
  return message >= desktop::kWmUser || message == desktop::kWmHotKey;
}

bool TakeMessage(TForm& form, TMessage& message) {
  switch (message.Msg) {
    case desktop::kWmClose:
      CloseRequested(form);
      message.Result = 0;
      return true;
    case desktop::kWmEndSession:
      // The session ends: as closing the main window. Until then the answer to
      // the session's query is the system's own (yes).
      if (message.WParam != 0 && Application != nullptr && Application->MainForm() != nullptr) {
        CloseRequested(*Application->MainForm());
      }
      message.Result = 0;
      return true;
    default:
      break;
  }
  if (!ReachesDispatch(message.Msg)) return false;
  THandlerScope handler;
  form.Dispatch(message);
  return true;
}

void DeliverTimer(TTimer& timer) {
  if (!timer.Enabled() || !timer.OnTimer) return;
  if (Application != nullptr && Application->Terminated()) return;
  THandlerScope handler;
  timer.OnTimer();
}

}  // namespace toolkit

// ---------------------------------------------------------------- components

TComponent::TComponent(TForm& owner, const TComponentSpec& spec)
    : owner_(owner), spec_(spec), name_(spec.Name) {}
TComponent::~TComponent() = default;

void TLabel::SetCaption(std::string_view caption) {
  const bool changed = caption != caption_;
  if (changed) {
    caption_ = caption;
    dirty_ = true;
  }
  toolkit::native::CaptionSet(*this, changed);
}

void TLabel::SetFontColor(TColor color) {
  const bool changed = color != color_;
  if (changed) {
    color_ = color;
    dirty_ = true;
  }
  toolkit::native::ColorSet(*this, changed);
}

void TLabel::Repaint() {
  // Called on every pass of tight loops: an unchanged label costs nothing.
  if (!dirty_) return;
  dirty_ = false;
  toolkit::native::PaintLabel(*this);
  toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::WindowDraw, .Window = Owner().WindowHandle()});
}

void TMemo::Append(std::string_view line) {
  lines_.emplace_back(line);
  toolkit::native::MemoAppended(*this);
  toolkit::LinesPending(*this);
}

void TMemo::ShowLines() {
  if (shown_ >= lines_.size()) return;
  // Only new lines go to the control: rewriting the whole text would grow with the trace.
  toolkit::native::ShowMemoLines(*this, shown_);
  shown_ = lines_.size();
  shownAt_ = desktop::GetTickCount64();
}

void TMemo::Clear() {
  lines_.clear();
  shown_ = 0;
  toolkit::native::ClearMemo(*this);
}

std::string TMemo::Line(std::size_t index) const {
  return index < lines_.size() ? lines_[index] : std::string();
}

void TButton::Click() {
  if (!OnClick) return;
  toolkit::THandlerScope handler;
  OnClick();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled && interval_ > 0) {
    toolkit::native::StartTimer(*this);
  } else {
    toolkit::native::StopTimer(*this);
  }
}

// ---------------------------------------------------------------- bitmap

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }
void TBitmap::SetSize(int width, int height) { Resize(width, height); }

void TBitmap::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  bits_ = toolkit::native::NewRaster(*this, width, height);
  // No memory for the pixels: an empty bitmap rather than a dangling one.
  const bool made = bits_ != nullptr || width == 0 || height == 0;
  width_ = made ? width : 0;
  height_ = made ? height : 0;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  return desktop::ColorOf(
      bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
      desktop::PixelOf(color);
}

void TBitmap::Clear() {
  if (bits_ == nullptr) return;
  std::fill_n(bits_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
}

// ---------------------------------------------------------------- form

void TForm::Load() {
  (void)WindowHandle();  // the window exists before its components
  for (const TComponentSpec& spec : spec_.Components) {
    components_.push_back(MakeComponent(*this, spec));
  }
  BindComponents();
  toolkit::THandlerScope handler;
  FormCreate(this);
}

void TForm::Close() { toolkit::CloseRequested(*this); }

void TForm::Repaint() {
  ForEach<TLabel>([](TLabel& label) { label.dirty_ = false; });
  toolkit::native::PaintForm(*this);
  toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::WindowDraw, .Window = WindowHandle()});
}

void TForm::DrawBitmap(int x, int y, const TBitmap& bitmap) {
  toolkit::native::PaintBitmap(*this, x, y, bitmap);
  toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::WindowDraw, .Window = WindowHandle()});
}

// ---------------------------------------------------------------- application

TApplication::TApplication() {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();  // the last created goes first, the main form last
  g_recordedCloses.clear();
  toolkit::ForgetPendingDrawing();
  if (Application == this) Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TApplication::Initialize() { toolkit::native::InitializeApplication(); }

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  while (!terminated_ && toolkit::native::MayRun()) HandleMessage();
}

void TApplication::HandleMessage() {
  TPumpScope pump;
  CarryOutRecordedCloses();
  toolkit::DispatchWaiting();
  CarryOutRecordedCloses();  // made by the handlers just run
  if (terminated_) return;
  toolkit::ShowPendingDrawing({.Kind = toolkit::TScreenEvent::Wait});
  // A close sent meanwhile ends the application without waiting.
  if (!terminated_) toolkit::native::WaitForMessage();
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  toolkit::native::Quit();
}
