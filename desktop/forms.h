// The window-toolkit kinds the program uses: application and message loop,
// forms built from layout tables, labels, memo, button, timer, bitmap, icon.
// The toolkit's decisions are made once, in the portable half (toolkit.h);
// each desktop (desktop/win32 on Win32, desktop/x11 on FLTK, desktop/sim on
// the simulated desktop) makes the native calls and keeps its state behind an
// opaque Impl.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/types.h"

// ---------------------------------------------------------------- layout data

enum class TComponentKind { Label, Memo, Button, Timer };

struct TFontSpec {
  const char* Name = nullptr;  // nullptr: the default font
  int Height = 0;              // negative: character height in pixels; 0: default
  TColor Color = clWindowText;
};

// One row of a form's layout table, as a designer would store it: places,
// sizes and font heights in pixels at 96 DPI. A backend on a scaled display
// lays the form out at its monitor's DPI. The rows' order is the tab order
// (the memo and the button are the tab stops).
struct TComponentSpec {
  TComponentKind Kind = TComponentKind::Label;
  const char* Name = "";
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  const char* Caption = "";
  TFontSpec Font{};
  bool ScrollBars = false;  // memo: horizontal and vertical scroll bars
  int Interval = 0;         // timer, milliseconds
};

struct TFormSpec {
  const char* Caption = "";
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::span<const TComponentSpec> Components;
};

// ---------------------------------------------------------------- messages

struct TMessage {
  std::uint32_t Msg = 0;
  std::uint64_t WParam = 0;
  std::int64_t LParam = 0;
  std::int64_t Result = 0;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// ---------------------------------------------------------------- components

class TForm;

class TComponent {
 public:
  TComponent(TForm& owner, const TComponentSpec& spec);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  TForm& Owner() const { return owner_; }
  // The layout row the component was made from.
  const TComponentSpec& Spec() const { return spec_; }

 private:
  TForm& owner_;
  TComponentSpec spec_;
  std::string name_;
};

class TLabel : public TComponent {
 public:
  TLabel(TForm& owner, const TComponentSpec& spec);
  ~TLabel() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);  // shown at the next paint
  TColor FontColor() const { return color_; }
  void SetFontColor(TColor color);
  TRect Bounds() const;  // within the form's client area, in pixels; sizes itself to the caption
  void Repaint();        // paints now if the caption or colour changed, without taking queued messages

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class TForm;  // a whole-window repaint paints its labels too

  std::string caption_{Spec().Caption};
  TColor color_{Spec().Font.Color};
  bool dirty_ = true;  // changed since the last paint
  std::unique_ptr<Impl> impl_;
};

class TMemo : public TComponent {
 public:
  TMemo(TForm& owner, const TComponentSpec& spec);
  ~TMemo() override;

  void Append(std::string_view line);  // one new last line
  void Clear();
  std::size_t LineCount() const { return lines_.size(); }
  std::string Line(std::size_t index) const;

  // Lines reach the control in batches, at most five times a second while the
  // program is busy, each within a quarter of a second (the drawing rule, toolkit.h).
  std::size_t LinesShown() const { return shown_; }  // the first lines, already in the control
  std::optional<std::uint64_t> LinesShownAt() const { return shownAt_; }  // none yet
  void ShowLines();                                                       // every line into the control now

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::vector<std::string> lines_;
  std::size_t shown_ = 0;
  std::optional<std::uint64_t> shownAt_;  // tick count of the last batch
  std::unique_ptr<Impl> impl_;
};

class TButton : public TComponent {
 public:
  TButton(TForm& owner, const TComponentSpec& spec);
  ~TButton() override;

  const std::string& Caption() const { return caption_; }
  std::function<void()> OnClick;
  void Click();  // as the user's click does

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::string caption_{Spec().Caption};
  std::unique_ptr<Impl> impl_;
};

class TTimer : public TComponent {
 public:
  TTimer(TForm& owner, const TComponentSpec& spec);
  ~TTimer() override;

  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);  // switching it on starts a new count
  std::function<void()> OnTimer;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  int interval_{Spec().Interval};
  bool enabled_ = false;  // the layout switches it on once it exists
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- images

