// The Win32 toolkit and system operations on their own, under Wine: the
// toolkit's contract (tests/toolkit/toolkit_contract.h) read back from the
// native controls, and what is proper to Win32: native children readable
// from outside, posted messages left alone by repaints, hotkeys, bitmaps,
// screen drawing and capture, a change of display scale, close handling.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/win32/native.h"
#include "tests/toolkit/toolkit_contract.h"

namespace {

using desktop::win32::H;
using desktop::win32::Narrow;
using desktop::win32::Widen;
using desktop::win32::Wnd;

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(hwnd, buffer, 512);
  return buffer;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (TextOf(c) == text) return c;
  }
  return nullptr;
}

const TComponentSpec kMainComponents[] = {
    {TComponentKind::Label, "Label1", 10, 10, 34, 15, "Label1"},
    {TComponentKind::Label, "Big", 10, 30, 226, 27, "Ctrl + F1", {"Arial", -24, clLime}},
    {TComponentKind::Memo, "Memo", 10, 70, 200, 80, "", {}, true},
    {TComponentKind::Button, "Button1", 220, 70, 75, 25, "clear"},
    {TComponentKind::Timer, "Timer1", 0, 0, 0, 0, "", {}, false, 20},
};
const TFormSpec kMainSpec{"SpineMain", 40, 60, 320, 260, kMainComponents};
const TFormSpec kOtherSpec{"SpineOther", 420, 60, 200, 100, {}};

class TMainForm : public TForm {
 public:
  TMainForm() : TForm(kMainSpec) {}
  void Dispatch(TMessage& m) override { messages.push_back(m); }

  TLabel* Label1 = nullptr;
  TLabel* Big = nullptr;
  TMemo* Memo = nullptr;
  TButton* Button1 = nullptr;
  TTimer* Timer1 = nullptr;
  std::vector<TMessage> messages;
  int ticks = 0;
  int ticksAfterClose = 0;
  int clicks = 0;
  int closes = 0;
  TCloseAction closeAction = TCloseAction::caNone;

 protected:
  void BindComponents() override {
    Label1 = Find<TLabel>("Label1");
    Big = Find<TLabel>("Big");
    Memo = Find<TMemo>("Memo");
    Button1 = Find<TButton>("Button1");
    Timer1 = Find<TTimer>("Timer1");
    Timer1->OnTimer = [this] { closes > 0 ? ++ticksAfterClose : ++ticks; };
    Button1->OnClick = [this] { ++clicks; };
  }
  void FormClose(TForm*, TCloseAction& action) override {
    ++closes;
    closeAction = action;
  }
};

class TOtherForm : public TForm {
 public:
  TOtherForm() : TForm(kOtherSpec) {}
  TCloseAction closeAction = TCloseAction::caNone;

 protected:
  void FormClose(TForm*, TCloseAction& action) override { closeAction = action; }
};

TMainForm* MainForm = nullptr;
TOtherForm* OtherForm = nullptr;

bool HasMessage(std::uint32_t msg, std::uint64_t wParam) {
  for (const TMessage& m : MainForm->messages) {
    if (m.Msg == msg && m.WParam == wParam) return true;
  }
  return false;
}

// Handles messages until `done` or `rounds` waits; a heartbeat timer of the
// other window keeps the waits short.
template <class Done>
bool PumpUntil(Done done, int rounds = 300) {
  for (int i = 0; i < rounds && !done(); ++i) Application->HandleMessage();
  return done();
}

