// The toolkit on plain Win32: one window class for every form, native STATIC,
// EDIT and BUTTON children (readable by screen readers and UI automation),
// message-based timers and DIB-section bitmaps.
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/display_scale.h"
#include "desktop/forms.h"
#include "desktop/toolkit.h"
#include "desktop/win32/native.h"

namespace {

using desktop::win32::Dc;
using desktop::win32::H;
using desktop::win32::Icon;
using desktop::win32::Widen;
using desktop::win32::Wnd;

constexpr wchar_t kFormClass[] = L"TolvankForm";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

COLORREF Resolve(TColor color) {
  return color == clWindowText ? ::GetSysColor(COLOR_WINDOWTEXT) : static_cast<COLORREF>(color);
}

// ---------------------------------------------------------------- display scaling

// Layout tables are in 96-DPI units, as designed; every form lays itself out,
// fonts included, at the DPI of the monitor it is on. The per-monitor calls
// came with Windows 10: they are looked up at run time so that the program
// still starts where they are missing.
using desktop::kDesignDpi;
static_assert(kDesignDpi == USER_DEFAULT_SCREEN_DPI);
// The default GUI font keeps its designed height: the stock object's own
// height follows the system DPI on some systems and not on others, so only
// its face is taken from it.
using desktop::kDefaultFontHeight;

using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <class F>
F UserProc(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi() {
  static const int dpi = [] {
    if (const auto f = UserProc<GetDpiForSystemFn>("GetDpiForSystem")) return static_cast<int>(f());
    HDC dc = ::GetDC(nullptr);
    const int caps = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    return caps > 0 ? caps : kDesignDpi;
  }();
  return dpi;
}

int WindowDpi(HWND hwnd) {
  static const auto getDpiForWindow = UserProc<GetDpiForWindowFn>("GetDpiForWindow");
  const int dpi = getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(hwnd)) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

int Scale(int value, int dpi) { return desktop::ScaleForDpi(value, dpi); }

// A layout row's rectangle in pixels at `dpi`.
RECT ScaledRect(const RECT& design, int dpi) {
  const TRect r = desktop::ScaleRectForDpi(TRect{design.left, design.top, design.right, design.bottom}, dpi);
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

// The outer size of a form whose client area is `width` x `height` at `dpi`.
SIZE OuterSize(int width, int height, int dpi) {
  static const auto adjustForDpi = UserProc<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&r, kFormStyle, FALSE, 0, static_cast<UINT>(dpi));
  } else {
    ::AdjustWindowRectEx(&r, kFormStyle, FALSE, 0);
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The default GUI font at `dpi`, for labels without a font of their own, the memo and the button.
HFONT CreateGuiFont(int dpi) {
  LOGFONTW lf{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfHeight = Scale(kDefaultFontHeight, dpi);
  lf.lfWidth = 0;
  return ::CreateFontIndirectW(&lf);
}

// A label's own font at `dpi`; a height of 0 is the default font's.
HFONT CreateLabelFont(const TFontSpec& spec, int dpi) {
  const int height = Scale(spec.Height != 0 ? spec.Height : kDefaultFontHeight, dpi);
  return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_DONTCARE,
                       spec.Name != nullptr ? Widen(spec.Name).c_str() : L"");
}

struct OwnedFont {
  HFONT handle = nullptr;
  OwnedFont() = default;
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  ~OwnedFont() { Reset(nullptr); }
  void Reset(HFONT font) {
    if (handle != nullptr) ::DeleteObject(handle);
    handle = font;
  }
};

// Timer ids are unique in the process, so a late WM_TIMER of a dead timer finds nothing.
UINT_PTR g_nextTimerId = 1;
int g_nextControlId = 100;

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FormProc;
  wc.hInstance = Instance();
  wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kFormClass;
  registered = ::RegisterClassExW(&wc) != 0;
}

}  // namespace

// ---------------------------------------------------------------- impls

struct TLabel::Impl {
  TLabel* self = nullptr;
  HWND hwnd = nullptr;
  HFONT font = nullptr;     // owned; nullptr: the form's default GUI font
  HFONT guiFont = nullptr;  // the form's
  TFontSpec fontSpec;
  RECT rect{};     // current place in the form's client area, in pixels
  RECT painted{};  // place at the last repaint

