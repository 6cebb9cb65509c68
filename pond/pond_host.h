// The half of a pond host that is the same on every desktop: the model, where
// its window lies, the shift key, the statistics file. A host (pond/win32,
// pond/x11, the simulated one) measures its window for Place, translates its
// desktop's keys and clicks into Key and Button, and paints what Frame draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/types.h"
#include "pond/pond_geometry.h"
#include "pond/pond_model.h"
#include "pond/pond_stats.h"

namespace pond {

class PondHost {
 public:
  explicit PondHost(const PondOptions& options);

  // Where the window lies now; the bobber's zone follows it.
  void Place(const PondPlace& place);
  const PondPlace& Where() const { return place_; }

  // Moves the pond to `now`, and rewrites the statistics file when it is due.
  void Advance(std::uint64_t now);
  // Advances to `now` and paints the client area into `pixels` (0xAARRGGBB).
  void Frame(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now);

  // The shift state comes from the shift key's own events on every desktop:
  // a synthetic click carries no shift flag under Wine, and whatever a
  // desktop says of its modifiers on a click is left out so that one rule
  // holds everywhere.
  void Key(std::uint8_t vk, bool down, std::uint64_t now);
  void Button(MouseButton button, bool down, TPoint client, std::uint64_t now);
  // The window lost the keyboard: the shift key's release goes elsewhere.
  void FocusLost() { shift_ = false; }
  bool ShiftHeld() const { return shift_; }
  // Called with each key or button event before the model takes it.
  void ObserveInput(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }

  CursorKind CursorAt(TPoint client, std::uint64_t now);
  // The bobber's hit rectangle on the screen (Right/Bottom exclusive); empty
  // while no bobber is shown.
  TRect BobberOnScreen() const;

  // Keeps the statistics in a file from now on, written at once; false when
  // it cannot be written.
  bool KeepStatsIn(const std::string& path, std::uint64_t now);
  // Writes them one last time, as the pond ends.
  void WriteStatsNow(std::uint64_t now);

  PondModel& Model() { return model_; }
  const PondModel& Model() const { return model_; }

 private:
  PondModel model_;
  PondPlace place_{};
  bool shift_ = false;
  std::function<void(const InputEvent&)> observer_;
  std::unique_ptr<StatsFile> stats_;
};

}  // namespace pond
