// The Win32 toolkit and system operations on their own, under Wine: forms
// from layout tables, native children readable from outside, memo lines,
// button, timer, posted messages left alone by repaints, hotkeys, bitmaps,
// screen drawing and capture, a change of display scale, close handling.
// Exit status 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/win32/native.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what, int line, const std::string& context = {}) {
  if (ok) return;
  ++g_failures;
  std::printf("FAIL line %d: %s %s\n", line, what, context.c_str());
}
#define CHECK(cond) Check((cond), #cond, __LINE__)
#define CHECK_CTX(cond, ctx) Check((cond), #cond, __LINE__, ctx)

using desktop::win32::H;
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
    CHECK_CTX(MainForm->Label1->Caption() == c.caption, c.caption);
    CHECK_CTX(ChildWithText(main, c.wide) != nullptr, c.caption);
  }
  // Auto-size: a longer caption makes a wider label, a shorter one a narrower.
  MainForm->Label1->SetCaption("i");
  const TRect narrow = MainForm->Label1->Bounds();
  MainForm->Label1->SetCaption("Position souris : ");
  const TRect wide = MainForm->Label1->Bounds();
  CHECK(narrow.Left == 10 && narrow.Top == 10);
  CHECK(wide.Right - wide.Left > 3 * (narrow.Right - narrow.Left));
  RECT r{};
  HWND label = ChildWithText(main, L"Position souris : ");
  ::GetWindowRect(label, &r);
  CHECK(r.right - r.left == wide.Right - wide.Left);
  // The big font makes a taller label than the default one.
  const TRect big = MainForm->Big->Bounds();
  CHECK(big.Bottom - big.Top > wide.Bottom - wide.Top);
  MainForm->Big->SetFontColor(clRed);
  CHECK(MainForm->Big->FontColor() == clRed);
}

// Lines reach the edit control at the latest at the next pass of the message
// loop (a heartbeat timer keeps its wait short).
void PassMessageLoop() { Application->HandleMessage(); }

void TestMemoAndButton(HWND main) {
  HWND memo = ::FindWindowExW(main, nullptr, L"Edit", nullptr);
  CHECK(memo != nullptr);
  MainForm->Memo->Append("Toggle Actif");
  MainForm->Memo->Append("zone gauche  512");
  MainForm->Memo->Append("on attend que la bouchon soit lancé");
  CHECK(MainForm->Memo->LineCount() == 3);
  CHECK(MainForm->Memo->Line(1) == "zone gauche  512");
  PassMessageLoop();
  CHECK(TextOf(memo) == L"Toggle Actif\r\nzone gauche  512\r\non attend que la bouchon soit lanc\u00e9");
  ::SendMessageW(::FindWindowExW(main, nullptr, L"Button", L"clear"), BM_CLICK, 0, 0);
  CHECK(MainForm->clicks == 1);
  MainForm->Memo->Clear();
  CHECK(MainForm->Memo->LineCount() == 0 && TextOf(memo).empty());
  MainForm->Memo->Append("");
  MainForm->Memo->Append("lancelaligne");
  PassMessageLoop();
  CHECK(TextOf(memo) == L"\r\nlancelaligne");
  // A busy program that passes no message: after a quiet while a line goes at
  // the next draw, one just after a batch at the next wait.
  MainForm->Memo->Clear();
  desktop::Sleep(300);
  MainForm->Memo->Append("cherche le bouchon");
  MainForm->Repaint();
  CHECK(TextOf(memo) == L"cherche le bouchon");
  const std::uint64_t batch = MainForm->Memo->LinesShownAt().value_or(0);
  MainForm->Memo->Append("classicSommeDeControle 4242");
  MainForm->Repaint();
  // Held while the batch is younger than its period; a loaded machine may
  // have taken longer than that to get here, and then the line may go.
  if (desktop::GetTickCount64() - batch < 200) CHECK(TextOf(memo) == L"cherche le bouchon");
  desktop::Sleep(1);
  CHECK(TextOf(memo) == L"cherche le bouchon\r\nclassicSommeDeControle 4242");
}