  HFONT Font() const { return font != nullptr ? font : guiFont; }

  // Font and place at `dpi`; the size then follows the caption.
  void LayOut(const RECT& design, int dpi, HFONT formFont) {
    HFONT old = font;
    font = fontSpec.Name != nullptr || fontSpec.Height != 0 ? CreateLabelFont(fontSpec, dpi) : nullptr;
    guiFont = formFont;
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    if (old != nullptr) ::DeleteObject(old);
    rect = ScaledRect(design, dpi);
    ::SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    AutoSize(Widen(self->Caption()));
    painted = rect;
  }

  // Sizes the control to `text` in its font, as an auto-sized label does.
  void AutoSize(const std::wstring& text) {
    HDC dc = ::GetDC(hwnd);
    HGDIOBJ old = ::SelectObject(dc, Font());
    SIZE size{};
    if (text.empty()) {
      TEXTMETRICW tm{};
      ::GetTextMetricsW(dc, &tm);
      size.cy = tm.tmHeight;
    } else {
      // Measured as the control draws it, with room for a last glyph that
      // reaches a pixel or two past its advance (a final "w" was cut off).
      RECT r{0, 0, 0, 0};
      ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
      size.cx = r.right + 2;
      size.cy = r.bottom;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    if (rect.right - rect.left == size.cx && rect.bottom - rect.top == size.cy) return;  // most new numbers
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

struct TMemo::Impl {
  HWND hwnd = nullptr;
};

struct TButton::Impl {
  HWND hwnd = nullptr;
};

struct TTimer::Impl {
  HWND owner = nullptr;
  UINT_PTR id = 0;
};

struct TBitmap::Impl {
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ original = nullptr;

  void ReleaseDib() {
    if (dib == nullptr) return;
    ::SelectObject(dc, original);
    ::DeleteObject(dib);
    dib = nullptr;
  }
};

struct TForm::Impl {
  HWND hwnd = nullptr;
  int dpi = kDesignDpi;                         // of the monitor the window is on
  OwnedFont guiFont;                            // the default GUI font at that DPI
  std::vector<std::pair<HWND, RECT>> designed;  // each child's layout row, in 96-DPI units
  std::unordered_map<HWND, TLabel::Impl*> labels;
  std::unordered_map<HWND, TMemo::Impl*> memos;
  std::unordered_map<HWND, TButton*> buttons;
  std::unordered_map<UINT_PTR, TTimer*> timers;
};

// ---------------------------------------------------------------- display scaling: forms

namespace {

HWND CreateChild(TForm& owner, const wchar_t* cls, std::string_view text, DWORD style, DWORD exStyle,
                 const TComponentSpec& spec, int id) {
  TForm::Impl& f = owner.impl();
  HWND parent = Wnd(owner.WindowHandle());
  const RECT design{spec.Left, spec.Top, spec.Left + spec.Width, spec.Top + spec.Height};
  const RECT r = ScaledRect(design, f.dpi);
  // Children clip their siblings: where two overlap, the upper one is seen whole.
  HWND child =
      ::CreateWindowExW(exStyle, cls, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  f.designed.emplace_back(child, design);
  return child;
}

// The form's window, placed and sized for the DPI of the monitor it opens on.
void CreateFormWindow(TForm& form, const TFormSpec& spec, const std::string& caption) {
  TForm::Impl& f = form.impl();
  RegisterFormClass();
  int dpi = SystemDpi();
  SIZE outer = OuterSize(Scale(spec.ClientWidth, dpi), Scale(spec.ClientHeight, dpi), dpi);
  ::CreateWindowExW(0, kFormClass, Widen(caption).c_str(), kFormStyle, Scale(spec.Left, dpi),
                    Scale(spec.Top, dpi), outer.cx, outer.cy, nullptr, nullptr, Instance(), &form);
  if (f.hwnd == nullptr) return;
  const int monitorDpi = WindowDpi(f.hwnd);
  if (monitorDpi != dpi) {
    dpi = monitorDpi;
    outer = OuterSize(Scale(spec.ClientWidth, dpi), Scale(spec.ClientHeight, dpi), dpi);
    ::SetWindowPos(f.hwnd, nullptr, Scale(spec.Left, dpi), Scale(spec.Top, dpi), outer.cx, outer.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  f.dpi = dpi;
  f.guiFont.Reset(CreateGuiFont(dpi));
}

// WM_DPICHANGED: the form moved to a monitor of another scale. Fonts and
// children are laid out again for `dpi`, and the window takes the rectangle
// the system suggests.
void ChangeDpi(TForm::Impl& f, int dpi, const RECT& suggested) {
  if (dpi != f.dpi) {
    f.dpi = dpi;
    HFONT oldGuiFont = std::exchange(f.guiFont.handle, CreateGuiFont(dpi));
    for (const auto& [child, design] : f.designed) {
      if (auto it = f.labels.find(child); it != f.labels.end()) {
        it->second->LayOut(design, dpi, f.guiFont.handle);
        continue;
      }
      const RECT r = ScaledRect(design, dpi);
      ::SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(f.guiFont.handle), FALSE);
    }
    if (oldGuiFont != nullptr) ::DeleteObject(oldGuiFont);
  }
  ::SetWindowPos(f.hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ::RedrawWindow(f.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

// ---------------------------------------------------------------- window procedure

namespace {

LRESULT CtlColorStatic(TForm& form, HDC dc, HWND child) {
  TForm::Impl& f = form.impl();
  if (auto it = f.labels.find(child); it != f.labels.end()) {
    ::SetTextColor(dc, Resolve(it->second->self->FontColor()));
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  if (f.memos.count(child) != 0) {  // read-only edit: keep it white like a text box
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
  }
  return -1;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->impl().hwnd = hwnd;
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(hwnd, msg, wParam, lParam);

  switch (msg) {
    case WM_DPICHANGED:
      ChangeDpi(form->impl(), HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_TIMER: {
      auto& timers = form->impl().timers;
      auto it = timers.find(static_cast<UINT_PTR>(wParam));
      if (it != timers.end()) toolkit::DeliverTimer(*it->second);
      return 0;
    }
    case WM_COMMAND: {
      auto& buttons = form->impl().buttons;
      auto it = buttons.find(reinterpret_cast<HWND>(lParam));
      if (it != buttons.end() && HIWORD(wParam) == BN_CLICKED) {
        it->second->Click();
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      const LRESULT brush =
          CtlColorStatic(*form, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush != -1) return brush;
      break;
    }
    default: {
      TMessage m{msg, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam), 0};
      if (toolkit::TakeMessage(*form, m)) return static_cast<LRESULT>(m.Result);
      break;
    }
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------- label

TLabel::TLabel(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.self = this;
  i.fontSpec = spec.Font;
  i.hwnd = CreateChild(owner, L"STATIC", Caption(), SS_LEFT | SS_NOPREFIX, 0, spec, -1);
  // Labels lie under the memo and the button, as a designer draws them.
  ::SetWindowPos(i.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TForm::Impl& f = owner.impl();
  i.LayOut(f.designed.back().second, f.dpi, f.guiFont.handle);
  f.labels[i.hwnd] = &i;
}

TLabel::~TLabel() {
  Owner().impl().labels.erase(impl_->hwnd);
  ::DestroyWindow(impl_->hwnd);
  if (impl_->font != nullptr) ::DeleteObject(impl_->font);
}

void toolkit::native::CaptionSet(TLabel& label, bool changed) {
  if (!changed) return;
  TLabel::Impl& i = label.impl();
  const std::wstring wide = Widen(label.Caption());
  i.AutoSize(wide);
  ::SetWindowTextW(i.hwnd, wide.c_str());  // invalidates; painted at the next paint
}

void toolkit::native::ColorSet(TLabel& label, bool changed) {
  if (changed) ::InvalidateRect(label.impl().hwnd, nullptr, TRUE);
}

TRect TLabel::Bounds() const {
  const RECT& r = impl_->rect;
  return TRect{r.left, r.top, r.right, r.bottom};
}

void toolkit::native::PaintLabel(TLabel& label) {
  TLabel::Impl& i = label.impl();
  HWND form = ::GetParent(i.hwnd);
  if (::EqualRect(&i.rect, &i.painted)) {
    // Same place and size: the control fills its own background, so painting
    // what its new text or colour invalidated is enough.
    ::UpdateWindow(i.hwnd);
  } else {
    // The form's area the label left when it shrank is erased too.
    RECT area{};
    ::UnionRect(&area, &i.rect, &i.painted);
    i.painted = i.rect;
    ::RedrawWindow(form, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

// ---------------------------------------------------------------- memo

TMemo::TMemo(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY;
  if (spec.ScrollBars) style |= WS_VSCROLL | WS_HSCROLL;
  impl_->hwnd = CreateChild(owner, L"EDIT", "", style, WS_EX_CLIENTEDGE, spec, g_nextControlId++);
  ::SendMessageW(impl_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(owner.impl().guiFont.handle), FALSE);
  ::SendMessageW(impl_->hwnd, EM_SETLIMITTEXT, 0, 0);  // no limit on what the trace holds
  owner.impl().memos[impl_->hwnd] = impl_.get();
}

TMemo::~TMemo() {
  Owner().impl().memos.erase(impl_->hwnd);
  ::DestroyWindow(impl_->hwnd);
}

void toolkit::native::MemoAppended(TMemo& /*memo*/) {}

// Every text change of an edit control with scroll bars costs about 20 ms
// under Wine (the scroll bars are redrawn), whatever the text's length: the
// toolkit gives the control its lines in batches.
void toolkit::native::ShowMemoLines(TMemo& memo, std::size_t first) {
  std::wstring text;
  for (std::size_t n = first; n < memo.LineCount(); ++n) {
    if (n > 0) text += L"\r\n";
    text += Widen(memo.Line(n));
  }
  HWND hwnd = memo.impl().hwnd;
  const int end = ::GetWindowTextLengthW(hwnd);
  ::SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  ::SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  ::UpdateWindow(hwnd);  // painted now, not at the end of a long handler
}

void toolkit::native::ClearMemo(TMemo& memo) { ::SetWindowTextW(memo.impl().hwnd, L""); }

// ---------------------------------------------------------------- button

TButton::TButton(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  impl_->hwnd =
      CreateChild(owner, L"BUTTON", Caption(), WS_TABSTOP | BS_PUSHBUTTON, 0, spec, g_nextControlId++);
  ::SendMessageW(impl_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(owner.impl().guiFont.handle), FALSE);
  owner.impl().buttons[impl_->hwnd] = this;
}

TButton::~TButton() {
  Owner().impl().buttons.erase(impl_->hwnd);
  ::DestroyWindow(impl_->hwnd);
}

// ---------------------------------------------------------------- timer

TTimer::TTimer(TForm& owner, const TComponentSpec& spec)
    : TComponent(owner, spec), impl_(std::make_unique<Impl>()) {
  impl_->owner = Wnd(owner.WindowHandle());
  impl_->id = g_nextTimerId++;
  owner.impl().timers[impl_->id] = this;
}

TTimer::~TTimer() {
  ::KillTimer(impl_->owner, impl_->id);
  Owner().impl().timers.erase(impl_->id);
}

void toolkit::native::StartTimer(TTimer& timer) {
  ::SetTimer(timer.impl().owner, timer.impl().id, static_cast<UINT>(timer.Interval()), nullptr);
}

void toolkit::native::StopTimer(TTimer& timer) { ::KillTimer(timer.impl().owner, timer.impl().id); }

// ---------------------------------------------------------------- images

TIcon::TIcon() = default;
TIcon::~TIcon() = default;  // the cursor handle is the system's: never destroyed here

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) { impl_->dc = ::CreateCompatibleDC(nullptr); }

TBitmap::~TBitmap() {
  impl_->ReleaseDib();
  ::DeleteDC(impl_->dc);
}

std::uint32_t* toolkit::native::NewRaster(TBitmap& bitmap, int width, int height) {
  TBitmap::Impl& i = bitmap.impl();
  i.ReleaseDib();
  if (width == 0 || height == 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  i.dib = ::CreateDIBSection(i.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (i.dib == nullptr || bits == nullptr) {
    i.dib = nullptr;
    return nullptr;
  }
  i.original = ::SelectObject(i.dc, i.dib);
  std::memset(bits, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  return static_cast<std::uint32_t*>(bits);
}

Handle TBitmap::DC() { return H(impl_->dc); }

void TBitmap::DrawIcon(int x, int y, const TIcon& icon) {
  if (icon.GetHandle() == 0 || bits_ == nullptr) return;
  ::DrawIconEx(impl_->dc, x, y, Icon(icon.GetHandle()), 0, 0, 0, nullptr, DI_NORMAL);
  ::GdiFlush();  // the bits are read right after
}

// ---------------------------------------------------------------- form

TForm::TForm(const TFormSpec& spec) : spec_(spec), caption_(spec.Caption), impl_(std::make_unique<Impl>()) {}

TForm::~TForm() {
  HWND hwnd = impl_->hwnd;
  // Nothing may reach a half-destroyed form; the components go before their window.
  if (hwnd != nullptr) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  components_.clear();
  if (hwnd != nullptr) ::DestroyWindow(hwnd);
}

Handle TForm::WindowHandle() const {
  if (impl_->hwnd == nullptr) CreateFormWindow(const_cast<TForm&>(*this), spec_, caption_);
  return H(impl_->hwnd);
}

void TForm::Show() { ::ShowWindow(Wnd(WindowHandle()), SW_SHOW); }
void TForm::Hide() { ::ShowWindow(Wnd(WindowHandle()), SW_HIDE); }
bool TForm::Visible() const { return impl_->hwnd != nullptr && ::IsWindowVisible(impl_->hwnd) != FALSE; }
void toolkit::native::PaintForm(TForm& form) {
  ::RedrawWindow(Wnd(form.WindowHandle()), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void toolkit::native::PaintBitmap(TForm& form, int x, int y, const TBitmap& bitmap) {
  HWND hwnd = Wnd(form.WindowHandle());
  // The point is a place in the layout; the image keeps its own pixels.
  x = Scale(x, form.impl().dpi);
  y = Scale(y, form.impl().dpi);
  HDC dc = ::GetDC(hwnd);
  ::GdiFlush();
  // DC() hands out the bitmap's own memory context; nothing in the bitmap changes.
  HDC source = Dc(const_cast<TBitmap&>(bitmap).DC());
  ::BitBlt(dc, x, y, bitmap.Width(), bitmap.Height(), source, 0, 0, SRCCOPY);
  ::ReleaseDC(hwnd, dc);
}

void toolkit::native::MinimizeForm(TForm& form) { ::ShowWindow(Wnd(form.WindowHandle()), SW_MINIMIZE); }

// ---------------------------------------------------------------- application

void toolkit::native::InitializeApplication() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  RegisterFormClass();
}

void toolkit::native::Quit() { ::PostQuitMessage(0); }

bool toolkit::native::MayRun() { return true; }

void toolkit::native::DispatchWaiting() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (Application != nullptr) Application->Terminate();
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Waits for a message and leaves it queued for the next pass. One that came
// while drawing was shown counts too: that peek marked it seen, and WaitMessage
// would wait for a newer one (a timer posts no second tick meanwhile).
void toolkit::native::WaitForMessage() {
  ::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// A window system that composes window surfaces (Wine's X11 driver) copies a
// window's new pixels to the screen only when its thread looks at its queue.
// This looks for a message that is never posted: no posted message is taken,
// only messages sent by other threads are answered, as any peek does (a close
// request among them waits for the close rule, toolkit.h).
void toolkit::native::ShowOnScreen() {
  MSG msg;
  constexpr UINT kNeverPosted = WM_APP + 0x3FF7;
  ::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), kNeverPosted, kNeverPosted, PM_NOREMOVE | PM_NOYIELD);
}

TPoint TMouse::CursorPos() const {
  POINT p{};
  if (!::GetCursorPos(&p)) return TPoint{};
  return TPoint{p.x, p.y};
}
