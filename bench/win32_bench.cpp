// Win32 benchmarks of the program, run under Wine: the practice pond on a
// thread of its own, the program's code on the main thread, as in the
// end-to-end harness. One mode per run; each prints one line
// "BENCH-JSON: {...}" that bench/run_win32.sh gathers into the table.
//
//   win32_bench watch [--rounds=N]    bite-watch passes per second against bare captures
//   win32_bench search [--count=N]    bobber search: wall time against its own sleeps
//   win32_bench reaction [--bites=N]  bite shown by the pond -> right button down at the pond
//   win32_bench idle [PROGRAM.exe]    CPU of the program switched off, then its peak memory over a cycle
//   win32_bench memo                  trace line appended to the trace window, empty and at 100,000 lines
//
// The program's calls to desktop::BitBlt and desktop::Sleep go through the
// counters below (linked with --wrap), so that the real methods run unchanged
// and are still counted.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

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
#include "app/tolvank_unit.h"
#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "pond/pond_model.h"
#include "pond/win32/pond_window.h"

// ---------------------------------------------------------------- counters

namespace {

std::atomic<long long> g_blits{0};
std::atomic<long long> g_sleepMs{0};
std::atomic<long long> g_sleeps{0};
std::atomic<long long> g_sleptTicks{0};
std::atomic<long long> g_lastSleepEnd{0};  // time really spent in those sleeps, performance-counter ticks
// Called on the program's thread at each sleep, with the requested time.
void (*g_onSleep)(std::uint32_t) = nullptr;

}  // namespace

extern "C" {
bool __real__ZN7desktop6BitBltEyiiiiyiij(Handle, int, int, int, int, Handle, int, int, std::uint32_t);
void __real__ZN7desktop5SleepEj(std::uint32_t);

bool __wrap__ZN7desktop6BitBltEyiiiiyiij(Handle dest, int x, int y, int width, int height, Handle source,
                                         int sourceX, int sourceY, std::uint32_t rop) {
  g_blits.fetch_add(1, std::memory_order_relaxed);
  return __real__ZN7desktop6BitBltEyiiiiyiij(dest, x, y, width, height, source, sourceX, sourceY, rop);
}

void __wrap__ZN7desktop5SleepEj(std::uint32_t ms) {
  g_sleeps.fetch_add(1, std::memory_order_relaxed);
  g_sleepMs.fetch_add(ms, std::memory_order_relaxed);
  if (g_onSleep != nullptr) g_onSleep(ms);
  LARGE_INTEGER t0, t1;
  ::QueryPerformanceCounter(&t0);
  __real__ZN7desktop5SleepEj(ms);
  ::QueryPerformanceCounter(&t1);
  g_sleptTicks.fetch_add(t1.QuadPart - t0.QuadPart, std::memory_order_relaxed);
  g_lastSleepEnd = t1.QuadPart;
}
}

