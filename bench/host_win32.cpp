// The benchmarks' host on Win32, run under Wine: the performance counter, the
// pond's window procedure watched, the program's windows found by title and
// read without a message, the program in a process of its own with its
// process times and memory counters. Its own mode "ticker" is the reference
// for the idle cost: a window that does nothing on its 100 ms timer.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/tolvank_project.h"
#include "bench/bench_host.h"
#include "bench/bench_report.h"
#include "desktop/win32/native.h"
#include "player/win32/player.h"

using desktop::win32::Narrow;
using desktop::win32::Widen;

namespace bench {
namespace {

HWND ProgramForm() { return player::FindWindowTitled(L"Form1"); }

// CreateThread passes a single pointer, so the controller's address travels as that argument and
// is cast back here.
DWORD WINAPI ControllerMain(LPVOID controller) {
  reinterpret_cast<void (*)()>(controller)();
  return 0;
}

std::wstring SelfPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::wstring(self, n);
}

// ---------------------------------------------------------------- the reference for the idle cost

LRESULT CALLBACK TickerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) return 0;
  // The quit message makes GetMessageW return 0, which ends the loop in Ticker.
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
  // A system colour used as a class brush is given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  ::RegisterClassW(&wc);
  // The title is the one Launch waits for, so the ticker can be started and measured the same way
  // as the program.
  HWND hwnd = ::CreateWindowW(wc.lpszClassName, L"Form1", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 942, 57, 326, 513,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ::SetTimer(hwnd, 1, 100, nullptr);
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- host

double Ms() {
  // The frequency is fixed while the system runs, so it is read once. At 10,000,000 counts a
  // second, perMs is 10,000.
  static const double perMs = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / perMs;
}

void Pause(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

void PassMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

void RunProgramWithController(void (*controller)(), int ms) {
  HANDLE thread =
      ::CreateThread(nullptr, 0, ControllerMain, reinterpret_cast<LPVOID>(controller), 0, nullptr);
  // Blocks this thread until the program closes. Only then does the wait of at most `ms` begin,
  // and closing the handle afterwards does not stop a controller that is still running.
  Tolvank_project();
  ::WaitForSingleObject(thread, static_cast<DWORD>(ms));
  ::CloseHandle(thread);
}

bool ProgramShown() { return ProgramForm() != nullptr && player::FindWindowTitled(L"Trace") != nullptr; }

void PressCtrlF1() { player::PressCtrlF1(); }

// False also when the window is not there, so it does not by itself mean that the automation is
// on.
bool ProgramInactive() {
  HWND form = ProgramForm();
  return form != nullptr && player::ShowsText(form, L"INACTIF");
}

// Posted rather than sent, so the calling thread does not wait for the window to handle it.
void RequestProgramClose() { ::PostMessageW(ProgramForm(), WM_CLOSE, 0, 0); }

// The process handle is owned and null once Close has released it; the window handle is only
// borrowed.
struct ProgramProcess::Impl {
  HANDLE process = nullptr;
  HWND form = nullptr;
};

ProgramProcess::ProgramProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Does nothing after Close, which has already released the handle; otherwise the process is ended
// without being asked.
ProgramProcess::~ProgramProcess() {
  if (impl_->process == nullptr) return;
  ::TerminateProcess(impl_->process, 99);
  ::CloseHandle(impl_->process);
}

std::unique_ptr<ProgramProcess> ProgramProcess::Launch(const std::string& path, const std::string& args) {
  const std::wstring program = Widen(path);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The quotes keep a path with spaces as one argument. CreateProcessW may write into its command
  // line, hence a modifiable string and data().
  std::wstring cmd = L"\"" + program + L"\" " + Widen(args);
  if (!::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return nullptr;
  }
  ::CloseHandle(pi.hThread);
  auto impl = std::make_unique<Impl>();
  impl->process = pi.hProcess;
  impl->form = player::WaitWindow(L"Form1", 30000, player::Owner::OtherProcess);
  Pause(2000);  // start-up done
  return std::make_unique<ProgramProcess>(std::move(impl));
}

double ProgramProcess::CpuMs() const {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(impl_->process, &created, &exited, &kernel, &user)) return -1;
  // A FILETIME counts units of 100 ns in two 32-bit halves, so 10,000 of them make a millisecond:
  // 25,000,000 units give 2500 ms.
  const auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e4;
  };
  return ms(kernel) + ms(user);
}

std::vector<std::string> ProgramProcess::PeakMemory(const std::string& prefix) const {
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof mem;
  if (!::GetProcessMemoryInfo(impl_->process, &mem, sizeof mem)) return {};
  const double mb = 1024.0 * 1024.0;
  // The prefix is put straight before each name, so "idle_" yields "idle_peak_ws_mb".
  return {Num(prefix + "peak_ws_mb", static_cast<double>(mem.PeakWorkingSetSize) / mb, "%.2f"),
          Num(prefix + "peak_pagefile_mb", static_cast<double>(mem.PeakPagefileUsage) / mb, "%.2f")};
}

// Asks the window to close, waits up to 20 seconds, then ends the process by force. CpuMs and
// PeakMemory need the process handle, so they must be called before this.
bool ProgramProcess::Close() {
  if (impl_->form) ::PostMessageW(impl_->form, WM_CLOSE, 0, 0);
  const bool exited = ::WaitForSingleObject(impl_->process, 20000) == WAIT_OBJECT_0;
  if (!exited) ::TerminateProcess(impl_->process, 99);
  ::CloseHandle(impl_->process);
  // Keeps the destructor from ending and closing the same handle again.
  impl_->process = nullptr;
  return exited;
}

std::string BuiltProgram() {
  const std::wstring self = SelfPath();
  // The +1 keeps the separator: C:\b\bench.exe gives C:\b\tolvank.exe.
  return Narrow(self.substr(0, self.find_last_of(L"\\/") + 1) + L"tolvank.exe");
}

// Under Wine a window on its own 100 ms timer already costs the process some CPU.
bool ReferenceProgram(std::string& path, std::string& args) {
  // The reference is this same executable, which main turns into the ticker when its first
  // argument says so.
  path = Narrow(SelfPath());
  args = "ticker";
  return true;
}

double OwnPeakMemoryMb() {
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof mem;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &mem, sizeof mem);
  return static_cast<double>(mem.PeakWorkingSetSize) / 1048576.0;
}

}  // namespace bench

int main(int argc, char** argv) {
  // Tested before bench::Main, so the reference process runs its window and none of the
  // measurements.
  if (argc > 1 && std::strcmp(argv[1], "ticker") == 0) return bench::Ticker();
  return bench::Main(argc, argv);
}
