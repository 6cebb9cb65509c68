// One cell of the catch-rate matrix: the program's own cycle (TForm1, from the
// cast to the hook) against the practice pond on the simulated desktop, in
// virtual time, for a number of casts under one set of pond conditions.
//
// Besides the program's figures, a cell can replay its bite watch: the same
// casts, the same search, then the captures a watch takes, fed to the
// program's rule and to other rules side by side, none of which hooks. That
// is how a rule that is not the program's gets figures; the program keeps its own.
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

// How the watch's checksum moved over one watched cast, as fractions of the
// rule's reference (the average of the watch's first 3 s).
struct Movement {
  double IdlePeak = 0;  // widest departure before the bite (or over the whole watch without one)
  double BitePeak = 0;  // widest departure during the bite
  // At the idle peak: the share of the departure in each colour byte and in
  // each third of the capture's rows (top, middle, bottom), signed.
  double Channel[3] = {0, 0, 0};  // red, green, blue
  double Rows[3] = {0, 0, 0};
  std::int64_t IdlePeakAtMs = -1;  // into the watch
  // The program's rule, replayed: the widest share of the capture's pixels out
  // of their learnt ranges after its learning, before the bite and during it,
  // and the share it needed to hook.
  double IdleShare = 0;
  double BiteShare = 0;
  double Threshold = 0;
};

struct CastRecord {
  Outcome Result = Outcome::NotFound;
  bool Watched = false;
  std::int64_t ToWatchMs = -1;  // from the cast key to the start of the watch; -1: not watched
  Movement Move;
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
  int TooSmall = 0;  // delimited narrower or lower than the watch takes: hooked at once, not judged
};

struct Replay {
  std::vector<RuleFigures> Rules;  // the first is the program's
  std::vector<Movement> Moves;     // one a watched cast, against the program's reference
  int Redelimited = 0;             // casts whose first zone was too small to watch: delimited again
};

// The same casts and search as RunCell, then a replayed watch over which each
// rule is judged; nothing is hooked.
Replay ReplayRules(const CellOptions& options);

// As JSON object members (no braces), for one line a cell.
std::string ToJson(const CellResult& result);
std::string ToJson(const Replay& replay);

}  // namespace matrix
