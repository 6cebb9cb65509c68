/*
 * Turns "--name=value" arguments into PondOptions and words the errors when one can't be used. Two
 * tables drive the plain options, numbers in a range and words from a short list; the seed, the
 * bobber size and the stats path are read by hand. ReadPondArgument takes one argument at a time
 * into a PondCommandLine, and SettlePondOptions then reconciles the two bite delays, which needs
 * every argument read first. ParsePondCommandLine runs both in that order and leaves a failure in
 * Error.
 */
#include "pond/pond_options.h"

#include <charconv>
#include <optional>

namespace pond {
namespace {

// Options whose value is a whole number in a range.
struct NumberOption {
  std::string_view Name;
  // A pointer to member, so that one loop can store into whichever field the row names.
  int PondOptions::*Field;
  // Both ends are allowed. They are cast to unsigned for the check, so neither may be negative.
  int Min;
  int Max;
  std::string_view Unit;  // what the usage line shows for the value
};

// Parsing and the usage line both walk this table, so a new row is enough to add an option. "dip"
// starts at 1: the 0 that means a quarter of the float's height comes only from leaving the option
// out.
constexpr NumberOption kNumbers[] = {
    {"bite-min", &PondOptions::BiteDelayMinMs, 0, 600000, "MS"},
    {"bite-max", &PondOptions::BiteDelayMaxMs, 0, 600000, "MS"},
    {"bob", &PondOptions::BobAmplitudePx, 0, 20, "PX"},
    {"bob-period", &PondOptions::BobPeriodMs, 100, 60000, "MS"},
    {"light-drift", &PondOptions::LightDriftPercent, 0, 100, "PERCENT"},
    {"light-drift-period", &PondOptions::LightDriftPeriodMs, 1000, 600000, "MS"},
    {"cursor-margin", &PondOptions::CursorMarginPx, 0, 64, "PX"},
    {"dip", &PondOptions::DipPx, 1, 256, "PX"},
    {"fps", &PondOptions::FramesPerSecond, 10, 144, "N"},
    {"sway", &PondOptions::SwayPx, 0, 20, "PX"},
    {"rock", &PondOptions::RockDegrees, 0, 45, "DEG"},
    {"rain-width", &PondOptions::RainWidthPx, 1, 3, "PX"},
    {"glints", &PondOptions::GlintsPerFrame, 0, 1000, "N"},
};

// Options whose value is one of a few words.
struct WordOption {
  std::string_view Name;
  // Shown in messages only; the words accepted are decided by Apply, so the two must be kept in
  // step.
  std::string_view Words;  // as the usage line shows them, "a|b|c"
  bool (*Apply)(std::string_view word, PondOptions& into);
};

// An unknown word leaves the field as it was.
template <class T>
bool Apply(std::optional<T> value, T& field) {
  if (!value) return false;
  field = *value;
  return true;
}

const WordOption kWords[] = {
    {"scene", "dusk|night|day",
     [](std::string_view w, PondOptions& o) { return Apply(SceneNamed(w), o.Light); }},
    {"water", "calm|rough", [](std::string_view w, PondOptions& o) { return Apply(WaterNamed(w), o.Waves); }},
    {"rain", "none|light|heavy",
     [](std::string_view w, PondOptions& o) { return Apply(RainNamed(w), o.Rainfall); }},
    {"bite-style", "plunge|dip|splash|flash|sink|spread",
     [](std::string_view w, PondOptions& o) { return Apply(BiteStyleNamed(w), o.Bite); }},
};

constexpr int kBobberMin = 8;
constexpr int kBobberMax = 256;

// A whole number written with digits only, within [lo, hi].
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t lo, std::uint64_t hi) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // The empty test comes first, since text[0] may not be read without it.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // An error here includes a number too large for 64 bits; stop short of the end means trailing
  // characters, as in "12px".
  if (error != std::errc() || stop != end || value < lo || value > hi) return std::nullopt;
  return value;
}

ArgumentRead Refuse(PondCommandLine& into, std::string_view argument, const std::string& why) {
  into.Error = std::string(argument) + ": " + why;
  return ArgumentRead::Malformed;
}