namespace {

// ---------------------------------------------------------------- helpers

double Ms() {
  static const double perMs = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / perMs;
}

void Print(const std::string& json) {
  std::printf("BENCH-JSON: %s\n", json.c_str());
  std::fflush(stdout);
}

std::string Num(const char* key, double value, const char* format = "%.3f") {
  char buf[96];
  std::snprintf(buf, sizeof buf, "\"%s\":", key);
  std::string out = buf;
  std::snprintf(buf, sizeof buf, format, value);
  return out + buf;
}

std::string List(const char* key, const std::vector<double>& values) {
  std::string out = std::string("\"") + key + "\":[";
  char buf[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.2f", i ? "," : "", values[i]);
    out += buf;
  }
  return out + "]";
}

std::string Object(const std::vector<std::string>& fields) {
  std::string out = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out + "}";
}

std::string Text(const char* key, std::string_view value) {
  return std::string("\"") + key + "\":\"" + std::string(value) + "\"";
}

void PressCtrlF1() {
  ::keybd_event(VK_CONTROL, 0, 0, 0);
  ::keybd_event(VK_F1, 0, 0, 0);
  ::keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0);
  ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

// Waits up to `ms` for `done`, looking every 20 ms.
template <class F>
bool WaitFor(double ms, F done) {
  const double end = Ms() + ms;
  while (!done()) {
    if (Ms() >= end) return false;
    ::Sleep(20);
  }
  return true;
}

// A child of `form` that shows `text` (read without a message: the GUI
// thread may be busy in a cycle).
bool ShowsText(HWND form, const wchar_t* text) {
  for (HWND c = ::GetWindow(form, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    wchar_t buf[128];
    const int n = ::InternalGetWindowText(c, buf, 128);
    if (n >= 0 && std::wstring_view(buf, static_cast<std::size_t>(n)) == text) return true;
  }
  return false;
}

// The program's windows, made as the program makes them, without the message loop.
struct Program {
  TDemarrage demarrage;

  Program() { Form1->Show(); }
};

// Casts through the program's own routine and waits for the bobber.
TRect CastAndWait(const pond::PondWindow& pond) {
  Form1->DeterminePositionFenetreWow();
  Form1->LanceLaLigne();
  TRect bobber{};
  WaitFor(5000, [&] {
    bobber = pond.BobberOnScreen();
    return bobber.Right > bobber.Left;
  });
  return bobber;
}

// ---------------------------------------------------------------- watch

int Watch(int rounds) {
  pond::PondOptions o;
  o.BobberWidth = 40;
  o.BobberHeight = 40;
  // The bite ends each watch some 5 s in, past the 3 s of averaging.
  o.BiteDelayMinMs = o.BiteDelayMaxMs = 7000;
  auto pond = pond::PondWindow::Start(o);
  if (!pond) return 1;
  std::vector<std::string> out;
  {
    Program program;
    TBitmap B;
    B.SetSize(40, 40);
    const Handle screen = desktop::GetDC(0);
    double watchMs = 0, bareMs = 0;
    long long passes = 0, bare = 0;
    std::vector<double> ratios;
    // Rounds of bare captures, a real watch and bare captures again, so that
    // each watch is compared with captures made right around it.
    for (int round = 0; round < rounds; ++round) {
      const TRect b = CastAndWait(*pond);
      if (b.Right <= b.Left) continue;
      // The bobber's 40 x 40 pixels, as the search would leave them.
      Form1->ZoneBouchon = TRect{b.Left, b.Top, b.Left + 40, b.Top + 40};
      const TRect z = Form1->ZoneBouchon;
      long long n = 0;
      const auto capture = [&] {
        desktop::BitBlt(B.DC(), 0, 0, 40, 40, screen, z.Left, z.Top, desktop::kSrcCopy);
        ++n;
      };
      double t = Ms();
      while (Ms() - t < 1000) capture();
      const double before = Ms() - t;
      const long long blits0 = g_blits.load();
      t = Ms();
      Form1->AttendQueCaMorde();
      const double watch = Ms() - t;
      const long long p = g_blits.load() - blits0 - 2;  // the first capture and the frame put back
      t = Ms();
      while (Ms() - t < 1000) capture();
      const double after = Ms() - t;
      const double bareRate = static_cast<double>(n) * 1000.0 / (before + after);
      const double watchRate = static_cast<double>(p) * 1000.0 / watch;
      ratios.push_back(watchRate / bareRate);
      watchMs += watch, bareMs += before + after, passes += p, bare += n;
    }

    // What a pass is made of, each part on its own (per second).
    int k = 0;
    const auto rate = [](double ms, auto pass) {
      long long n = 0;
      const double start = Ms();
      double now = start;
      for (; now - start < ms; now = Ms(), ++n) pass();
      return static_cast<double>(n) * 1000.0 / (now - start);
    };
    const double draw = rate(1000, [&] { Form1->DrawBitmap(120, 240, B); });
    const double sum = rate(1000, [&] { k += Form1->SommeDeControle(B); });
    const double label = rate(1000, [&] {
      Form1->Label7->SetCaption(std::to_string(100000 + (++k & 1023)));
      Form1->Label7->Repaint();
    });
    desktop::ReleaseDC(0, screen);

    std::sort(ratios.begin(), ratios.end());
    const double watchRate = static_cast<double>(passes) * 1000.0 / watchMs;
    const double bareRate = static_cast<double>(bare) * 1000.0 / bareMs;
    out = {Text("mode", "watch"),
           Num("rounds", static_cast<double>(ratios.size()), "%.0f"),
           Num("watch_ms", watchMs, "%.0f"),
           Num("watch_passes", static_cast<double>(passes), "%.0f"),
           Num("watch_per_s", watchRate, "%.1f"),
           Num("bare_per_s", bareRate, "%.1f"),
           Num("ratio", watchRate / bareRate),
           Num("median_round_ratio", ratios.empty() ? 0 : ratios[ratios.size() / 2]),
           List("round_ratios", ratios),
           Num("draw_per_s", draw, "%.1f"),
           Num("checksum_per_s", sum, "%.1f"),
           Num("label_changed_per_s", label, "%.1f")};
  }
  pond->Stop();
  Print(Object(out));
  return 0;
}

// ---------------------------------------------------------------- search

// Work done between the end of one sleep and the start of the next, by the
// length of that next sleep: 20 ms before each grid probe's capture, 30 ms
// before each edge-walk capture.
double g_gapMs[4] = {0, 0, 0, 0};  // before 20, 30, 40 ms sleeps, and the rest
long long g_gapCount[4] = {0, 0, 0, 0};
void NoteGap(std::uint32_t ms) {
  LARGE_INTEGER now, f;
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&f);
  const long long last = g_lastSleepEnd.load();
  if (last == 0) return;
  const int k = ms == 20 ? 0 : ms == 30 ? 1 : ms == 40 ? 2 : 3;
  g_gapMs[k] += static_cast<double>(now.QuadPart - last) * 1000.0 / static_cast<double>(f.QuadPart);
  ++g_gapCount[k];
}

int Search(int count) {
  pond::PondOptions o;
  o.Seed = 11;
  o.BiteDelayMinMs = o.BiteDelayMaxMs = 60000;  // no bite while the search runs
  auto pond = pond::PondWindow::Start(o);
  if (!pond) return 1;
  std::vector<double> wall, slept, actual;
  std::vector<std::string> parts;
  int found = 0;
  long long sleeps = 0;
  LARGE_INTEGER freq;
  ::QueryPerformanceFrequency(&freq);
  {
    Program program;
    for (int i = 0; i < count; ++i) {
      if (CastAndWait(*pond).Right == 0) continue;
      const long long sleep0 = g_sleepMs.load(), ticks0 = g_sleptTicks.load(), n0 = g_sleeps.load();
      const double start = Ms();
      g_lastSleepEnd = 0;
      g_onSleep = &NoteGap;
      const bool ok = Form1->ChercheLeBouchon();
      g_onSleep = nullptr;
      wall.push_back(Ms() - start);
      slept.push_back(static_cast<double>(g_sleepMs.load() - sleep0));
      actual.push_back(static_cast<double>(g_sleptTicks.load() - ticks0) * 1000.0 /
                       static_cast<double>(freq.QuadPart));
      sleeps += g_sleeps.load() - n0;
      found += ok ? 1 : 0;
    }
    // What a grid probe is made of, each part on its own (per second).
    const TPoint at = Form1->PositionBouchon;
    const auto rate = [](double ms, auto step) {
      long long n = 0;
      const double start = Ms();
      double now = start;
      for (; now - start < ms; now = Ms(), ++n) step();
      return static_cast<double>(n) * 1000.0 / (now - start);
    };
    // A grid probe as the search makes it, timed piece by piece: the move,
    // then (after the 20 ms settle) the cursor capture, its draw and its label.
    double moveMs = 0, captureMs = 0;
    const TRect zc = Form1->ZoneCentrale;
    for (int i = 0; i < 60; ++i) {
      const double t0 = Ms();
      desktop::SetCursorPos(zc.Left + (i % 12) * (zc.Right - zc.Left) / 12,
                            zc.Top + (i / 12) * (zc.Bottom - zc.Top) / 12);
      const double t1 = Ms();
      ::Sleep(20);
      const double t2 = Ms();
      DrawCursor(*Form1->CursorBmp);
      Form1->DrawBitmap(40, 88, *Form1->CursorBmp);
      Form1->Label4->SetCaption(std::to_string(Form1->SommeDeControle(*Form1->CursorBmp)));
      captureMs += Ms() - t2;
      moveMs += t1 - t0;
    }
    int k = 0;
    parts = {
        Num("probe_move_ms", moveMs / 60),
        Num("probe_capture_ms", captureMs / 60),
        Num("pointer_move_per_s", rate(1000, [&] { desktop::SetCursorPos(at.X + (++k & 1), at.Y); }), "%.1f"),
        Num("cursor_query_per_s", rate(1000, [&] { (void)GetCursorInfo2(); }), "%.1f"),
        Num("cursor_capture_per_s", rate(1000, [&] { DrawCursor(*Form1->CursorBmp); }), "%.1f"),
        Num("cursor_draw_per_s", rate(1000, [&] { Form1->DrawBitmap(40, 88, *Form1->CursorBmp); }), "%.1f"),
        Num("label4_per_s", rate(1000, [&] { Form1->Label4->SetCaption(std::to_string(++k)); }), "%.1f")};
  }
  pond->Stop();
  double w = 0, s = 0, a = 0;
  for (std::size_t i = 0; i < wall.size(); ++i) w += wall[i], s += slept[i], a += actual[i];
  std::vector<std::string> f = {
      Text("mode", "search"), Num("searches", static_cast<double>(wall.size()), "%.0f"),
      Num("found", found, "%.0f"), List("wall_ms", wall), List("sleep_ms", slept),
      Num("sleeps", static_cast<double>(sleeps), "%.0f"), Num("slept_actual_ms", a, "%.1f"),
      Num("ratio", s > 0 ? w / s : 0), Num("overhead_pct", s > 0 ? (w - s) * 100.0 / s : 0, "%.2f"),
      // Of the overhead: sleeps that lasted longer than asked, and the search's own work.
      Num("oversleep_pct", s > 0 ? (a - s) * 100.0 / s : 0, "%.2f"),
      Num("work_pct", s > 0 ? (w - a) * 100.0 / s : 0, "%.2f")};
  f.insert(f.end(), parts.begin(), parts.end());
  const char* names[] = {"gap_before_20_ms", "gap_before_30_ms", "gap_before_40_ms", "gap_before_other_ms"};
  for (int k = 0; k < 4; ++k) {
    f.push_back(Num(names[k], g_gapCount[k] ? g_gapMs[k] / static_cast<double>(g_gapCount[k]) : 0));
  }
  Print(Object(f));
  return found == count ? 0 : 1;
}

// ---------------------------------------------------------------- reaction

// The pond's window procedure, watched: the first paint that shows a bite,
// the program's first sleep after it (it saw the bite and began the hook), and
// the right button going down at the pond. All on one clock.
WNDPROC g_pondProc = nullptr;
pond::PondWindow* g_pond = nullptr;
std::atomic<double> g_biteShownAt{0};
std::atomic<double> g_hookStartedAt{0};
std::vector<double> g_reaction, g_detect;  // pond thread only until it stops

LRESULT CALLBACK WatchedPondProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RBUTTONDOWN) {
    const double now = Ms();
    const double shown = g_biteShownAt.exchange(0);
    if (shown > 0) {
      g_reaction.push_back(now - shown);
      const double hook = g_hookStartedAt.exchange(0);
      g_detect.push_back(hook > 0 ? hook - shown : -1);
    }
  }
  const LRESULT r = ::CallWindowProcW(g_pondProc, hwnd, msg, wp, lp);
  if (msg == WM_PAINT) {
    static bool biting = false;
    const bool now = g_pond->State() == pond::PondState::Biting;
    if (now && !biting) g_biteShownAt = Ms();
    if (!now) g_biteShownAt = 0, g_hookStartedAt = 0;
    biting = now;
  }
  return r;
}

