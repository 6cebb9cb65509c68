// The pond's command line, read the same way by every host: each option is
// "--name=value", and an option the pond does not know, or a value out of its
// range, is refused with a one-line message rather than passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pond/pond_model.h"

namespace pond {

// The exit status of a pond refused its command line.
inline constexpr int kBadOptionStatus = 2;

// Every option in one line: "--seed=N --bobber=WxH ...".
std::string PondUsage();

// What a command line asks of a pond.
struct PondCommandLine {
  PondOptions Options;
  std::string StatsPath;  // --stats=FILE (UTF-8); empty: no statistics file
  bool BiteMinGiven = false;
  bool BiteMaxGiven = false;
  std::string Error;  // one line, empty when the command line is good
};

enum class ArgumentRead { Taken, NotAPondOption, Malformed };

// Reads one argument into `into`; on Malformed, `into.Error` says why. For a
// program that takes the pond's options among its own.
ArgumentRead ReadPondArgument(std::string_view argument, PondCommandLine& into);

// After the arguments: a bite delay given alone carries the other one with
// it where they would cross; both given the wrong way round is an error.
// Returns false with `into.Error` set when the options do not fit together.
bool SettlePondOptions(PondCommandLine& into);

// A whole command line, without the program's name. Without --seed, the
// pond is seeded with `seedOtherwise` (the host's clock).
PondCommandLine ParsePondCommandLine(const std::vector<std::string>& arguments, std::uint32_t seedOtherwise);

}  // namespace pond
