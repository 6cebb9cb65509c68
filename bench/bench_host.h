// What the benchmarks need from the desktop they run on, one implementation
// per platform (host_win32.cpp, host_x11.cpp): a clock, the program's windows
// seen from another thread, and the real program in a process of its own. The
// practice pond is the platform's own host of it (pond/hosted_pond.h). The measurements themselves
// (measurements.cpp) reach the program only through its portable code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/types.h"
#include "pond/pond_model.h"

namespace bench {

// ---------------------------------------------------------------- host

// Milliseconds on a monotonic clock, finer than a millisecond.
double Ms();
// The benchmark's own wait, not the program's desktop::Sleep: it is not counted.
void Pause(int ms);
// Dispatches what waits for the program's windows without blocking, as a
// pass of the message loop does.
void PassMessages();

// Runs `controller` on a thread of its own while this thread runs the program
// (Tolvank_project) until it closes, then waits up to `ms` for the controller.
void RunProgramWithController(void (*controller)(), int ms);

// The program's windows as the user meets them, from any thread.
bool ProgramShown();     // the main window and the trace window are there
void PressCtrlF1();      // as a person presses it: once no modifier is held
bool ProgramInactive();  // the main window shows the automation off
void RequestProgramClose();

// The real program in a process of its own.
class ProgramProcess {
 public:
  // Returned once its main window shows and its start-up is done; null on failure.
  static std::unique_ptr<ProgramProcess> Launch(const std::string& path, const std::string& args);
  ~ProgramProcess();  // ended if still running
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  double CpuMs() const;  // user and system time so far; -1 when it cannot be read
  // Its peak memory as fields named from `prefix`; none when it cannot be read.
  std::vector<std::string> PeakMemory(const std::string& prefix) const;
  bool Close();  // as the user closes the main window; false when it had to be ended

  struct Impl;
  explicit ProgramProcess(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// The program built beside the benchmark.
std::string BuiltProgram();
// A program whose idle cost is the floor of the platform's, with its
// arguments: false where there is none to measure.
bool ReferenceProgram(std::string& path, std::string& args);
// This process's peak memory, in megabytes.
double OwnPeakMemoryMb();

// ---------------------------------------------------------------- measurements

// Every mode of the benchmark; the host's main calls it.
int Main(int argc, char** argv);

}  // namespace bench