void TestLabels(HWND main) {
  const struct {
    const char* caption;
    const wchar_t* wide;
  } kCases[] = {
      {"640 , 480", L"640 , 480"},
      {"pas de fenetre Wow Détectée", L"pas de fenetre Wow D\u00e9tect\u00e9e"},
      {"-1280 , 200", L"-1280 , 200"},
      {"x", L"x"},
  };
  for (const auto& c : kCases) {
    MainForm->Label1->SetCaption(c.caption);
    EXPECT_TRUE(MainForm->Label1->Caption() == c.caption) << c.caption;
    EXPECT_TRUE(ChildWithText(main, c.wide) != nullptr) << c.caption;
  }
  // Auto-size: a longer caption makes a wider label, a shorter one a narrower.
  MainForm->Label1->SetCaption("i");
  const TRect narrow = MainForm->Label1->Bounds();
  MainForm->Label1->SetCaption("Position souris : ");
  const TRect wide = MainForm->Label1->Bounds();
  EXPECT_TRUE(narrow.Left == 10 && narrow.Top == 10);
  EXPECT_TRUE(wide.Right - wide.Left > 3 * (narrow.Right - narrow.Left));
  RECT r{};
  HWND label = ChildWithText(main, L"Position souris : ");
  ::GetWindowRect(label, &r);
  EXPECT_TRUE(r.right - r.left == wide.Right - wide.Left);
  // The big font makes a taller label than the default one.
  const TRect big = MainForm->Big->Bounds();
  EXPECT_TRUE(big.Bottom - big.Top > wide.Bottom - wide.Top);
  MainForm->Big->SetFontColor(clRed);
  EXPECT_TRUE(MainForm->Big->FontColor() == clRed);
}

void TestMessages(HWND main) {
  // Repaints are synchronous and take no posted message.
  ::PostMessageW(main, WM_USER + 5, 7, 8);
  MainForm->Label1->SetCaption("repaint");
  MainForm->Label1->Repaint();
  MainForm->Label1->Repaint();
  MainForm->Repaint();
  EXPECT_TRUE(MainForm->messages.empty());
  // Reported, not checked: what a repaint costs with and without a change.
  LARGE_INTEGER f, t0, t1, t2;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&t0);
  for (int i = 0; i < 10000; ++i) MainForm->Label1->Repaint();
  ::QueryPerformanceCounter(&t1);
  for (int i = 0; i < 200; ++i) {
    MainForm->Label1->SetCaption(std::to_string(100000 + i));
    MainForm->Label1->Repaint();
  }
  ::QueryPerformanceCounter(&t2);
  std::printf("label repaint: unchanged %.3f us, changed %.1f us\n",
              1e6 * double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart) / 10000,
              1e6 * double(t2.QuadPart - t1.QuadPart) / double(f.QuadPart) / 200);
  EXPECT_TRUE(MainForm->messages.empty());
  EXPECT_TRUE(PumpUntil([] { return HasMessage(WM_USER + 5, 7); }));

  // A global hotkey: a second registration of the key fails; a synthetic
  // press reaches the form as WM_HOTKEY with the atom.
  const std::uint16_t atom = desktop::GlobalAddAtomA("SpineHotKey");
  EXPECT_TRUE(atom >= 0xC000);
  EXPECT_TRUE(desktop::RegisterHotKey(H(main), atom, desktop::kModControl, desktop::kVkF1));
  EXPECT_TRUE(!desktop::RegisterHotKey(H(main), atom + 1, desktop::kModControl, desktop::kVkF1));
  desktop::keybd_event(VK_CONTROL, 0, 0, 0);
  desktop::keybd_event(desktop::kVkF1, 0, 0, 0);
  desktop::keybd_event(desktop::kVkF1, 0, desktop::kKeyEventKeyUp, 0);
  desktop::keybd_event(VK_CONTROL, 0, desktop::kKeyEventKeyUp, 0);
  EXPECT_TRUE(PumpUntil([&] { return HasMessage(desktop::kWmHotKey, atom); }));
  EXPECT_TRUE(desktop::UnregisterHotKey(H(main), atom));
  EXPECT_TRUE(desktop::GlobalDeleteAtom(atom) == 0);
}