void TestMessages(HWND main) {
  // Repaints are synchronous and take no posted message.
  ::PostMessageW(main, WM_USER + 5, 7, 8);
  MainForm->Label1->SetCaption("repaint");
  MainForm->Label1->Repaint();
  MainForm->Label1->Repaint();
  MainForm->Repaint();
  CHECK(MainForm->messages.empty());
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
  CHECK(MainForm->messages.empty());
  CHECK(PumpUntil([] { return HasMessage(WM_USER + 5, 7); }));

  // Timer ticks come while messages are handled, and stop when disabled.
  const int before = MainForm->ticks;
  CHECK(PumpUntil([&] { return MainForm->ticks >= before + 3; }));
  MainForm->Timer1->SetEnabled(false);
  PumpUntil([] { return false; }, 3);  // a tick already queued may still come
  const int stopped = MainForm->ticks;
  PumpUntil([] { return false; }, 20);
  CHECK(MainForm->ticks == stopped);
  MainForm->Timer1->SetEnabled(true);
  CHECK(PumpUntil([&] { return MainForm->ticks > stopped; }));

  // A global hotkey: a second registration of the key fails; a synthetic
  // press reaches the form as WM_HOTKEY with the atom.
  const std::uint16_t atom = desktop::GlobalAddAtomA("SpineHotKey");
  CHECK(atom >= 0xC000);
  CHECK(desktop::RegisterHotKey(H(main), atom, desktop::kModControl, desktop::kVkF1));
  CHECK(!desktop::RegisterHotKey(H(main), atom + 1, desktop::kModControl, desktop::kVkF1));
  desktop::keybd_event(VK_CONTROL, 0, 0, 0);
  desktop::keybd_event(desktop::kVkF1, 0, 0, 0);
  desktop::keybd_event(desktop::kVkF1, 0, desktop::kKeyEventKeyUp, 0);
  desktop::keybd_event(VK_CONTROL, 0, desktop::kKeyEventKeyUp, 0);
  CHECK(PumpUntil([&] { return HasMessage(desktop::kWmHotKey, atom); }));
  CHECK(desktop::UnregisterHotKey(H(main), atom));
  CHECK(desktop::GlobalDeleteAtom(atom) == 0);
}

void TestScreen(HWND main) {
  // A bitmap drawn on the form is on the screen at once; a capture reads it back.
  TBitmap tile;
  tile.SetWidth(16);
  tile.SetHeight(16);
  CHECK(tile.Bits() != nullptr && tile.Pixel(15, 15) == clBlack);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) tile.SetPixel(x, y, 0x123456);
  }
  POINT origin{200, 170};
  MainForm->DrawBitmap(origin.x, origin.y, tile);
  ::ClientToScreen(main, &origin);
  TBitmap shot;
  shot.SetSize(40, 20);
  const Handle screen = desktop::GetDC(0);
  CHECK(desktop::BitBlt(shot.DC(), 0, 0, 40, 20, screen, origin.x, origin.y, desktop::kSrcCopy));
  CHECK(shot.Pixel(0, 0) == 0x123456 && shot.Pixel(15, 15) == 0x123456);
  CHECK(shot.Pixel(16, 0) != 0x123456);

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
  CHECK(redRows == 2);
  CHECK(shot.Pixel(31, 10) != clRed);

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
  CHECK(lit > 20);
  CHECK(cursor.Pixel(31, 31) == clBlack);
  cursor.SetSize(0, 32);
  CHECK(cursor.Bits() == nullptr && cursor.DC() != 0);
  cursor.DrawIcon(0, 0, icon);  // nothing to draw on, nothing happens
  cursor.SetSize(32, 32);
  CHECK(cursor.Pixel(0, 0) == clBlack);
}

