// The practice pond as a Win32 window: class "TolvankPond", titled
// "World of Warcraft", painting the pond at about 60 frames per second and
// showing the bobber cursor over the bobber. What every host shares is
// PondHost's; this one translates window messages and paints a DIB. It runs
// either on a thread of its own (StartPond, for harnesses in the same
// process) or as the main thread of pond.exe. The statistics may be read from
// any thread.
#pragma once

#include <memory>
#include <string>

#include "desktop/types.h"
#include "pond/hosted_pond.h"
#include "pond/pond_model.h"

namespace pond {

class PondWindow : public HostedPond {
 public:
  // `outer`: the window's outer rectangle. A frame is told to the observers
  // once it is painted on the screen.
  explicit PondWindow(const PondOptions& options, TRect outer = kPondOuter, PondObservers observers = {});
  ~PondWindow() override;  // stops the pond's thread if it still runs
  PondWindow(const PondWindow&) = delete;
  PondWindow& operator=(const PondWindow&) = delete;

  // A pond on a new thread, returned once its window exists; null on failure.
  static std::unique_ptr<PondWindow> Start(const PondOptions& options, TRect outer = kPondOuter,
                                           PondObservers observers = {});
  // Runs the pond on the calling thread until its window closes.
  int Run();

  // Closes the window (if still open) and waits for the pond's thread to end.
  void Stop() override;
  Handle Window() const override;  // the HWND; 0 before the window exists and once it is gone
  PondStats Stats() const override;
  PondState State() const override;
  TRect BobberOnScreen() const override;
  // Keeps the statistics in a file (UTF-8 path), rewritten as the pond runs
  // and when its window closes; false when the file cannot be written.
  bool KeepStatsIn(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pond