void NoteSleep(std::uint32_t) {
  if (g_biteShownAt.load() > 0 && g_hookStartedAt.load() == 0) g_hookStartedAt = Ms();
}

int g_bitesWanted = 10;
std::string g_controllerError;

DWORD WINAPI ReactionController(LPVOID) {
  HWND form = nullptr;
  if (!WaitFor(30000, [&] {
        form = ::FindWindowW(nullptr, L"Form1");
        return form != nullptr && ::FindWindowW(nullptr, L"Trace") != nullptr;
      })) {
    g_controllerError = "no main window";
    return 0;
  }
  ::Sleep(1000);
  PressCtrlF1();
  const int timeoutMs = (g_bitesWanted + 3) * 30000;
  if (!WaitFor(timeoutMs, [] {
        return g_pond->Stats().biteToClickMs.size() >= static_cast<std::size_t>(g_bitesWanted);
      })) {
    g_controllerError = "too few catches";
  }
  PressCtrlF1();
  if (!WaitFor(60000, [&] { return ShowsText(form, L"INACTIF"); })) g_controllerError = "never INACTIF";
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  return 0;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Reaction(int bites) {
  g_bitesWanted = bites;
  pond::PondOptions o;
  o.Seed = 11;
  // The bite comes once the watch has its reference, as at a real pond.
  o.BiteDelayMinMs = 9000;
  o.BiteDelayMaxMs = 11000;
  auto pond = pond::PondWindow::Start(o);
  if (!pond) return 1;
  g_pond = pond.get();
  HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(pond->Window()));
  g_pondProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedPondProc)));
  g_onSleep = &NoteSleep;

  HANDLE controller = ::CreateThread(nullptr, 0, ReactionController, nullptr, 0, nullptr);
  Tolvank_project();
  ::WaitForSingleObject(controller, 70000);
  ::CloseHandle(controller);
  g_onSleep = nullptr;
  const pond::PondStats stats = pond->Stats();
  pond->Stop();  // the pond's thread is done with the lists from here on

  std::vector<double> model(stats.biteToClickMs.begin(), stats.biteToClickMs.end());
  std::vector<double> detect;
  for (double d : g_detect)
    if (d >= 0) detect.push_back(d);
  // Peak of this whole process: the program's full cycles, with the pond and the benchmark.
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof mem;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &mem, sizeof mem);
  const double worst = g_reaction.empty() ? 0 : *std::max_element(g_reaction.begin(), g_reaction.end());
  std::vector<std::string> f = {
      Text("mode", "reaction"),
      Num("bites", stats.bites, "%.0f"),
      Num("catches", stats.catches, "%.0f"),
      Num("early_hooks", stats.earlyHooks, "%.0f"),
      Num("missed_bites", stats.missedBites, "%.0f"),
      Num("median_ms", Median(g_reaction), "%.1f"),
      Num("worst_ms", worst, "%.1f"),
      Num("median_to_hook_ms", Median(detect), "%.1f"),
      Num("median_model_ms", Median(model), "%.1f"),
      Num("process_peak_ws_mb", static_cast<double>(mem.PeakWorkingSetSize) / 1048576.0, "%.2f"),
      List("reaction_ms", g_reaction),
      List("to_hook_ms", g_detect),
      List("model_bite_to_click_ms", model)};
  if (!g_controllerError.empty()) f.push_back(Text("error", g_controllerError));
  Print(Object(f));
  return g_reaction.size() >= static_cast<std::size_t>(bites) ? 0 : 1;
}

