// A record of what the bite watch saw, for replaying it to the rule away
// from the desktop: each watch's captures (less their outer ring, as the
// rule sees them) and when they were taken, one file a watch.
//
// The watch runs many passes a millisecond, most of them on a picture it has
// seen: a pass with the last picture and the last pass's millisecond changes
// nothing in the rule and is left out, and the last picture again at a later
// millisecond is written as a pass of width and height 0.
//
// File: "TVKW" and a 32-bit version (1), then each pass as its milliseconds
// into the watch (64 bits), its width and height (32 bits each) and its
// pixels, row after row (0xAARRGGBB words); all little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bite_rule.h"

class TForm1;

inline constexpr char kWatchRecordMagic[4] = {'T', 'V', 'K', 'W'};
inline constexpr std::uint32_t kWatchRecordVersion = 1;

// The folder named by TOLVANK_RECORD_WATCHES, when set: every watch of the
// form is recorded there (watch-0001.bin, ...). A folder that cannot be
// written is said once on stderr and recording stops; the program goes on.
void RecordWatchesFromEnvironment(TForm1& form);

// Appends one pass to a watch's file (a watch's first pass starts it), unless
// it repeats the last one; false when it could not be written.
class WatchWriter {
 public:
  bool Append(const std::string& path, bool first, PixelView capture, std::uint64_t elapsedMs);

 private:
  std::vector<std::uint32_t> last_;
  int width_ = 0, height_ = 0;
  std::uint64_t lastMs_ = 0;
};

// One pass read back.
struct RecordedPass {
  std::uint64_t ElapsedMs = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  PixelView View() const { return {Pixels.data(), Width, Height, Width}; }
};

// A watch's file read back, each pass with its pixels; empty when it is not
// one (a short or foreign file, a pass of no size), with the reason in `error`.
std::optional<std::vector<RecordedPass>> ReadWatchRecord(const std::string& path, std::string* error);
