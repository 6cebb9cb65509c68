// The practice pond as a Win32 window: class "TolvankPond", titled
// "World of Warcraft", painting the pond at about 60 frames per second and
// showing the bobber cursor over the bobber. What every host shares is
// PondHost's; this one translates window messages and paints a DIB. It runs
// either on a thread of its own (for test harnesses in the same process) or
// as the main thread of pond.exe. The statistics may be read from any thread.
#pragma once

#include <memory>
#include <string>

#include "desktop/types.h"
#include "pond/pond_model.h"

namespace pond {

class PondWindow {
 public:
  // `outer`: the window's outer rectangle.
  explicit PondWindow(const PondOptions& options, TRect outer = {0, 0, 1024, 768});
  ~PondWindow();  // stops the pond's thread if it still runs
  PondWindow(const PondWindow&) = delete;
  PondWindow& operator=(const PondWindow&) = delete;

  // A pond on a new thread, returned once its window exists; null on failure.
  static std::unique_ptr<PondWindow> Start(const PondOptions& options, TRect outer = {0, 0, 1024, 768});
  // Closes the window (if still open) and waits for the pond's thread to end.
  void Stop();
  // Runs the pond on the calling thread until its window closes.
  int Run();
  // Keeps the statistics in a file (UTF-8 path), rewritten as the pond runs
  // and when its window closes; false when the file cannot be written.
  bool KeepStatsIn(const std::string& path);

  Handle Window() const;           // the HWND, 0 before the window exists
  std::uint32_t ThreadId() const;  // the thread that owns the window
  PondStats Stats() const;
  std::uint64_t Paints() const;  // whole-scene paints of the window so far
  PondState State() const;
  TRect BobberOnScreen() const;  // Right/Bottom exclusive; empty while no bobber

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pond
