// The benchmarks' host on X11: the monotonic clock, the native pond on a
// thread of its own (its figures copied out at each frame), the program's
// windows seen and played by the player (player/x11) through a connection of
// the calling thread's own, and the program in a process of its own with
// /proc for its CPU time and memory.
// The program's headers before X11's: X11 headers define None and Bool as macros.
#include "app/tolvank_project.h"
#include "bench/bench_host.h"
#include "bench/bench_report.h"
#include "player/x11/player.h"

#include <FL/Fl.H>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {
namespace {

// ---------------------------------------------------------------- the program's windows from outside

// Where Label14, the automation indicator, lies in the main window.
constexpr player::Box kIndicator{24, 376, 24 + 226, 376 + 30};

// A connection of the calling thread's own: the program's are used by its GUI
// thread. The user's gestures and reads are the player's (player/x11).
class Remote {
 public:
  Remote() : display_(XOpenDisplay(nullptr)) {}
  ~Remote() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;

  Display* display() const { return display_; }

 private:
  Display* display_;
};

Remote& ThisThreadsRemote() {
  thread_local Remote remote;
  return remote;
}

// ---------------------------------------------------------------- /proc

// The value of a "Name:   N kB" line of /proc/PID/status, in megabytes; -1 if absent.
double StatusMb(const std::string& status, const char* name) {
  std::ifstream in(status);
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  }
  return -1;
}

std::string ProcPath(pid_t pid, const char* file) { return "/proc/" + std::to_string(pid) + "/" + file; }

bool Ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window gone while looked at

}  // namespace

// ---------------------------------------------------------------- host

double Ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void PassMessages() { Fl::check(); }

void RunProgramWithController(void (*controller)(), int ms) {
  (void)ms;  // every wait of the controller is bounded: it ends on its own
  std::thread thread(controller);
  Tolvank_project();
  thread.join();
}

// The player's connection of this thread; null without a display.
Display* Player() { return ThisThreadsRemote().display(); }

bool ProgramShown() {
  return Player() != nullptr && player::ShownWindow(Player(), "Form1") != 0 &&
         player::ShownWindow(Player(), "Trace") != 0;
}

void PressCtrlF1() {
  if (Player() != nullptr) player::PressCtrlF1(Player());
}

// The indicator turns red with "INACTIF".
bool ProgramInactive() {
  if (Player() == nullptr) return false;
  const Window form1 = player::ShownWindow(Player(), "Form1");
  return form1 != 0 && player::CountColour(Player(), form1, kIndicator, 0xFF0000) > 30;
}

void RequestProgramClose() {
  if (Player() != nullptr) player::RequestClose(Player(), player::ShownWindow(Player(), "Form1"));
}

struct ProgramProcess::Impl {
  pid_t pid = 0;
  bool ended = false;
};

ProgramProcess::ProgramProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ProgramProcess::~ProgramProcess() {
  if (impl_->pid == 0 || impl_->ended) return;
  kill(impl_->pid, SIGKILL);
  waitpid(impl_->pid, nullptr, 0);
}

std::unique_ptr<ProgramProcess> ProgramProcess::Launch(const std::string& path, const std::string& args) {
  std::vector<std::string> words{path};
  std::istringstream split(args);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  auto impl = std::make_unique<Impl>();
  if (posix_spawn(&impl->pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
  if (Player() != nullptr) player::WaitWindow(Player(), "Form1", 30000);
  Pause(2000);  // start-up done
  return std::make_unique<ProgramProcess>(std::move(impl));
}

// Fields 14 and 15 of /proc/PID/stat, after the name in parentheses: user and system clock ticks.
double ProgramProcess::CpuMs() const {
  std::ifstream in(ProcPath(impl_->pid, "stat"));
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k >= 14) ticks += std::atof(field.c_str());
  }
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> ProgramProcess::PeakMemory(const std::string& prefix) const {
  const std::string status = ProcPath(impl_->pid, "status");
  const double peak = StatusMb(status, "VmHWM");
  if (peak < 0) return {};
  return {Num(prefix + "peak_rss_mb", peak, "%.2f"),
          Num(prefix + "rss_mb", StatusMb(status, "VmRSS"), "%.2f")};
}

bool ProgramProcess::Close() {
  RequestProgramClose();
  const double end = Ms() + 20000;
  while (!(impl_->ended = Ended(impl_->pid)) && Ms() < end) Pause(20);
  return impl_->ended;
}

std::string BuiltProgram() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1) + "tolvank";
}

// A native program's idle cost needs no floor to be read against.
bool ReferenceProgram(std::string& path, std::string& args) {
  path.clear();
  args.clear();
  return false;
}

double OwnPeakMemoryMb() { return StatusMb("/proc/self/status", "VmHWM"); }

}  // namespace bench

int main(int argc, char** argv) {
  // The pond, the program and the benchmark's own connections run on different threads.
  XInitThreads();
  XSetErrorHandler(&bench::IgnoreErrors);
  return bench::Main(argc, argv);
}
