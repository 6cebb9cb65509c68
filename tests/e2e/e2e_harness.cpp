// End-to-end harness: the real program on the main thread, the practice pond
// on a second thread, and a controller thread that plays the user: it presses
// Ctrl+F1, lets the tool fish, presses it again, waits for the running cycle to
// end, reads both windows through the window system and closes the program.
// A fourth thread watches every key and button event on the desktop with
// low-level hooks, so that input the tool sends is seen even when no pond
// window is there to receive it. Prints one JSON object on stdout.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tolvank_project.h"
#include "desktop/win32/native.h"
#include "player/win32/player.h"
#include "pond/hosted_pond.h"
#include "pond/pond_model.h"
#include "pond/pond_options.h"
#include "pond/pond_stats.h"

namespace {

// Marks the harness's own synthetic key events, so that they are told apart
// from the tool's.
constexpr ULONG_PTR kHarnessExtraInfo = 0x70F1;

struct Options {
  int casts = 10;
  int seconds = 0;  // 0: no time limit besides the casts
  pond::PondOptions pond;
  double closePondAfter = 0;  // seconds after switching on; 0: never
  bool noPond = false;
  std::wstring secondCopy;  // path of a second tolvank.exe to start beside this one
  bool screenshot = false;  // tell the calling script when the screen is worth a picture
};

// ---------------------------------------------------------------- small helpers

using desktop::win32::Narrow;
using desktop::win32::Widen;

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += JsonString(items[i]);
  }
  return out + "]";
}

std::uint64_t Now() { return ::GetTickCount64(); }

class Lock {
 public:
  explicit Lock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~Lock() { ::ReleaseSRWLockExclusive(&lock_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  SRWLOCK& lock_;
};

// ---------------------------------------------------------------- input watch

struct SeenInput {
  std::uint64_t time;
  bool key;      // else a mouse button
  DWORD code;    // virtual key, or the mouse message
  bool harness;  // sent by the harness itself
};

// A right click of the tool's, with the bobber the pond showed at that moment.
struct SeenHook {
  POINT at;
  TRect bobber;  // screen, Right/Bottom exclusive; empty when none was shown
};

SRWLOCK g_inputLock = SRWLOCK_INIT;
std::vector<SeenInput> g_inputs;
std::vector<SeenHook> g_hooks;
std::atomic<pond::HostedPond*> g_hookPond{nullptr};
DWORD g_watchThreadId = 0;
HANDLE g_watchReady = nullptr;

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    Lock lock(g_inputLock);
    g_inputs.push_back({Now(), true, k->vkCode, k->dwExtraInfo == kHarnessExtraInfo});
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION &&
      (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN)) {
    const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const bool harness = m->dwExtraInfo == kHarnessExtraInfo;
    // Seen before the pond gets the click: its bobber is still the one aimed at.
    const pond::HostedPond* pond = g_hookPond.load();
    const TRect bobber = pond != nullptr && wParam == WM_RBUTTONDOWN ? pond->BobberOnScreen() : TRect{};
    Lock lock(g_inputLock);
    g_inputs.push_back({Now(), false, static_cast<DWORD>(wParam), harness});
    if (!harness && wParam == WM_RBUTTONDOWN) g_hooks.push_back({m->pt, bobber});
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI InputWatchThread(LPVOID) {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
  const HINSTANCE self = ::GetModuleHandleW(nullptr);
  HHOOK keyboard = ::SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, self, 0);
  HHOOK mouse = ::SetWindowsHookExW(WH_MOUSE_LL, MouseHook, self, 0);
  ::SetEvent(g_watchReady);
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
  if (keyboard) ::UnhookWindowsHookEx(keyboard);
  if (mouse) ::UnhookWindowsHookEx(mouse);
  return 0;
}

// Key and button events the tool sent from `since` on (the harness's own excluded).
int ToolInputsSince(std::uint64_t since) {
  Lock lock(g_inputLock);
  return static_cast<int>(std::count_if(g_inputs.begin(), g_inputs.end(),
                                        [&](const SeenInput& s) { return !s.harness && s.time >= since; }));
}

int ToolCastKeys() {
  Lock lock(g_inputLock);
  return static_cast<int>(std::count_if(g_inputs.begin(), g_inputs.end(), [](const SeenInput& s) {
    return !s.harness && s.key && s.code == 'Y';
  }));
}

// ---------------------------------------------------------------- GUI objects

// The process's GDI and USER objects. Wine's GetGuiResources answers 0, so
// there the live objects are counted instead: GDI objects by probing every
// 16-bit handle with GetObjectType (Wine accepts a handle without its
// generation bits), and cursors and icons, the USER objects a capture makes,
// by probing every handle with GetIconInfo.
struct GuiSample {
  int cast;
  long gdi;
  long user;
};
const char* g_guiMeasure = "GetGuiResources";

GuiSample SampleGuiOnce(int cast) {
  const HANDLE self = ::GetCurrentProcess();
  long gdi = static_cast<long>(::GetGuiResources(self, GR_GDIOBJECTS));
  long user = static_cast<long>(::GetGuiResources(self, GR_USEROBJECTS));
  if (gdi == 0 && user == 0) {
    g_guiMeasure = "probe: live GDI handles (GetObjectType) and cursors/icons (GetIconInfo)";
    for (ULONG_PTR h = 1; h < 0x10000; ++h) {
      if (::GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0) ++gdi;
    }
    for (ULONG_PTR h = 2; h < 0x10000; h += 2) {
      ICONINFO info;
      if (::GetIconInfo(reinterpret_cast<HICON>(h), &info)) {
        ++user;
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
      }
    }
  }
  return {cast, gdi, user};
}

// The pond paints on its own thread and holds a few objects while it paints;
// the lowest of a few samples leaves those out. The tool itself is asleep
// right after its cast key, so its own count holds still meanwhile.
GuiSample SampleGui(int cast) {
  GuiSample low = SampleGuiOnce(cast);
  for (int i = 0; i < 4; ++i) {
    ::Sleep(25);
    const GuiSample s = SampleGuiOnce(cast);
    low.gdi = std::min(low.gdi, s.gdi);
    low.user = std::min(low.user, s.user);
  }
  return low;
}

// ---------------------------------------------------------------- windows

using player::TextOf;

// The first top-level window so titled, of this process or of another one.
HWND FindTop(const wchar_t* title, bool ownProcess) {
  return player::FindWindowTitled(title,
                                  ownProcess ? player::Owner::ThisProcess : player::Owner::OtherProcess);
}

struct Child {
  HWND hwnd;
  POINT at;  // within the parent's client area
  std::wstring cls;
};

std::vector<Child> Children(HWND parent) {
  std::vector<Child> out;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(parent, &p);
    wchar_t cls[64] = {};
    ::GetClassNameW(c, cls, 64);
    out.push_back({c, p, cls});
  }
  return out;
}

