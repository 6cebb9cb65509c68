/*
 * Maps one textual option onto one field of the pond options, trying each known prefix in turn and
 * stopping at the first match. Values are converted leniently rather than refused.
 */
#include "bench/matrix/pond_arguments.h"

#include <cstdlib>
#include <string>

namespace matrix {

bool ApplyPondArgument(std::string_view arg, pond::PondOptions& o) {
  // The prefixes end in "=", which keeps "--bob=" from also taking "--bobber=". Without a match,
  // the output string is left as it was.
  const auto value = [&](std::string_view prefix, std::string& out) {
    if (arg.substr(0, prefix.size()) != prefix) return false;
    out = std::string(arg.substr(prefix.size()));
    return true;
  };
  std::string v;
  // Reads v when called, so it only makes sense after a match has filled it; text without a
  // leading number gives 0.
  const auto n = [&] { return int(std::strtol(v.c_str(), nullptr, 10)); };
  if (value("--seed=", v)) {
    o.Seed = std::uint32_t(std::strtoul(v.c_str(), nullptr, 10));
  } else if (value("--bobber=", v)) {
    char* end = nullptr;
    o.BobberWidth = int(std::strtol(v.c_str(), &end, 10));
    o.BobberHeight = int(std::strtol(end + 1, nullptr, 10));
  } else if (value("--bite-min=", v)) {
    o.BiteDelayMinMs = n();
  } else if (value("--bite-max=", v)) {
    o.BiteDelayMaxMs = n();
  } else if (value("--scene=", v)) {
    // An unknown scene name falls back to dusk.
    o.Light = pond::SceneNamed(v).value_or(pond::Scene::Dusk);
  } else if (value("--bob=", v)) {
    o.BobAmplitudePx = n();
  } else if (value("--bob-period=", v)) {
    o.BobPeriodMs = n();
  } else if (value("--water=", v)) {
    o.Waves = v == "rough" ? pond::PondOptions::Water::Rough : pond::PondOptions::Water::Calm;
  } else if (value("--rain=", v)) {
    o.Rainfall = v == "heavy"   ? pond::PondOptions::Rain::Heavy
                 : v == "light" ? pond::PondOptions::Rain::Light
                                : pond::PondOptions::Rain::None;
  } else if (value("--light-drift=", v)) {
    o.LightDriftPercent = n();
  } else if (value("--light-drift-period=", v)) {
    o.LightDriftPeriodMs = n();
  } else if (value("--cursor-margin=", v)) {
    o.CursorMarginPx = n();
  } else {
    // Reached with the options untouched.
    return false;
  }
  return true;
}

}  // namespace matrix
