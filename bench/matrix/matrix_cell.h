// One cell of the catch-rate matrix: the program's own cycle (TForm1, from the
// cast to the hook) against the practice pond on the simulated desktop, in
// virtual time, for a number of casts under one set of pond conditions.
//
// Besides the program's figures, a cell can replay its bite watch: the same
// casts, the same search, then the program's own watch run pass by pass, its
// captures judged by the program's rule and by other rules side by side, none
// of which hooks. That is how a rule that is not the program's gets figures;
// the program keeps its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pond/pond_model.h"

namespace matrix {

struct CellOptions {
  pond::PondOptions Pond;
  int Casts = 30;
  // What one screen capture costs in virtual time: the watch makes
  // 1,000,000 / CaptureMicros passes a second.
  int CaptureMicros = 3000;
};

// What became of one cast.
enum class Outcome { NotFound, Caught, Early, Missed };

// The program's rule over one watch, read from the rule itself: the widest
// share of the capture's pixels out of their learnt ranges once it had set
// up, before the bite and during it, and the share it then needed to hook.
struct RuleMeasure {
  double IdleShare = 0;
  double BiteShare = 0;
  double Threshold = 0;
};

struct CastRecord {
  Outcome Result = Outcome::NotFound;
  bool Watched = false;
  std::int64_t ToWatchMs = -1;  // from the cast key to the start of the watch; -1: not watched
  RuleMeasure Move;
};

struct CellResult {
  int Casts = 0;
  int Found = 0;
  int Caught = 0;
  int Early = 0;
  int Missed = 0;
  int ClicksOffBobber = 0;  // of the missed: the click came after the cast had ended, or beside the float
  int Redelimited = 0;      // the first zone was too small to watch: delimited again
  int TooSmall = 0;         // too small every time: given up unhooked (counted in Missed)
  int Hooked = 0;           // found and clicked
  int ClicksOffFloat = 0;   // of the hooked: the click fell outside the float's own rectangle
  std::vector<CastRecord> Records;
};

// The program's own cycle, `Casts` times, on a fresh simulated desktop.
CellResult RunCell(const CellOptions& options);

// A bite rule as the replay runs it: fed every sample of a watch (its time
// since the watch began, and the capture), says when it would hook.
struct RuleFigures {
  std::string Name;
  int Found = 0;
  int Caught = 0;
  int Early = 0;
  int Missed = 0;
  int TooSmall = 0;  // delimited narrower or lower than the watch takes: given up unhooked, not judged
};

// One replayed watch: the program's rule's measure, and the former rule's:
// how far the checksum strayed from its reference, as fractions of it.
struct Movement {
  RuleMeasure Rule;
  double IdlePeak = 0;             // widest departure before the bite (or over the whole watch without one)
  double BitePeak = 0;             // widest departure during the bite
  std::int64_t IdlePeakAtMs = -1;  // into the watch
};

struct Replay {
  std::vector<RuleFigures> Rules;  // the first is the program's
  std::vector<Movement> Moves;     // one a watched cast
  int Redelimited = 0;             // casts whose first zone was too small to watch: delimited again
};

// The same casts and search as RunCell, then the program's own watch, run
// pass by pass, whose captures each rule judges; nothing is hooked.
Replay ReplayRules(const CellOptions& options);

// As JSON object members (no braces), for one line a cell.
std::string ToJson(const CellResult& result);
std::string ToJson(const Replay& replay);

}  // namespace matrix