// The DPI a window is laid out for (GetDpiForWindow is missing before Windows 10).
int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow != nullptr && hwnd != nullptr) return static_cast<int>(getDpiForWindow(hwnd));
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi;
}

// A label of the main window, found by its place in the layout (96-DPI units).
std::wstring LabelAt(HWND form, int x, int y) {
  if (!form) return {};
  const int dpi = WindowDpi(form);
  for (const Child& c : Children(form)) {
    if (c.at.x == ::MulDiv(x, dpi, 96) && c.at.y == ::MulDiv(y, dpi, 96)) return TextOf(c.hwnd);
  }
  return {};
}

// A window as laid out: its DPI, outer rectangle, client size, and each child's
// class, text, rectangle in the client area and font height. The GUI thread
// answers WM_GETFONT, so this is asked while no cycle runs.
std::string LayoutJson(HWND form) {
  if (!form) return "null";
  RECT w{}, c{};
  ::GetWindowRect(form, &w);
  ::GetClientRect(form, &c);
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"dpi\":%d,\"window\":[%ld,%ld,%ld,%ld],\"client\":[%ld,%ld],\"children\":[",
                WindowDpi(form), w.left, w.top, w.right, w.bottom, c.right, c.bottom);
  std::string out = buf;
  bool first = true;
  for (const Child& child : Children(form)) {
    RECT r{};
    ::GetWindowRect(child.hwnd, &r);
    DWORD_PTR font = 0;
    LOGFONTW lf{};
    if (::SendMessageTimeoutW(child.hwnd, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 5000, &font) && font != 0) {
      ::GetObjectW(reinterpret_cast<HFONT>(font), sizeof lf, &lf);
    }
    std::snprintf(buf, sizeof buf,
                  "%s{\"class\":%s,\"rect\":[%ld,%ld,%ld,%ld],\"font\":%ld,\"text\":", first ? "" : ",",
                  JsonString(Narrow(child.cls)).c_str(), child.at.x, child.at.y, r.right - r.left,
                  r.bottom - r.top, lf.lfHeight);
    out += buf;
    out += JsonString(Narrow(TextOf(child.hwnd))) + "}";
    first = false;
  }
  return out + "]}";
}

