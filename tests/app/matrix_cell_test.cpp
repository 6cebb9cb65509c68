// The catch-rate matrix's cell runner (bench/matrix) on the pond it was built
// for: today's pond lands every fish it finds, and the replay of the
// program's rule gives the program's own figures, so that the other rules it
// replays are judged alike. A float that bobs by 2 px under a 40 x 32 capture
// (emulated: the capture moves) is hooked early under the program's rule.
#include <gtest/gtest.h>

#include <string>

#include "bench/matrix/matrix_cell.h"

namespace {

matrix::CellOptions Cheap(int width, int height) {
  matrix::CellOptions options;
  options.Pond.Seed = 19;
  options.Pond.BobberWidth = width;
  options.Pond.BobberHeight = height;
  options.Pond.BiteDelayMinMs = 9000;
  options.Pond.BiteDelayMaxMs = 11000;
  options.Casts = 3;
  options.CaptureMicros = 5000;  // 200 passes a second: cheap, and still several a frame
  return options;
}

const matrix::RuleFigures& Rule(const matrix::Replay& replay, const std::string& name) {
  for (const matrix::RuleFigures& f : replay.Rules) {
    if (f.Name == name) return f;
  }
  static const matrix::RuleFigures none{"none"};
  ADD_FAILURE() << "no rule " << name;
  return none;
}

}  // namespace

TEST(MatrixCell, TheProgramAndItsReplayedRuleAgreeOnAStillFloat) {
  const matrix::CellOptions options = Cheap(48, 40);
  const matrix::CellResult cell = matrix::RunCell(options);
  EXPECT_EQ(cell.Casts, 3);
  EXPECT_EQ(cell.Found, 3);  // a 48 x 40 bobber is wider than a grid step
  EXPECT_EQ(cell.Caught, 3);
  EXPECT_EQ(cell.Early, 0);
  EXPECT_EQ(cell.Missed, 0);
  ASSERT_EQ(cell.Records.size(), 3u);
  for (const matrix::CastRecord& r : cell.Records) {
    EXPECT_TRUE(r.Watched);
    EXPECT_LT(r.Move.IdlePeak, 0.01);  // still water, still float
    EXPECT_GT(r.Move.BitePeak, 0.15);  // the bite pulls the float under
  }

  const matrix::Replay replay = matrix::ReplayRules(options);
  ASSERT_FALSE(replay.Rules.empty());
  const matrix::RuleFigures& program = replay.Rules.front();
  EXPECT_EQ(program.Name, "program");
  EXPECT_EQ(program.Found, cell.Found);
  EXPECT_EQ(program.Caught, cell.Caught);
  EXPECT_EQ(program.Early, cell.Early);
  EXPECT_EQ(replay.Moves.size(), 3u);
}

TEST(MatrixCell, ABobOfTwoPixelsTripsTheProgramsRule) {
  matrix::CellOptions options = Cheap(40, 32);
  options.EmulatedBobPx = 2;
  const matrix::Replay replay = matrix::ReplayRules(options);
  const matrix::RuleFigures& program = Rule(replay, "program");
  EXPECT_EQ(program.Found, 3);
  EXPECT_EQ(program.Early, 3);
  // Only a sudden change hooks: the bob's step of a pixel stays under 5 %.
  EXPECT_EQ(Rule(replay, "recent 250 ms").Caught, 3);
  // A bite still moves the checksum past 10 % of that recent average.
  EXPECT_EQ(Rule(replay, "250 ms, 10 %").Caught, 3);
  for (const matrix::Movement& m : replay.Moves) {
    EXPECT_GT(m.IdlePeak, 0.05);
    EXPECT_LT(m.IdlePeak, 0.10);
  }
}
