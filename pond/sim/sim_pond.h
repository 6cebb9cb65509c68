// The practice pond on the simulated desktop: a window content that plays the
// pond in the world's virtual time. What every host shares is PondHost's; this
// one translates the world's calls and paints into the world's screen. Its
// thread is the world's: observers are told as the world moves it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/sim/world.h"
#include "desktop/types.h"
#include "pond/hosted_pond.h"
#include "pond/pond_host.h"
#include "pond/pond_model.h"

namespace pond {

// The client area of a simulated top-level window: the outer rectangle less
// the world's frame.
TRect ClientRectOf(const TRect& outer);

class SimPond : public sim::WindowContent, public HostedPond {
 public:
  explicit SimPond(const PondOptions& options, PondObservers observers = {});

  void Advance(std::uint64_t now) override;
  bool Paint(sim::Screen& screen, const TRect& windowRect, std::uint64_t now) override;
  Handle CursorAt(TPoint point, std::uint64_t now) override;
  void Key(std::uint8_t vk, bool down, std::uint64_t now) override;
  void Button(std::uint32_t mouseFlags, TPoint at, std::uint64_t now) override;

  // The window this content belongs to; its rectangle is read from the world.
  void Attach(Handle window);

  void Stop() override;
  Handle Window() const override { return window_; }
  PondStats Stats() const override { return host_.Model().Stats(); }
  PondState State() const override { return host_.Model().State(); }
  TRect BobberOnScreen() const override { return window_ != 0 ? host_.BobberOnScreen() : TRect{}; }

  PondModel& Model() { return host_.Model(); }
  const PondModel& Model() const { return host_.Model(); }
  // The bobber cursor's handle in the world (registered on first use).
  Handle BobberCursor();
  bool ShiftHeld() const { return host_.ShiftHeld(); }

 private:
  void Place(const TRect& outer);
  void Ran();

  PondHost host_;
  std::function<void(const PondModel&)> frame_;
  Handle window_ = 0;
  Handle cursor_ = 0;
  bool painted_ = false;
  std::uint64_t lastPaint_ = 0;
  std::uint64_t paintedVersion_ = 0;
  TRect paintedRect_{};
  std::vector<std::uint32_t> buffer_;
};

// Puts a pond window titled "World of Warcraft" on the simulated desktop;
// StartPond on this desktop.
std::shared_ptr<SimPond> AddSimPond(const PondOptions& options, TRect outer = kPondOuter,
                                    PondObservers observers = {});

}  // namespace pond