void TestScreen(HWND main) {
  // A bitmap drawn on the form is on the screen at once; a capture reads it back.
  TBitmap tile;
  tile.SetWidth(16);
  tile.SetHeight(16);
  EXPECT_TRUE(tile.Bits() != nullptr && tile.Pixel(15, 15) == clBlack);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) tile.SetPixel(x, y, 0x123456);
  }
  POINT origin{200, 170};
  MainForm->DrawBitmap(origin.x, origin.y, tile);
  ::ClientToScreen(main, &origin);
  TBitmap shot;
  shot.SetSize(40, 20);
  const Handle screen = desktop::GetDC(0);
  EXPECT_TRUE(desktop::BitBlt(shot.DC(), 0, 0, 40, 20, screen, origin.x, origin.y, desktop::kSrcCopy));
  EXPECT_TRUE(shot.Pixel(0, 0) == 0x123456 && shot.Pixel(15, 15) == 0x123456);
  EXPECT_TRUE(shot.Pixel(16, 0) != 0x123456);

  // A 2-pixel red line straight on the screen, end point left out.
  const Handle pen = desktop::CreatePen(desktop::kPsSolid, 2, clRed);
  const Handle old = desktop::SelectObject(screen, pen);
  desktop::MoveToEx(screen, origin.x, origin.y + 10);
  desktop::LineTo(screen, origin.x + 30, origin.y + 10);
  desktop::SelectObject(screen, old);
  desktop::DeleteObject(pen);
  desktop::BitBlt(shot.DC(), 0, 0, 40, 20, screen, origin.x, origin.y, desktop::kSrcCopy);
  desktop::ReleaseDC(0, screen);
  int redRows = 0;
  for (int y = 7; y <= 12; ++y) redRows += shot.Pixel(20, y) == clRed ? 1 : 0;
  EXPECT_TRUE(redRows == 2);
  EXPECT_TRUE(shot.Pixel(31, 10) != clRed);

  // The arrow cursor drawn through its mask: its corner stays black.
  TBitmap cursor;
  cursor.SetWidth(32);
  cursor.SetHeight(32);
  TIcon icon;
  icon.SetHandle(H(reinterpret_cast<HWND>(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)))));
  cursor.DrawIcon(0, 0, icon);
  int lit = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) lit += cursor.Pixel(x, y) != clBlack ? 1 : 0;
  }
  EXPECT_TRUE(lit > 20);
  EXPECT_TRUE(cursor.Pixel(31, 31) == clBlack);
  cursor.SetSize(0, 32);
  EXPECT_TRUE(cursor.Bits() == nullptr && cursor.DC() != 0);
  cursor.DrawIcon(0, 0, icon);  // nothing to draw on, nothing happens
  cursor.SetSize(32, 32);
  EXPECT_TRUE(cursor.Pixel(0, 0) == clBlack);
}

void TestPlatform(HWND main) {
  EXPECT_TRUE(desktop::FindWindowA(nullptr, "SpineMain") == H(main));
  EXPECT_TRUE(desktop::FindWindowA(nullptr, "SpineMai") == 0);
  TRect outer;
  EXPECT_TRUE(desktop::GetWindowRect(H(main), outer));
  RECT client{};
  ::GetClientRect(main, &client);
  EXPECT_TRUE(client.right == 320 && client.bottom == 260);
  EXPECT_TRUE(desktop::SetForegroundWindow(H(main)));
  EXPECT_TRUE(desktop::GetForegroundWindow() == H(main));
  // Hidden, it is in front of nothing, even while the system still has it as
  // the foreground window (as a closing game's window is for a moment).
  ::ShowWindow(main, SW_HIDE);
  ::SetForegroundWindow(main);
  EXPECT_TRUE(desktop::GetForegroundWindow() == 0);
  ::ShowWindow(main, SW_SHOW);
  EXPECT_TRUE(desktop::SetForegroundWindow(H(main)));
  EXPECT_TRUE(desktop::GetForegroundWindow() == H(main));
  // The pointer over the form's label: a window of this very thread.
  POINT p{20, 15};
  ::ClientToScreen(main, &p);
  EXPECT_TRUE(desktop::SetCursorPos(p.x, p.y));
  TPoint read;
  EXPECT_TRUE(desktop::GetCursorPos(read) && read.X == p.x && read.Y == p.y);
  EXPECT_TRUE(Mouse.CursorPos() == read);
  const Handle under = desktop::WindowFromPoint(read);
  EXPECT_TRUE(desktop::IsWindow(under));
  EXPECT_TRUE(desktop::GetWindowThreadProcessId(under) == desktop::GetCurrentThreadId());
  EXPECT_TRUE(!desktop::IsWindow(0));
  EXPECT_TRUE(desktop::GetTickCount64() > 0);
}

// A child as the window system shows it: place in the client area, size, font.
struct ChildLook {
  HWND hwnd;
  RECT rect;
  HFONT font;
  LONG fontHeight;
};

std::vector<ChildLook> LookOfChildren(HWND parent) {
  std::vector<ChildLook> out;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(c, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof lf, &lf);
    out.push_back({c, r, font, lf.lfHeight});
  }
  return out;
}