// ---------------------------------------------------------------- idle and footprint

double CpuMs(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  const auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e4;
  };
  return ms(kernel) + ms(user);
}

BOOL CALLBACK FindOtherForm(HWND hwnd, LPARAM out) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  wchar_t title[32];
  if (pid != ::GetCurrentProcessId() && ::InternalGetWindowText(hwnd, title, 32) > 0 &&
      std::wcscmp(title, L"Form1") == 0) {
    *reinterpret_cast<HWND*>(out) = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct Child {
  HANDLE process = nullptr;
  HWND form = nullptr;
};

Child Launch(const std::wstring& program, const std::wstring& args) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + program + L"\" " + args;
  Child child;
  if (!::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return child;
  }
  ::CloseHandle(pi.hThread);
  child.process = pi.hProcess;
  WaitFor(30000, [&] {
    ::EnumWindows(FindOtherForm, reinterpret_cast<LPARAM>(&child.form));
    return child.form != nullptr;
  });
  ::Sleep(2000);  // start-up done
  return child;
}

bool Close(Child& child) {
  if (child.form) ::PostMessageW(child.form, WM_CLOSE, 0, 0);
  const bool exited = ::WaitForSingleObject(child.process, 20000) == WAIT_OBJECT_0;
  if (!exited) ::TerminateProcess(child.process, 99);
  ::CloseHandle(child.process);
  return exited;
}

