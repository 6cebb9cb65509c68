/*
 * Turns a pond's counters and lists into one line of JSON, reads a single counter back out of such
 * a line, and keeps the line in a file. StatsNumber depends on the layout StatsToJson gives: no
 * blanks around the colons, and the counters ahead of the first list. StatsFile::Write swaps a
 * finished text into place and raises the sequence number only once the swap has worked.
 */
#include "pond/pond_stats.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace pond {

std::string StatsToJson(const PondStats& s, std::uint64_t sequence) {
  std::ostringstream out;
  out << "{\"sequence\":" << sequence << ",\"casts\":" << s.casts << ",\"bobbersShown\":" << s.bobbersShown
      << ",\"bites\":" << s.bites << ",\"catches\":" << s.catches << ",\"earlyHooks\":" << s.earlyHooks
      << ",\"missedBites\":" << s.missedBites << ",\"castTimeouts\":" << s.castTimeouts
      << ",\"clicksOffBobber\":" << s.clicksOffBobber << ",\"clicksWithoutShift\":" << s.clicksWithoutShift
      << ",\"keysReceived\":" << s.keysReceived << ",\"clicksReceived\":" << s.clicksReceived
      << ",\"biteToClickMs\":[";
  for (std::size_t i = 0; i < s.biteToClickMs.size(); ++i) out << (i ? "," : "") << s.biteToClickMs[i];
  out << "],\"inputs\":[";
  // Indexed by the numeric value of InputEvent::Kind, so the order here has to follow that enum.
  static const char* const kKinds[] = {"keyDown", "keyUp", "buttonDown", "buttonUp"};
  for (std::size_t i = 0; i < s.inputs.size(); ++i) {
    const InputEvent& e = s.inputs[i];
    out << (i ? "," : "") << "{\"time\":" << e.Time << ",\"kind\":\"" << kKinds[int(e.Kind)]
        << "\",\"code\":" << e.Code << ",\"x\":" << e.X << ",\"y\":" << e.Y
        << ",\"shift\":" << (e.Shift ? "true" : "false") << "}";
  }
  out << "],\"bobbers\":[";
  for (std::size_t i = 0; i < s.bobbers.size(); ++i) {
    const TRect& b = s.bobbers[i];
    out << (i ? "," : "") << "[" << b.Left << "," << b.Top << "," << b.Right << "," << b.Bottom << "]";
  }
  out << "]}";
  return out.str();
}

std::optional<std::int64_t> StatsNumber(std::string_view json, std::string_view name) {
  // The counters come before the lists, whose objects have names of their own.
  const std::string_view counters = json.substr(0, json.find('['));
  // The closing quote and colon are part of the key, so "casts" cannot match the start of
  // "castTimeouts".
  std::string key(1, '"');
  key.append(name).append("\":");
  const std::size_t at = counters.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  const char* first = counters.data() + at + key.size();
  const char* last = counters.data() + counters.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // Digits are read up to the first other character; no digits at all, or a number too large for
  // 64 bits, gives nothing.
  if (error != std::errc() || end == first) return std::nullopt;
  return value;
}

StatsFile::StatsFile(std::string path) : path_(std::move(path)) {}

bool StatsFile::Write(const PondStats& stats, std::uint64_t now) {
  // Set before any file work, so a failed try also waits: after a try at 1000, Due is false until
  // 1500.
  tried_ = true;
  writtenAt_ = now;
  const std::filesystem::path target(std::u8string(path_.begin(), path_.end()));
  std::filesystem::path partial = target;
  partial += ".part";
  const std::string line = StatsToJson(stats, sequence_ + 1) + "\n";
  {
    // The inner block closes the file before it is renamed; the flush makes a write error show
    // here.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(line.data(), std::streamsize(line.size())).flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return false;
  }
  ++sequence_;
  return true;
}

}  // namespace pond
