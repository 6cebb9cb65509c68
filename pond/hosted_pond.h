// The practice pond as a harness holds it (a test, a benchmark, the matrix),
// the same on every desktop. Each host implements it: pond/win32 and pond/x11
// run the pond's window on a thread of their own, pond/sim puts it on the
// simulated desktop, where it runs in the world's virtual time. A build has
// one desktop and links one host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/types.h"
#include "pond/pond_model.h"

namespace pond {

// What a harness is told, on the pond's own thread, while the pond runs.
struct PondObservers {
  // Each frame the pond has run (its scene moved on and, where it paints,
  // painted), with the model as that frame shows it.
  std::function<void(const PondModel&)> Frame;
  // Each key or button event as it comes in, before the model takes it.
  std::function<void(const InputEvent&)> Input;
};

class HostedPond {
 public:
  virtual ~HostedPond() = default;

  // Closes the window and waits for the pond to end; once closed, does nothing.
  virtual void Stop() = 0;
  // Its window: the desktop's handle of it, 0 once closed.
  virtual Handle Window() const = 0;

  // What follows may be called from any thread.
  virtual PondStats Stats() const = 0;
  virtual PondState State() const = 0;
  // The bobber's hit rectangle on the screen (Right/Bottom exclusive); empty
  // while no bobber is shown or once the window is closed.
  virtual TRect BobberOnScreen() const = 0;
};

inline constexpr TRect kPondOuter{0, 0, 1024, 768};

// A pond whose window shows at `outer` (its frame included), returned once it
// shows; null when it cannot (no display, no window).
std::shared_ptr<HostedPond> StartPond(const PondOptions& options, TRect outer = kPondOuter,
                                      PondObservers observers = {});

}  // namespace pond