constexpr POINT kLabel14{24, 376};
constexpr POINT kRemarques{24, 336};

// The memo's lines, through WM_GETTEXT with a time limit.
std::vector<std::string> MemoLines(HWND traceForm) {
  std::vector<std::string> lines;
  if (!traceForm) return lines;
  for (const Child& c : Children(traceForm)) {
    if (_wcsicmp(c.cls.c_str(), L"Edit") != 0) continue;
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(c.hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) break;
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!::SendMessageTimeoutW(c.hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                               SMTO_ABORTIFHUNG, 5000, &got)) {
      break;
    }
    text.resize(got);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      lines.push_back(Narrow(text.substr(start, end - start)));
      start = end + 2;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    break;
  }
  return lines;
}

std::string LabelsJson(HWND form) {
  std::string out = "[";
  bool first = true;
  if (form) {
    for (const Child& c : Children(form)) {
      if (_wcsicmp(c.cls.c_str(), L"Static") != 0) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "{\"x\":%ld,\"y\":%ld,\"text\":", c.at.x, c.at.y);
      if (!first) out += ',';
      out += buf;
      out += JsonString(Narrow(TextOf(c.hwnd)));
      out += '}';
      first = false;
    }
  }
  return out + "]";
}

void PressCtrlF1() { player::PressCtrlF1(kHarnessExtraInfo); }

// ---------------------------------------------------------------- the run

struct Report {
  std::vector<std::string> errors;
  std::vector<std::string> label14Seen;
  std::vector<std::string> statusSeen;
  std::vector<GuiSample> gui;
  std::vector<std::string> trace;
  std::string labels = "[]";
  std::string formLayout = "null";
  std::string traceLayout = "null";
  std::string label14;
  std::string status;
  int toolInputsBeforeOn = 0;
  int toolInputsAfterOff = 0;
  int toolInputsAfterPondClosed = -1;
  int pondInputsWhileOff = 0;
  bool pondClosed = false;
  std::string statusAtPondClose;
  double onSeconds = 0;
  // Second copy of the program.
  bool secondStarted = false;
  std::string secondLabel14;
  std::vector<std::string> secondTrace;
  long secondExit = -1;
  std::string pondGeometry = "null";
  double pondFrameMs = 0;  // mean time between the pond's paints while on; 0: not measured
};

Options g_options;
Report g_report;
pond::HostedPond* g_pond = nullptr;
// Frames the pond has painted so far.
std::atomic<std::uint64_t> g_pondFrames{0};

void Error(const std::string& what) { g_report.errors.push_back(what); }

// Notes each new text of the indicator and of the status line.
void Observe(HWND form) {
  const std::string l14 = Narrow(LabelAt(form, kLabel14.x, kLabel14.y));
  if (g_report.label14Seen.empty() || g_report.label14Seen.back() != l14) g_report.label14Seen.push_back(l14);
  const std::string st = Narrow(LabelAt(form, kRemarques.x, kRemarques.y));
  if (g_report.statusSeen.empty() || g_report.statusSeen.back() != st) g_report.statusSeen.push_back(st);
}

// Waits up to `ms` for `done`, observing the main window every 20 ms.
template <class F>
bool WaitFor(HWND form, std::uint64_t ms, F done) {
  const std::uint64_t end = Now() + ms;
  for (;;) {
    if (form) Observe(form);
    if (done()) return true;
    if (Now() >= end) return false;
    ::Sleep(20);
  }
}