// The form moved to a monitor of twice the scale, and back: WM_DPICHANGED
// with the new DPI and the rectangle the system suggests.
void TestDpiChange(HWND main) {
  RECT before{};
  ::GetWindowRect(main, &before);
  const std::vector<ChildLook> at96 = LookOfChildren(main);
  EXPECT_TRUE(at96.size() == 4);

  RECT suggested{100, 120, 800, 720};
  ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  ::GetWindowRect(main, &now);
  EXPECT_TRUE(::EqualRect(&now, &suggested));
  const std::vector<ChildLook> at192 = LookOfChildren(main);
  EXPECT_TRUE(at192.size() == at96.size());
  for (std::size_t i = 0; i < at96.size() && i < at192.size(); ++i) {
    const ChildLook& a = at96[i];
    const ChildLook& b = at192[i];
    wchar_t cls[32] = {};
    ::GetClassNameW(a.hwnd, cls, 32);
    const std::string what = "child " + std::to_string(i);
    EXPECT_TRUE(b.rect.left == 2 * a.rect.left && b.rect.top == 2 * a.rect.top) << what;
    EXPECT_TRUE(b.fontHeight == 2 * a.fontHeight) << what + " font " + std::to_string(b.fontHeight);
    const LONG w0 = a.rect.right - a.rect.left, h0 = a.rect.bottom - a.rect.top;
    const LONG w1 = b.rect.right - b.rect.left, h1 = b.rect.bottom - b.rect.top;
    if (_wcsicmp(cls, L"Static") == 0) {
      // Sized to the caption in the font twice as high.
      EXPECT_TRUE(w1 >= 16 * w0 / 10 && w1 <= 24 * w0 / 10 && h1 >= 16 * h0 / 10 && h1 <= 24 * h0 / 10)
          << what + " " + std::to_string(w1) + " x " + std::to_string(h1);
    } else {
      EXPECT_TRUE(w1 == 2 * w0 && h1 == 2 * h0) << what;
    }
    // The fonts given up are freed.
    if (a.font != b.font) {
      EXPECT_TRUE(::GetObjectType(a.font) == 0) << what;
    }
  }
  const TRect bounds = MainForm->Label1->Bounds();
  EXPECT_TRUE(bounds.Left == 20 && bounds.Top == 20);

  // A bitmap drawn at a place of the layout lands at that place scaled, at its own size.
  TBitmap tile;
  tile.SetSize(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) tile.SetPixel(x, y, 0x00A5FF);
  }
  MainForm->DrawBitmap(100, 85, tile);
  POINT origin{200, 170};
  ::ClientToScreen(main, &origin);
  TBitmap shot;
  shot.SetSize(20, 20);
  const Handle screen = desktop::GetDC(0);
  desktop::BitBlt(shot.DC(), 0, 0, 20, 20, screen, origin.x - 1, origin.y - 1, desktop::kSrcCopy);
  desktop::ReleaseDC(0, screen);
  EXPECT_TRUE(shot.Pixel(1, 1) == 0x00A5FF && shot.Pixel(16, 16) == 0x00A5FF);
  EXPECT_TRUE(shot.Pixel(0, 0) != 0x00A5FF && shot.Pixel(17, 17) != 0x00A5FF);

  ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&before));
  ::GetWindowRect(main, &now);
  EXPECT_TRUE(::EqualRect(&now, &before));
  const std::vector<ChildLook> back = LookOfChildren(main);
  for (std::size_t i = 0; i < at96.size() && i < back.size(); ++i) {
    EXPECT_TRUE(::EqualRect(&back[i].rect, &at96[i].rect) && back[i].fontHeight == at96[i].fontHeight)
        << "child " + std::to_string(i);
  }
  MainForm->Repaint();
}