void TestPlatform(HWND main) {
  CHECK(desktop::FindWindowA(nullptr, "SpineMain") == H(main));
  CHECK(desktop::FindWindowA(nullptr, "SpineMai") == 0);
  TRect outer;
  CHECK(desktop::GetWindowRect(H(main), outer));
  RECT client{};
  ::GetClientRect(main, &client);
  CHECK(client.right == 320 && client.bottom == 260);
  CHECK(desktop::SetForegroundWindow(H(main)));
  CHECK(desktop::GetForegroundWindow() == H(main));
  // The pointer over the form's label: a window of this very thread.
  POINT p{20, 15};
  ::ClientToScreen(main, &p);
  CHECK(desktop::SetCursorPos(p.x, p.y));
  TPoint read;
  CHECK(desktop::GetCursorPos(read) && read.X == p.x && read.Y == p.y);
  CHECK(Mouse.CursorPos() == read);
  const Handle under = desktop::WindowFromPoint(read);
  CHECK(desktop::IsWindow(under));
  CHECK(desktop::GetWindowThreadProcessId(under) == desktop::GetCurrentThreadId());
  CHECK(!desktop::IsWindow(0));
  CHECK(desktop::GetTickCount64() > 0);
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
  CHECK(at96.size() == 4);

  RECT suggested{100, 120, 800, 720};
  ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  ::GetWindowRect(main, &now);
  CHECK(::EqualRect(&now, &suggested));
  const std::vector<ChildLook> at192 = LookOfChildren(main);
  CHECK(at192.size() == at96.size());
  for (std::size_t i = 0; i < at96.size() && i < at192.size(); ++i) {
    const ChildLook& a = at96[i];
    const ChildLook& b = at192[i];
    wchar_t cls[32] = {};
    ::GetClassNameW(a.hwnd, cls, 32);
    const std::string what = "child " + std::to_string(i);
    CHECK_CTX(b.rect.left == 2 * a.rect.left && b.rect.top == 2 * a.rect.top, what);
    CHECK_CTX(b.fontHeight == 2 * a.fontHeight, what + " font " + std::to_string(b.fontHeight));
    const LONG w0 = a.rect.right - a.rect.left, h0 = a.rect.bottom - a.rect.top;
    const LONG w1 = b.rect.right - b.rect.left, h1 = b.rect.bottom - b.rect.top;
    if (_wcsicmp(cls, L"Static") == 0) {
      // Sized to the caption in the font twice as high.
      CHECK_CTX(w1 >= 16 * w0 / 10 && w1 <= 24 * w0 / 10 && h1 >= 16 * h0 / 10 && h1 <= 24 * h0 / 10,
                what + " " + std::to_string(w1) + " x " + std::to_string(h1));
    } else {
      CHECK_CTX(w1 == 2 * w0 && h1 == 2 * h0, what);
    }
    // The fonts given up are freed.
    if (a.font != b.font) CHECK_CTX(::GetObjectType(a.font) == 0, what);
  }
  const TRect bounds = MainForm->Label1->Bounds();
  CHECK(bounds.Left == 20 && bounds.Top == 20);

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
  CHECK(shot.Pixel(1, 1) == 0x00A5FF && shot.Pixel(16, 16) == 0x00A5FF);
  CHECK(shot.Pixel(0, 0) != 0x00A5FF && shot.Pixel(17, 17) != 0x00A5FF);

  ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&before));
  ::GetWindowRect(main, &now);
  CHECK(::EqualRect(&now, &before));
  const std::vector<ChildLook> back = LookOfChildren(main);
  for (std::size_t i = 0; i < at96.size() && i < back.size(); ++i) {
    CHECK_CTX(::EqualRect(&back[i].rect, &at96[i].rect) && back[i].fontHeight == at96[i].fontHeight,
              "child " + std::to_string(i));
  }
  MainForm->Repaint();
}

void TestClose(HWND main, HWND other) {
  ::SetTimer(other, 0x5EED, 10, nullptr);  // heartbeat, unknown to the toolkit
  OtherForm->Close();
  CHECK(OtherForm->closeAction == TCloseAction::caHide);
  CHECK(!OtherForm->Visible() && ::IsWindow(other));
  CHECK(!Application->Terminated());

  MainForm->Close();
  CHECK(MainForm->closes == 1 && MainForm->closeAction == TCloseAction::caFree);
  CHECK(Application->Terminated());
  // No tick reaches the program after the close handler.
  const ULONGLONG end = ::GetTickCount64() + 200;
  MSG msg;
  while (::GetTickCount64() < end) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    ::Sleep(5);
  }
  CHECK(MainForm->ticksAfterClose == 0);
  CHECK(::IsWindow(main));
}

}  // namespace

int main() {
  HWND main = nullptr;
  HWND other = nullptr;
  {
    TApplication app;
    CHECK(Application == &app);
    app.Initialize();
    app.CreateForm(MainForm);
    app.CreateForm(OtherForm);
    CHECK(app.MainForm() == MainForm);
    main = Wnd(MainForm->WindowHandle());
    other = Wnd(OtherForm->WindowHandle());
    ::SetTimer(other, 0x5EED, 10, nullptr);
    OtherForm->Show();
    MainForm->Show();
    CHECK(MainForm->Visible());
    PumpUntil([] { return false; }, 5);

    TestLabels(main);
    TestMemoAndButton(main);
    TestMessages(main);
    TestScreen(main);
    TestPlatform(main);
    TestDpiChange(main);
    TestClose(main, other);
  }
  CHECK(Application == nullptr);
  CHECK(!::IsWindow(main) && !::IsWindow(other));
  std::printf(g_failures == 0 ? "all toolkit checks passed\n" : "%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