// CPU time of `process` over 10 s, as a percentage of one core.
double IdlePercent(HANDLE process, double& cpuMs) {
  const double cpu0 = CpuMs(process), wall0 = Ms();
  ::Sleep(10000);
  const double cpu1 = CpuMs(process), wall1 = Ms();
  cpuMs = cpu1 - cpu0;
  return cpu0 >= 0 ? cpuMs * 100.0 / (wall1 - wall0) : -1;
}

// The reference for the idle cost: a window that does nothing on its own
// 100 ms timer. Under Wine that alone costs the process some CPU.
LRESULT CALLBACK TickerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) return 0;
  if (msg == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

int Ticker() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TickerProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TolvankBenchTicker";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowW(wc.lpszClassName, L"Form1", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 942, 57, 326, 513,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ::SetTimer(hwnd, 1, 100, nullptr);
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
  return 0;
}

std::wstring SelfPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::wstring(self, n);
}

int Idle(const std::wstring& program) {
  pond::PondOptions o;
  o.Seed = 11;
  o.BiteDelayMinMs = 9000;
  o.BiteDelayMaxMs = 10000;
  auto pond = pond::PondWindow::Start(o);
  if (!pond) return 1;

  Child ticker = Launch(SelfPath(), L"ticker");
  double tickerCpu = 0;
  const double tickerPct = ticker.process ? IdlePercent(ticker.process, tickerCpu) : -1;
  if (ticker.process) Close(ticker);

  Child tool = Launch(program, L"");
  if (!tool.process) {
    Print(Object({Text("mode", "idle"), Text("error", "program did not start")}));
    return 1;
  }
  // Switched off: only the 100 ms tick runs.
  double idleCpu = 0;
  const double idlePct = IdlePercent(tool.process, idleCpu);
  PROCESS_MEMORY_COUNTERS idleMem{};
  idleMem.cb = sizeof idleMem;
  ::GetProcessMemoryInfo(tool.process, &idleMem, sizeof idleMem);

  // One cycle: on until it ends (the hook reaches the pond, or the next cast
  // shows that the search came back empty), then off. Wine cannot draw a
  // cursor that belongs to another process, so from a process of its own the
  // program does not see the bobber there: its cycle ends after the search.
  PressCtrlF1();
  const bool ended = WaitFor(60000, [&] {
    const pond::PondStats st = pond->Stats();
    return st.clicksReceived >= 1 || st.casts >= 2;
  });
  PressCtrlF1();
  ::Sleep(1500);
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof mem;
  const bool memOk = ::GetProcessMemoryInfo(tool.process, &mem, sizeof mem) != FALSE;
  const bool exited = Close(tool);
  const pond::PondStats stats = pond->Stats();
  pond->Stop();

  const double mb = 1024.0 * 1024.0;
  Print(Object({Text("mode", "idle"), Num("idle_cpu_ms", idleCpu, "%.1f"), Num("idle_cpu_pct", idlePct),
                Num("ticker_cpu_ms", tickerCpu, "%.1f"), Num("ticker_cpu_pct", tickerPct),
                Num("idle_peak_ws_mb", static_cast<double>(idleMem.PeakWorkingSetSize) / mb, "%.2f"),
                Num("peak_ws_mb", static_cast<double>(mem.PeakWorkingSetSize) / mb, "%.2f"),
                Num("peak_pagefile_mb", static_cast<double>(mem.PeakPagefileUsage) / mb, "%.2f"),
                Num("cycle_ended", ended ? 1 : 0, "%.0f"),
                Num("hooked", stats.clicksReceived >= 1 ? 1 : 0, "%.0f"),
                Num("pond_casts", stats.casts, "%.0f"), Num("memory_read", memOk ? 1 : 0, "%.0f"),
                Num("exited", exited ? 1 : 0, "%.0f")}));
  return ended && memOk ? 0 : 1;
}