// Key and button events the pond received, the harness's hotkey presses aside.
int PondInputs() {
  if (!g_pond) return 0;
  const pond::PondStats s = g_pond->Stats();
  return static_cast<int>(std::count_if(s.inputs.begin(), s.inputs.end(), [](const pond::InputEvent& e) {
    const bool key = e.Kind == pond::InputKind::KeyDown;
    const bool button = e.Kind == pond::InputKind::ButtonDown;
    return button || (key && e.Code != VK_CONTROL && e.Code != VK_F1 && e.Code != VK_LCONTROL);
  }));
}

HANDLE StartSecondCopy(const std::wstring& path) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + path + L"\"";
  if (!::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return nullptr;
  }
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

void PrintReport(const std::string& pondJson);

DWORD WINAPI ControllerThread(LPVOID) {
  const Options& o = g_options;
  HWND form = nullptr;
  HWND trace = nullptr;
  HWND game = nullptr;
  // The trace window comes after the main window's creation handler: from
  // then on the hotkey is registered.
  if (!WaitFor(nullptr, 30000, [&] {
        form = FindTop(L"Form1", true);
        trace = FindTop(L"Trace", true);
        game = o.noPond ? nullptr : ::FindWindowW(nullptr, L"World of Warcraft");
        return form && trace && (o.noPond || game);
      })) {
    Error("windows did not appear");
  }

  HANDLE second = nullptr;
  HWND secondForm = nullptr;
  if (form && !o.secondCopy.empty()) {
    second = StartSecondCopy(o.secondCopy);
    g_report.secondStarted = second != nullptr;
    if (!second) Error("second copy did not start");
    if (second && !WaitFor(form, 30000, [&] {
          secondForm = FindTop(L"Form1", false);
          return secondForm && FindTop(L"Trace", false);
        })) {
      Error("second copy's windows did not appear");
    }
  }

  // Let the start-up's first pass through the cycle finish.
  WaitFor(form, 1000, [] { return false; });
  g_report.formLayout = LayoutJson(form);
  g_report.traceLayout = LayoutJson(trace);
  g_report.toolInputsBeforeOn = ToolInputsSince(0);
  g_report.pondInputsWhileOff = PondInputs();

  if (form) {
    PressCtrlF1();
    const std::uint64_t on = Now();
    const std::uint64_t paintsAtOn = g_pondFrames.load();
    if (!WaitFor(form, 5000, [&] { return g_report.label14Seen.back() == "ACTIF"; })) {
      Error("Label14 never read ACTIF");
    }
    // Fish: sample GUI objects at the start of each cast (the tool's cast key).
    int castsSeen = 0;
    std::uint64_t pondClosedAt = 0;
    const std::uint64_t limitMs = o.seconds > 0 ? static_cast<std::uint64_t>(o.seconds) * 1000
                                                : static_cast<std::uint64_t>(o.casts + 1) * 40000;
    std::uint64_t watchSeenAt = 0;
    bool shotAsked = false;
    WaitFor(form, limitMs, [&] {
      // The picture is taken from outside, by the calling script: a line on
      // stdout tells it when, a while into a bite watch of a later cast.
      if (o.screenshot && !shotAsked && castsSeen >= 2) {
        if (g_report.statusSeen.back() != "Analyse du mouvement du bouchon") {
          watchSeenAt = 0;
        } else if (!watchSeenAt) {
          watchSeenAt = Now();
        } else if (Now() - watchSeenAt > 1500) {
          std::fputs("E2E-SHOT\n", stdout);
          std::fflush(stdout);
          shotAsked = true;
        }
      }
      const int c = ToolCastKeys();
      if (c > castsSeen) {
        castsSeen = c;
        g_report.gui.push_back(SampleGui(c));
      }
      if (o.closePondAfter > 0 && !pondClosedAt &&
          Now() - on >= static_cast<std::uint64_t>(o.closePondAfter * 1000)) {
        if (game) ::PostMessageW(game, WM_CLOSE, 0, 0);
        pondClosedAt = Now();
        g_report.pondClosed = true;
        g_report.statusAtPondClose = g_report.statusSeen.back();
      }
      if (o.closePondAfter > 0) {
        // Go on until a later cycle has seen that the game is gone.
        return pondClosedAt && Now() - pondClosedAt > 1000 &&
               g_report.statusSeen.back() == "pas de fenetre Wow Détectée";
      }
      return o.seconds == 0 && o.casts > 0 && castsSeen >= o.casts;
    });
    if (pondClosedAt && g_report.statusSeen.back() != "pas de fenetre Wow Détectée") {
      Error("the status never read that the game window is gone");
    }
    // Off: the press is taken at the end of the running cycle, and only then
    // does the indicator change.
    PressCtrlF1();
    if (!WaitFor(form, 60000, [&] { return g_report.label14Seen.back() == "INACTIF"; })) {
      Error("Label14 never read INACTIF");
    }
    g_report.onSeconds = static_cast<double>(Now() - on) / 1000.0;
    if (g_pond && g_pondFrames.load() > paintsAtOn && !pondClosedAt) {
      g_report.pondFrameMs =
          static_cast<double>(Now() - on) / static_cast<double>(g_pondFrames.load() - paintsAtOn);
    }
    const std::uint64_t off = Now() + 300;
    const int pondAtOff = (WaitFor(form, 300, [] { return false; }), PondInputs());
    // A quiet while: nothing may reach the game now.
    WaitFor(form, 3000, [] { return false; });
    g_report.toolInputsAfterOff = ToolInputsSince(off);
    g_report.pondInputsWhileOff += PondInputs() - pondAtOff;
    if (pondClosedAt) g_report.toolInputsAfterPondClosed = ToolInputsSince(pondClosedAt);
  }

  if (form) {
    g_report.trace = MemoLines(trace);
    g_report.labels = LabelsJson(form);
    g_report.label14 = Narrow(LabelAt(form, kLabel14.x, kLabel14.y));
    g_report.status = Narrow(LabelAt(form, kRemarques.x, kRemarques.y));
  }
  if (second) {
    if (secondForm) {
      g_report.secondLabel14 = Narrow(LabelAt(secondForm, kLabel14.x, kLabel14.y));
      g_report.secondTrace = MemoLines(FindTop(L"Trace", false));
      ::PostMessageW(secondForm, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(second, 20000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(second, &code);
      g_report.secondExit = static_cast<long>(code);
    } else {
      Error("second copy did not exit");
      ::TerminateProcess(second, 99);
    }
    ::CloseHandle(second);
  }
  if (!form) {
    // Nothing to close, so the program would never return: report and end here.
    Error("no main window to close: ending the process");
    PrintReport(g_pond ? pond::StatsToJson(g_pond->Stats()) : "null");
    ::ExitProcess(3);
  }
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  return 0;
}

// The harness's own options, and the pond's as every pond host reads them.
Options ParseOptions(int argc, char** argv) {
  Options o;
  pond::PondCommandLine pondLine;
  pondLine.Options = o.pond;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view name) -> const char* {
      return a.substr(0, name.size()) == name ? argv[i] + name.size() : nullptr;
    };
    if (const char* v = value("--casts=")) {
      o.casts = std::atoi(v);
    } else if (const char* v2 = value("--seconds=")) {
      o.seconds = std::atoi(v2);
    } else if (const char* v7 = value("--close-pond-after=")) {
      o.closePondAfter = std::atof(v7);
    } else if (a == "--no-pond") {
      o.noPond = true;
    } else if (const char* v8 = value("--second-copy=")) {
      o.secondCopy = Widen(v8);
    } else if (a == "--screenshot") {
      o.screenshot = true;
    } else if (pond::ReadPondArgument(a, pondLine) != pond::ArgumentRead::Taken) {
      if (pondLine.Error.empty()) pondLine.Error = "unknown option " + std::string(a);
      break;
    }
  }
  if (!pondLine.Error.empty() || !pond::SettlePondOptions(pondLine)) {
    std::fprintf(stderr, "e2e_harness: %s\n", pondLine.Error.c_str());
    std::exit(pond::kBadOptionStatus);
  }
  o.pond = pondLine.Options;
  return o;
}

