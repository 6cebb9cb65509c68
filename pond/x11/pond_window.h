// The practice pond as a window of the X server, with plain Xlib: titled
// "World of Warcraft", painting the whole pond every 16 ms and showing a
// colour bobber cursor (XRender) while the pointer is over the bobber. What
// every host shares is PondHost's; this one translates X events and puts the
// pictures on the screen. It runs on the thread that calls Run: pond's main
// thread, or one of its own behind StartPond (pond/x11/pond_thread.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/types.h"
#include "pond/hosted_pond.h"
#include "pond/pond_model.h"

namespace pond {

class PondWindow {
 public:
  // `outer`: where the window goes, its frame included, and how big.
  explicit PondWindow(const PondOptions& options, TRect outer = kPondOuter);
  ~PondWindow();
  PondWindow(const PondWindow&) = delete;
  PondWindow& operator=(const PondWindow&) = delete;

  // Runs the pond until its window is closed or `stop` says so, calling
  // `everyFrame` once a frame. 1 when no X display answers.
  int Run(const std::function<bool()>& stop, const std::function<void()>& everyFrame);
  // Keeps the statistics in a file, rewritten as the pond runs and when it
  // ends; false when the file cannot be written.
  bool KeepStatsIn(const std::string& path);

  // On the pond's thread (from `everyFrame` or the observer): the model as
  // the last frame shows it, the bobber in screen coordinates (Right/Bottom
  // exclusive; empty while no bobber or once closed), the window (0 before it
  // is open and once closed).
  const PondModel& Model() const;
  TRect BobberOnScreen() const;
  Handle WindowId() const;
  // Called on the pond's thread with each key or button event as it comes in,
  // before the model takes it. Set it before Run.
  void ObserveInput(std::function<void(const InputEvent&)> observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pond
