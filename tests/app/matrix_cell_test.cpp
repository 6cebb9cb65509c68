// The catch-rate matrix's cell runner (bench/matrix) on the pond it was built
// for: today's pond lands every fish it finds, a float that bobs by 2 px is
// hooked before its bite, and the replay of the program's rule gives the
// program's own figures, so that the other rules it replays are judged alike.
#include <gtest/gtest.h>

#include "bench/matrix/matrix_cell.h"

TEST(MatrixCell, FiguresOfTheProgramAndOfItsReplayedRule) {
  const struct {
    const char* name;
    int bob;
    int caught, early;  // of the found casts, at least / exactly
  } kCases[] = {
      {"still float", 0, 3, 0},
      {"float bobbing 2 px", 2, 0, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    matrix::CellOptions options;
    options.Pond.Seed = 19;
    options.Pond.BobAmplitudePx = c.bob;
    options.Pond.BiteDelayMinMs = 9000;
    options.Pond.BiteDelayMaxMs = 11000;
    options.Casts = 3;
    options.CaptureMicros = 5000;  // 200 passes a second: cheap, and many per frame still
    const matrix::CellResult cell = matrix::RunCell(options);
    EXPECT_EQ(cell.Casts, 3);
    EXPECT_EQ(cell.Found, 3);  // a 48 x 40 bobber is wider than a grid step
    EXPECT_EQ(cell.Caught, c.caught);
    EXPECT_EQ(cell.Early, c.early);
    EXPECT_EQ(cell.Caught + cell.Early + cell.Missed, cell.Found);
    ASSERT_EQ(cell.Records.size(), 3u);
    for (const matrix::CastRecord& r : cell.Records) {
      EXPECT_TRUE(r.Watched);
      // A bite pulls the float under: far more than the rule's 5 %.
      if (r.Result == matrix::Outcome::Caught) {
        EXPECT_GT(r.Move.BitePeak, 0.15);
      }
      if (r.Result == matrix::Outcome::Early) {
        EXPECT_GT(r.Move.IdlePeak, 0.05);
      }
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
}
