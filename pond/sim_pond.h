// The practice pond on the simulated desktop: a window content that plays the
// pond model in the world's virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/sim/world.h"
#include "desktop/types.h"
#include "pond/pond_model.h"

namespace pond {

// Frame of a simulated top-level window: the client area is the outer
// rectangle less these borders.
inline constexpr int kFrameSide = 8;
inline constexpr int kFrameTop = 31;
inline constexpr int kFrameBottom = 8;
TRect ClientRectOf(const TRect& outer);

class SimPond : public sim::WindowContent {
 public:
  explicit SimPond(const PondOptions& options);

  void Advance(std::uint64_t now) override;
  bool Paint(sim::Screen& screen, const TRect& windowRect, std::uint64_t now) override;
  Handle CursorAt(TPoint point, std::uint64_t now) override;
  void Key(std::uint8_t vk, bool down, std::uint64_t now) override;
  void Button(std::uint32_t mouseFlags, TPoint at, std::uint64_t now) override;

  // The window this content belongs to; its rectangle is read from the world.
  void Attach(Handle window);
  Handle Window() const { return window_; }
  PondModel& Model() { return model_; }
  const PondModel& Model() const { return model_; }
  // The bobber's hit rectangle in screen coordinates (Right/Bottom exclusive);
  // empty while no bobber is shown.
  TRect BobberOnScreen() const;
  // The bobber cursor's handle in the world (registered on first use).
  Handle BobberCursor();
  bool ShiftHeld() const { return shift_; }

 private:
  void RefreshGeometry();
  TPoint ToClient(TPoint screenPoint) const;

  PondModel model_;
  Handle window_ = 0;
  TRect outer_{};
  Handle cursor_ = 0;
  bool shift_ = false;
  bool painted_ = false;
  std::uint64_t lastPaint_ = 0;
  std::uint64_t paintedVersion_ = 0;
  TRect paintedRect_{};
  std::vector<std::uint32_t> buffer_;
};

// Puts a pond window titled "World of Warcraft" on the simulated desktop.
Handle AddSimPond(const PondOptions& options, TRect outer = {0, 0, 1024, 768},
                  std::shared_ptr<SimPond>* out = nullptr);

}  // namespace pond