class TIcon {
 public:
  TIcon();
  ~TIcon();  // releases the icon object; a borrowed cursor handle is not destroyed
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  Handle GetHandle() const { return handle_; }
  void SetHandle(Handle cursor) { handle_ = cursor; }

 private:
  Handle handle_ = 0;
};

// 32-bit raster, top-down rows of 0xAARRGGBB words (blue in the low byte, as a
// device-independent bitmap stores it). A new or resized bitmap is black.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // Positions outside the bitmap read as black and are not written.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  void Clear();  // every pixel black again, as a new bitmap is

  std::uint32_t* Bits() { return bits_; }
  const std::uint32_t* Bits() const { return bits_; }

  // Device context for BitBlt, valid while the bitmap lives.
  Handle DC();
  // Draws the cursor image through its mask (alpha blended where it has
  // alpha) with its top-left corner at (x, y), cut at the bitmap's edges.
  void DrawIcon(int x, int y, const TIcon& icon);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void Resize(int width, int height);

  int width_ = 0;
  int height_ = 0;
  std::uint32_t* bits_ = nullptr;  // owned by impl_
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- forms

class TForm {
 public:
  explicit TForm(const TFormSpec& spec);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Creates the window and the components of the layout table (timers start
  // counting), binds them, then runs the creation event. Called by
  // TApplication::CreateForm once the global reference is set.
  void Load();

  Handle WindowHandle() const;  // creates the window if it does not exist yet
  const std::string& Caption() const { return caption_; }
  void Show();
  void Hide();
  bool Visible() const;
  // As the user's close request: handled at once, unless an event handler is
  // running outside the message loop's dispatch; then at the next message handling.
  void Close();
  void Repaint();  // the whole window, now
  // On the client area, now: (x, y) is a place of the layout, scaled as the
  // form is; the bitmap's pixels are the screen's, one to one.
  void DrawBitmap(int x, int y, const TBitmap& bitmap);

  template <class T>
  T* Find(std::string_view name) const {
    for (const auto& c : components_) {
      if (c->Name() == name) return dynamic_cast<T*>(c.get());
    }
    return nullptr;
  }
  // Calls `f` with each component of kind T, in layout order.
  template <class T, class F>
  void ForEach(F f) const {
    for (const auto& c : components_) {
      if (T* t = dynamic_cast<T*>(c.get())) f(*t);
    }
  }

  // The messages a program defines (WM_USER and up) and WM_HOTKEY; the
  // toolkit handles the others itself or leaves them to the system.
  virtual void Dispatch(TMessage& message) { (void)message; }
  // Close event; `action` comes preset (caFree for the main form, caHide for others).
  void DoClose(TCloseAction& action) { FormClose(this, action); }

  struct Impl;
  Impl& impl() { return *impl_; }

 protected:
  virtual void BindComponents() {}
  virtual void FormCreate(TForm* sender) { (void)sender; }
  virtual void FormClose(TForm* sender, TCloseAction& action) { (void)sender, (void)action; }

 private:
  const TFormSpec& spec_;
  std::string caption_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::unique_ptr<Impl> impl_;
};

class TApplication {
 public:
  TApplication();   // becomes the global Application unless one exists already
  ~TApplication();  // destroys every form, the main form last
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();
  // The reference is set before the form's layout is loaded and its creation
  // event runs; the first form created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    TForm* raw = form.get();
    Adopt(std::move(form));
    raw->Load();
  }
  // Shows the main form and handles messages until Terminate.
  void Run();
  // Carries out the close requests that came while a handler ran, dispatches
  // every message already waiting; then, unless terminating, shows what was
  // drawn and waits until a new message arrives, which it leaves queued.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }

 private:
  void Adopt(std::unique_ptr<TForm> form);

  bool terminated_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The global pointer position; (0, 0) when it cannot be read.
struct TMouse {
  TPoint CursorPos() const;
};
extern TMouse Mouse;