void PrintReport(const std::string& pondJson) {
  const Report& r = g_report;
  std::string gui = "[";
  for (std::size_t i = 0; i < r.gui.size(); ++i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s{\"cast\":%d,\"gdi\":%ld,\"user\":%ld}", i ? "," : "", r.gui[i].cast,
                  r.gui[i].gdi, r.gui[i].user);
    gui += buf;
  }
  gui += "]";
  std::string hooks = "[";
  {
    Lock lock(g_inputLock);
    for (std::size_t i = 0; i < g_hooks.size(); ++i) {
      const SeenHook& h = g_hooks[i];
      char buf[128];
      std::snprintf(buf, sizeof buf, "%s{\"x\":%ld,\"y\":%ld,\"bobber\":[%d,%d,%d,%d]}", i ? "," : "", h.at.x,
                    h.at.y, h.bobber.Left, h.bobber.Top, h.bobber.Right, h.bobber.Bottom);
      hooks += buf;
    }
  }
  hooks += "]";
  char numbers[512];
  std::snprintf(numbers, sizeof numbers,
                "\"tool_inputs_before_on\":%d,\"tool_inputs_after_off\":%d,\"pond_inputs_while_off\":%d,"
                "\"tool_inputs_after_pond_closed\":%d,\"pond_closed\":%s,\"on_seconds\":%.1f,"
                "\"second_started\":%s,\"second_exit\":%ld,\"pond_frame_ms\":%.1f",
                r.toolInputsBeforeOn, r.toolInputsAfterOff, r.pondInputsWhileOff, r.toolInputsAfterPondClosed,
                r.pondClosed ? "true" : "false", r.onSeconds, r.secondStarted ? "true" : "false",
                r.secondExit, r.pondFrameMs);
  const std::string json =
      "{\"pond\":" + pondJson + ",\"trace\":" + JsonStrings(r.trace) + ",\"labels\":" + r.labels +
      ",\"label14\":" + JsonString(r.label14) + ",\"status\":" + JsonString(r.status) +
      ",\"status_at_pond_close\":" + JsonString(r.statusAtPondClose) +
      ",\"label14_seen\":" + JsonStrings(r.label14Seen) + ",\"status_seen\":" + JsonStrings(r.statusSeen) +
      ",\"gui_measure\":" + JsonString(g_guiMeasure) + ",\"gui\":" + gui + ",\"hooks\":" + hooks +
      ",\"form_layout\":" + r.formLayout + ",\"trace_layout\":" + r.traceLayout + "," + numbers +
      ",\"second_label14\":" + JsonString(r.secondLabel14) +
      ",\"second_trace\":" + JsonStrings(r.secondTrace) + ",\"pond_geometry\":" + r.pondGeometry +
      ",\"errors\":" + JsonStrings(r.errors) + "}";
  std::fputs("E2E-JSON: ", stdout);
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  g_options = ParseOptions(argc, argv);

  g_watchReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE watch = ::CreateThread(nullptr, 0, InputWatchThread, nullptr, 0, &g_watchThreadId);
  ::WaitForSingleObject(g_watchReady, 10000);

  std::shared_ptr<pond::HostedPond> pondWindow;
  if (!g_options.noPond) {
    pond::PondObservers observers;
    observers.Frame = [](const pond::PondModel&) { ++g_pondFrames; };
    pondWindow = pond::StartPond(g_options.pond, pond::kPondOuter, std::move(observers));
    g_pond = pondWindow.get();
    g_hookPond = g_pond;
    if (!g_pond) Error("the pond did not start");
  }

  HANDLE controller = ::CreateThread(nullptr, 0, ControllerThread, nullptr, 0, nullptr);
  const int rc = Tolvank_project();
  if (::WaitForSingleObject(controller, 30000) != WAIT_OBJECT_0) Error("controller did not finish");

  const std::string pondJson = g_pond ? pond::StatsToJson(g_pond->Stats()) : "null";
  // Where the pond's window and client area lie, to place its bobbers on the screen.
  if (g_pond) {
    const HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(g_pond->Window()));
    RECT outer{};
    POINT origin{0, 0};
    if (h && ::GetWindowRect(h, &outer) && ::ClientToScreen(h, &origin)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "{\"outer\":[%ld,%ld,%ld,%ld],\"client\":[%ld,%ld]}", outer.left,
                    outer.top, outer.right, outer.bottom, origin.x, origin.y);
      g_report.pondGeometry = buf;
    }
  }
  g_hookPond = nullptr;
  pondWindow.reset();  // closes the pond window if it is still open and joins its thread

  ::PostThreadMessageW(g_watchThreadId, WM_QUIT, 0, 0);
  ::WaitForSingleObject(watch, 5000);
  PrintReport(pondJson);
  return rc;
}