void TestClose(HWND main, HWND other) {
  ::SetTimer(other, 0x5EED, 10, nullptr);  // heartbeat, unknown to the toolkit
  OtherForm->Close();
  EXPECT_TRUE(OtherForm->closeAction == TCloseAction::caHide);
  EXPECT_TRUE(!OtherForm->Visible() && ::IsWindow(other));
  EXPECT_TRUE(!Application->Terminated());

  MainForm->Close();
  EXPECT_TRUE(MainForm->closes == 1 && MainForm->closeAction == TCloseAction::caFree);
  EXPECT_TRUE(Application->Terminated());
  // No tick reaches the program after the close handler.
  const ULONGLONG end = ::GetTickCount64() + 200;
  MSG msg;
  while (::GetTickCount64() < end) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::Sleep(5);
  }
  EXPECT_TRUE(MainForm->ticksAfterClose == 0);
  EXPECT_TRUE(::IsWindow(main));
}

}  // namespace

// The toolkit's own sequence on one application: each step leaves the forms
// as the next expects them.
TEST(Win32Toolkit, FormsMessagesScreenAndClose) {
  HWND main = nullptr;
  HWND other = nullptr;
  {
    TApplication app;
    EXPECT_TRUE(Application == &app);
    app.Initialize();
    app.CreateForm(MainForm);
    app.CreateForm(OtherForm);
    EXPECT_TRUE(app.MainForm() == MainForm);
    main = Wnd(MainForm->WindowHandle());
    other = Wnd(OtherForm->WindowHandle());
    ::SetTimer(other, 0x5EED, 10, nullptr);
    OtherForm->Show();
    MainForm->Show();
    EXPECT_TRUE(MainForm->Visible());
    PumpUntil([] { return false; }, 5);

    TestLabels(main);
    TestMessages(main);
    TestScreen(main);
    TestPlatform(main);
    TestDpiChange(main);
    TestClose(main, other);
  }
  EXPECT_TRUE(Application == nullptr);
  EXPECT_TRUE(!::IsWindow(main) && !::IsWindow(other));
}

// ---------------------------------------------------------------- the toolkit's contract

namespace {

HWND FormWindow(const TForm& form) { return Wnd(const_cast<TForm&>(form).WindowHandle()); }

class Win32Probe : public contract::TProbe {
 public:
  ~Win32Probe() override { Settle(); }

  void ShowForm(TForm& form) override { form.Show(); }
  void RequestClose(TForm& form) override { ::PostMessageW(FormWindow(form), WM_CLOSE, 0, 0); }
  // Another thread's post, while the program waits.
  TMessage ArriveLater(TForm& form, int delayMs) override {
    post_ = {FormWindow(form), static_cast<DWORD>(delayMs)};
    thread_ = ::CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
          const Post& p = *static_cast<const Post*>(param);
          ::Sleep(p.delayMs);
          ::PostMessageW(p.window, WM_USER + 1, 8, 9);
          return 0;
        },
        &post_, 0, nullptr);
    return TMessage{.Msg = WM_USER + 1, .WParam = 8, .LParam = 9};
  }
  void Settle() override {
    if (thread_ == nullptr) return;
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    thread_ = nullptr;
  }
  // The edit control's text, one line per CR LF.
  std::vector<std::string> MemoLines(const TMemo& memo) override {
    const std::string text =
        Narrow(TextOf(::FindWindowExW(FormWindow(memo.Owner()), nullptr, L"Edit", nullptr)));
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) return lines;
      start = end + 2;
    }
  }
  void ClickNatively(TButton& button) override {
    HWND control =
        ::FindWindowExW(FormWindow(button.Owner()), nullptr, L"Button", Widen(button.Caption()).c_str());
    EXPECT_NE(control, nullptr);
    ::SendMessageW(control, BM_CLICK, 0, 0);
  }

 private:
  struct Post {
    HWND window = nullptr;
    DWORD delayMs = 0;
  };
  Post post_;
  HANDLE thread_ = nullptr;
};

class Win32ToolkitContract : public ::testing::TestWithParam<contract::TCase> {};

TEST_P(Win32ToolkitContract, Holds) {
  // The quit message an earlier case's application left in this thread's
  // queue would end this one's at once: one application per program, in life.
  MSG quit;
  while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  Win32Probe probe;
  TApplication app;
  app.Initialize();
  contract::TMainForm* main = nullptr;
  app.CreateForm(main);
  GetParam().run(probe, app, *main);
}

INSTANTIATE_TEST_SUITE_P(Win32, Win32ToolkitContract, ::testing::ValuesIn(contract::kCases),
                         contract::CaseName);

}  // namespace