// The real trace window, lines written through M as the cycle writes them:
// a dozen lines, then a wait and a pass of the message loop.
int Memo() {
  const TDemarrage demarrage;
  Form1->Timer1->SetEnabled(false);  // only the trace window's cost is measured
  // A wait, as the cycle's own waits are, takes every line into the control.
  const auto pass = [] {
    desktop::Sleep(0);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  };
  // Microseconds per line over `lines` lines, a loop pass every `perPass` lines included.
  const auto append = [&](int lines, int perPass) {
    const double t0 = Ms();
    for (int i = 0; i < lines; ++i) {
      M->Mess("zone centrale left et right top bottom ", 256, 768, 153, i);
      if (i % perPass == perPass - 1) pass();
    }
    pass();
    return (Ms() - t0) * 1000.0 / lines;
  };
  const double empty = append(600, 12);
  append(99400, 2000);  // filling up: no need to pass the loop as often
  const double full = append(600, 12);
  const bool kept = Trace_Form->Trace_Memo->LineCount() == 100600;
  Print(Object({Text("mode", "memo"), Num("append_us_empty", empty, "%.1f"),
                Num("append_us_100k", full, "%.1f"),
                Num("lines", static_cast<double>(Trace_Form->Trace_Memo->LineCount()), "%.0f")}));
  return kept ? 0 : 1;
}

int IntOption(int argc, char** argv, const char* name, int fallback) {
  const std::size_t n = std::strlen(name);
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0) return std::atoi(argv[i] + n);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "watch") return Watch(IntOption(argc, argv, "--rounds=", 4));
  if (mode == "search") return Search(IntOption(argc, argv, "--count=", 5));
  if (mode == "reaction") return Reaction(IntOption(argc, argv, "--bites=", 10));
  if (mode == "ticker") return Ticker();
  if (mode == "memo") return Memo();
  if (mode == "idle") {
    // The program built beside this benchmark.
    std::wstring path = SelfPath();
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"tolvank.exe";
    if (argc > 2) path.assign(argv[2], argv[2] + std::strlen(argv[2]));
    return Idle(path);
  }
  std::fprintf(stderr,
               "usage: win32_bench watch [--rounds=N] | search [--count=N] | reaction [--bites=N] | idle\n");
  return 2;
}