std::string Range(std::uint64_t lo, std::uint64_t hi) {
  return std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace

std::string PondUsage() {
  std::string usage = "--seed=N --bobber=WxH";
  for (const NumberOption& n : kNumbers) usage += " --" + std::string(n.Name) + "=" + std::string(n.Unit);
  for (const WordOption& w : kWords) usage += " --" + std::string(w.Name) + "=" + std::string(w.Words);
  return usage + " --stats=FILE";
}

// NotAPondOption leaves `into` untouched; Malformed comes with Error set. An option given twice
// keeps its last value.
ArgumentRead ReadPondArgument(std::string_view argument, PondCommandLine& into) {
  if (argument.substr(0, 2) != "--") return ArgumentRead::NotAPondOption;
  const std::size_t equals = argument.find('=');
  // The leading "--" puts any '=' at index 2 or later, so the subtraction can't wrap.
  const std::string_view name =
      argument.substr(2, equals == std::string_view::npos ? argument.npos : equals - 2);
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
  // Tells "--stats" from "--stats=", which both give an empty value.
  const bool hasValue = equals != std::string_view::npos;

  const auto needsValue = [&](std::string_view shape) {
    return Refuse(into, argument,
                  "a value is expected, as in --" + std::string(name) + "=" + std::string(shape));
  };
  if (name == "seed") {
    if (!hasValue) return needsValue("N");
    const auto seed = Number(value, 0, 0xFFFFFFFFu);
    if (!seed) return Refuse(into, argument, "the seed is a whole number from " + Range(0, 0xFFFFFFFFu));
    into.Options.Seed = std::uint32_t(*seed);
    return ArgumentRead::Taken;
  }
  if (name == "bobber") {
    if (!hasValue) return needsValue("WxH");
    const std::size_t x = value.find_first_of("xX");
    const auto w = Number(value.substr(0, x), kBobberMin, kBobberMax);
    // Without an x, x + 1 would wrap to 0 and "48" would pass as 48x48, hence the npos test first.
    const auto h = x == value.npos ? std::nullopt : Number(value.substr(x + 1), kBobberMin, kBobberMax);
    if (!w || !h) {
      return Refuse(
          into, argument,
          "the bobber's size is WIDTHxHEIGHT in pixels, each from " + Range(kBobberMin, kBobberMax));
    }
    into.Options.BobberWidth = int(*w);
    into.Options.BobberHeight = int(*h);
    return ArgumentRead::Taken;
  }
  if (name == "stats") {
    if (!hasValue || value.empty()) return needsValue("FILE");
    into.StatsPath = std::string(value);
    return ArgumentRead::Taken;
  }
  for (const NumberOption& n : kNumbers) {
    if (name != n.Name) continue;
    if (!hasValue) return needsValue(n.Unit);
    const auto number = Number(value, std::uint64_t(n.Min), std::uint64_t(n.Max));
    if (!number) return Refuse(into, argument, "a whole number from " + Range(n.Min, n.Max) + " is expected");
    into.Options.*n.Field = int(*number);
    // Or-ed in, so that a later option doesn't clear the flag.
    into.BiteMinGiven |= n.Field == &PondOptions::BiteDelayMinMs;
    into.BiteMaxGiven |= n.Field == &PondOptions::BiteDelayMaxMs;
    return ArgumentRead::Taken;
  }
  for (const WordOption& w : kWords) {
    if (name != w.Name) continue;
    if (!hasValue) return needsValue(w.Words);
    if (!w.Apply(value, into.Options))
      return Refuse(into, argument, "one of " + std::string(w.Words) + " is expected");
    return ArgumentRead::Taken;
  }
  return ArgumentRead::NotAPondOption;
}

// A lone bound drags the other along: --bite-min=12000 lifts the default maximum of 10000 to
// 12000, and --bite-max=3000 lowers the minimum from 7000 to 3000. It fails only when both were
// given and contradict each other.
bool SettlePondOptions(PondCommandLine& into) {
  PondOptions& o = into.Options;
  if (o.BiteDelayMaxMs >= o.BiteDelayMinMs) return true;
  if (into.BiteMinGiven && into.BiteMaxGiven) {
    into.Error = "--bite-max=" + std::to_string(o.BiteDelayMaxMs) +
                 " is below --bite-min=" + std::to_string(o.BiteDelayMinMs);
    return false;
  }
  if (into.BiteMinGiven) {
    o.BiteDelayMaxMs = o.BiteDelayMinMs;
  } else {
    o.BiteDelayMinMs = o.BiteDelayMaxMs;
  }
  return true;
}

// Stops at the first bad argument, with the options before it already stored.
PondCommandLine ParsePondCommandLine(const std::vector<std::string>& arguments, std::uint32_t seedOtherwise) {
  PondCommandLine line;
  // Set before the loop, so that a --seed argument overrides it.
  line.Options.Seed = seedOtherwise;
  for (const std::string& argument : arguments) {
    switch (ReadPondArgument(argument, line)) {
      case ArgumentRead::Taken:
        continue;
      case ArgumentRead::NotAPondOption:
        line.Error = "unknown option \"" + argument + "\"; the options are " + PondUsage();
        return line;
      case ArgumentRead::Malformed:
        return line;
    }
  }
  // The result can be dropped because a failure also fills line.Error.
  SettlePondOptions(line);
  return line;
}

}  // namespace pond
