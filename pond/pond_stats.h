// The pond's statistics as the programs watching it from outside read them
// (tests, demos): one JSON object on one line, the same on every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pond/pond_model.h"

namespace pond {

// The statistics as one JSON object, led by `"sequence":N`.
std::string StatsToJson(const PondStats& stats, std::uint64_t sequence = 0);

// A whole-number field of the object StatsToJson writes ("casts",
// "sequence", ...); nothing when it is not there.
std::optional<std::int64_t> StatsNumber(std::string_view json, std::string_view name);

// The statistics kept in a file: rewritten whole every kPeriodMs and when the
// pond ends, each time with a sequence number one higher. The text goes to a
// file beside it that is then renamed over it, so that a reader never sees
// half of it. A reader that saw sequence S at some moment finds statistics
// taken after that moment from S + 2 on (S + 1 may have been taken just
// before it).
class StatsFile {
 public:
  static constexpr std::uint64_t kPeriodMs = 500;

  explicit StatsFile(std::string path);  // UTF-8

  // Writes the statistics as they stand at `now`; false when the file cannot
  // be written.
  bool Write(const PondStats& stats, std::uint64_t now);
  // A rewrite is due: kPeriodMs have gone by since the last one (or the last try).
  bool Due(std::uint64_t now) const { return !tried_ || now >= writtenAt_ + kPeriodMs; }
  std::uint64_t Sequence() const { return sequence_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::uint64_t sequence_ = 0;
  std::uint64_t writtenAt_ = 0;
  bool tried_ = false;
};

}  // namespace pond
