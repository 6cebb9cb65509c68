// The catch-rate matrix's cell runner (bench/matrix) on a scene that moves,
// where bite rules differ: the replay of the program's rule gives the
// program's own figures, so that the other rules it replays are judged alike,
// and the former checksum rule is fooled where the program's is not.
#include <gtest/gtest.h>

#include <string>

#include "bench/matrix/checksum_rules.h"
#include "bench/matrix/matrix_cell.h"

namespace {

const matrix::RuleFigures& Rule(const matrix::Replay& replay, const std::string& name) {
  for (const matrix::RuleFigures& f : replay.Rules) {
    if (f.Name == name) return f;
  }
  static const matrix::RuleFigures none{"none"};
  ADD_FAILURE() << "no rule " << name;
  return none;
}

}  // namespace

TEST(MatrixCell, TheFormerRulesThreshold) {
  const struct {
    std::int32_t sample, reference;
    bool moved;
  } kMoves[] = {
      {21000, 20000, false},
      {19000, 20000, false},
      {21001, 20000, true},
      {18999, 20000, true},
      {22000, 21000, false},  // inside the averaging phase the reference already holds
                              // the sample
      {22000, 20000, true},   // the same sample afterwards
      {0, 0, false},
  };
  for (const auto& c : kMoves) {
    SCOPED_TRACE(testing::Message() << c.sample << " against " << c.reference);
    EXPECT_EQ(matrix::MouvementDetecte(c.sample, c.reference), c.moved);
  }
}

TEST(MatrixCell, TheProgramAndItsReplayedRuleAgreeOnAFloatThatBobsInDriftingLight) {
  matrix::CellOptions options;
  options.Pond.Seed = 19;
  options.Pond.BobberWidth = 48;
  options.Pond.BobberHeight = 40;
  options.Pond.BiteDelayMinMs = 9000;
  options.Pond.BiteDelayMaxMs = 11000;
  options.Pond.BobAmplitudePx = 2;
  options.Pond.LightDriftPercent = 40;
  options.Pond.Bite = pond::BiteStyle::Dip;
  options.Casts = 4;
  options.CaptureMicros = 4000;  // 250 passes a second: cheap, and still several a frame

  const matrix::CellResult cell = matrix::RunCell(options);
  const matrix::Replay replay = matrix::ReplayRules(options);
  const matrix::RuleFigures& program = Rule(replay, "program");
  EXPECT_EQ(cell.Casts, 4);
  // The replay leaves out, unjudged, the zones too small to watch; the program gives them up unhooked.
  EXPECT_EQ(program.Found + program.TooSmall, cell.Found);
  EXPECT_EQ(program.Caught, cell.Caught);
  EXPECT_EQ(program.Early, cell.Early);
  EXPECT_GE(program.Caught, 3);
  EXPECT_EQ(program.Early, 0);
  // The same casts under the former rule: the bob and the light move the checksum past 5 %.
  EXPECT_GE(Rule(replay, "checksum 5 %").Early, 2);
}
