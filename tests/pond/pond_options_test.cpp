/*
 * Turns pond command lines into PondOptions and checks either the options or the message that
 * comes back. The big table hands whole argument lists to ParsePondCommandLine. The test after it
 * feeds single arguments to ReadPondArgument and then calls SettlePondOptions, the path for a
 * program that has options of its own. Both ways gather the options, the statistics path and the
 * error in one PondCommandLine. Wanted options start from Defaults, so a row of the table states
 * just what differs.
 */
#include "pond/pond_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pond {
namespace {

// Passed to the parser as the seed to use when no --seed is given; rows without one expect 77
// back. The row --seed=0 expects 0, so zero is a real seed and does not mean "none given".
constexpr std::uint32_t kClockSeed = 77;

// Today's pond, seeded as a host without --seed seeds it.
PondOptions Defaults() {
  // Fields other than the seed keep the defaults of PondOptions itself, so a changed default moves
  // the wanted values with it. The rows that spell defaults out, such as --fps=60, are what pin
  // the numbers.
  PondOptions o;
  o.Seed = kClockSeed;
  return o;
}

// Says decides the kind of row. If it is empty the line must parse, and Want and StatsPath are
// compared; otherwise the line must fail with that text somewhere in its message, and the other
// two are not looked at. Rows are filled by position, so the order of the fields matters to the
// whole table.
struct Case {
  const char* Name;
  std::vector<std::string> Arguments;
  PondOptions Want;       // for a good command line
  std::string StatsPath;  // for a good command line
  std::string Says;       // for a bad one: a piece of its message
};

// The change is a plain function pointer, so only lambdas without captures fit. It runs after the
// defaults are set and can therefore replace the seed too, as the --seed rows do.
PondOptions With(void (*change)(PondOptions&)) {
  PondOptions o = Defaults();
  change(o);
  return o;
}

// Limits are tried from both sides where it matters: --fps takes 10 and 144 and refuses 9 and 145,
// --bobber takes 8X256 and refuses 7x40 and 48x257. Moving a range means moving the rows on both
// sides and the range quoted in the message.
TEST(PondOptions, OneTableOfGoodAndBadCommandLines) {
  // Numbers are digits only: a sign, a leading blank or trailing letters are refused. 4294967295
  // is the largest 32-bit seed, and 4294967296 must be an error instead of wrapping round to 0. A
  // lone --bite-min=20000 sets both delays to 20000 and a lone --bite-max=3000 sets both to 3000,
  // but two given delays that cross, 9000 and 5000, are an error.
  const Case kCases[] = {
      // Good.
      {"nothing: today's pond", {}, Defaults(), "", ""},
      {"seed", {"--seed=0"}, With([](PondOptions& o) { o.Seed = 0; }), "", ""},
      {"largest seed", {"--seed=4294967295"}, With([](PondOptions& o) { o.Seed = 4294967295u; }), "", ""},
      {"the last of two", {"--seed=3", "--seed=4"}, With([](PondOptions& o) { o.Seed = 4; }), "", ""},
      {"bobber",
       {"--bobber=32x24"},
       With([](PondOptions& o) { o.BobberWidth = 32, o.BobberHeight = 24; }),
       "",
       ""},
      {"bobber, capital X, the limits",
       {"--bobber=8X256"},
       With([](PondOptions& o) { o.BobberWidth = 8, o.BobberHeight = 256; }),
       "",
       ""},
      {"bite delays",
       {"--bite-min=9000", "--bite-max=11000"},
       With([](PondOptions& o) { o.BiteDelayMinMs = 9000, o.BiteDelayMaxMs = 11000; }),
       "",
       ""},
      {"a late bite alone carries the latest with it",
       {"--bite-min=20000"},
       With([](PondOptions& o) { o.BiteDelayMinMs = o.BiteDelayMaxMs = 20000; }),
       "",
       ""},
      {"an early bite alone carries the earliest with it",
       {"--bite-max=3000"},
       With([](PondOptions& o) { o.BiteDelayMinMs = o.BiteDelayMaxMs = 3000; }),
       "",
       ""},
      {"night", {"--scene=night"}, With([](PondOptions& o) { o.Light = Scene::Night; }), "", ""},
      {"day", {"--scene=day"}, With([](PondOptions& o) { o.Light = Scene::Day; }), "", ""},
      {"statistics", {"--stats=Z:\\tmp\\pond é.json"}, Defaults(), "Z:\\tmp\\pond é.json", ""},
      {"conditions",
       {"--bob=2", "--bob-period=1500", "--water=rough", "--rain=heavy", "--light-drift=40",
        "--light-drift-period=30000", "--cursor-margin=4"},
       With([](PondOptions& o) {
         // The numbers in this row all differ, so a value stored in another option's field shows.
         o.BobAmplitudePx = 2, o.BobPeriodMs = 1500, o.Waves = Water::Rough, o.Rainfall = Rain::Heavy;
         o.LightDriftPercent = 40, o.LightDriftPeriodMs = 30000, o.CursorMarginPx = 4;
       }),
       "",
       ""},
      {"the still pond named",
       {"--bob=0", "--water=calm", "--rain=none", "--light-drift=0", "--cursor-margin=0"},
       Defaults(),
       "",
       ""},
      {"light rain", {"--rain=light"}, With([](PondOptions& o) { o.Rainfall = Rain::Light; }), "", ""},
      {"a splash", {"--bite-style=splash"}, With([](PondOptions& o) { o.Bite = BiteStyle::Splash; }), "", ""},
      {"statistics, a value with =", {"--stats=a=b"}, Defaults(), "a=b", ""},
      {"a sink", {"--bite-style=sink"}, With([](PondOptions& o) { o.Bite = BiteStyle::Sink; }), "", ""},
      {"a spread", {"--bite-style=spread"}, With([](PondOptions& o) { o.Bite = BiteStyle::Spread; }), "", ""},
      {"a flash", {"--bite-style=flash"}, With([](PondOptions& o) { o.Bite = BiteStyle::Flash; }), "", ""},
      {"a game's motions",
       {"--fps=20", "--sway=2", "--rock=6", "--rain-width=3", "--glints=40", "--dip=4"},
       With([](PondOptions& o) {
         // Here too no number occurs twice, so two options swapped in the parser cannot cancel
         // out.
         o.FramesPerSecond = 20, o.SwayPx = 2, o.RockDegrees = 6, o.RainWidthPx = 3, o.GlintsPerFrame = 40;
         o.DipPx = 4;
       }),
       "",
       ""},
      {"their limits",
       {"--fps=144", "--sway=20", "--rock=45", "--rain-width=1", "--glints=1000", "--dip=256"},
       With([](PondOptions& o) {
         // These are upper ends, except for the rain's width: 1 is its lower end, and its upper
         // end, 3, is in the row above.
         o.FramesPerSecond = 144, o.SwayPx = 20, o.RockDegrees = 45, o.RainWidthPx = 1;
         // The last values taken; 1001 glints and a dip of 257 are refused further down.
         o.GlintsPerFrame = 1000, o.DipPx = 256;
       }),
       "",
       ""},
      {"the slowest game", {"--fps=10"}, With([](PondOptions& o) { o.FramesPerSecond = 10; }), "", ""},
      {"today's pond named",
       {"--fps=60", "--sway=0", "--rock=0", "--rain-width=1", "--glints=0"},
       Defaults(),
       "",
       ""},
      // Bad.
      {"unknown", {"--bogus"}, {}, "", "unknown option \"--bogus\"; the options are --seed=N"},
      {"unknown case", {"--Seed=3"}, {}, "", "unknown option \"--Seed=3\""},
      {"one dash", {"-seed=3"}, {}, "", "unknown option \"-seed=3\""},
      {"no dash", {"seed=3"}, {}, "", "unknown option \"seed=3\""},
      {"after a good one", {"--seed=3", "x"}, {}, "", "unknown option \"x\""},
      {"no value", {"--seed"}, {}, "", "--seed: a value is expected, as in --seed=N"},
      {"empty seed", {"--seed="}, {}, "", "--seed=: the seed is a whole number"},
      {"negative seed", {"--seed=-1"}, {}, "", "--seed=-1: the seed"},
      {"plus sign", {"--seed=+1"}, {}, "", "--seed=+1: the seed"},
      {"seed too large", {"--seed=4294967296"}, {}, "", "--seed=4294967296: the seed"},
      {"trailing letters", {"--seed=12a"}, {}, "", "--seed=12a: the seed"},
      {"leading blank", {"--seed= 1"}, {}, "", "--seed= 1: the seed"},
      {"bobber without height", {"--bobber=48"}, {}, "", "--bobber=48: the bobber's size is WIDTHxHEIGHT"},
      {"bobber, height empty", {"--bobber=48x"}, {}, "", "--bobber=48x: the bobber's size"},
      {"bobber, width empty", {"--bobber=x40"}, {}, "", "--bobber=x40: the bobber's size"},
      {"bobber too narrow", {"--bobber=7x40"}, {}, "", "each from 8 to 256"},
      {"bobber too tall", {"--bobber=48x257"}, {}, "", "--bobber=48x257"},
      {"bobber, three sizes", {"--bobber=48x40x3"}, {}, "", "--bobber=48x40x3"},
      {"negative delay", {"--bite-min=-5"}, {}, "", "--bite-min=-5: a whole number from 0 to 600000"},
      {"delay too long", {"--bite-max=600001"}, {}, "", "--bite-max=600001"},
      {"delays crossed",
       {"--bite-min=9000", "--bite-max=5000"},
       {},
       "",
       "--bite-max=5000 is below --bite-min=9000"},
      {"unknown scene", {"--scene=noon"}, {}, "", "--scene=noon: one of dusk|night|day is expected"},
      {"scene in capitals", {"--scene=Dusk"}, {}, "", "--scene=Dusk"},
      {"scene without value",
       {"--scene"},
       {},
       "",
       "--scene: a value is expected, as in --scene=dusk|night|day"},
      {"bob too high", {"--bob=21"}, {}, "", "--bob=21: a whole number from 0 to 20 is expected"},
      {"bob period too short",
       {"--bob-period=99"},
       {},
       "",
       "--bob-period=99: a whole number from 100 to 60000"},
      {"unknown water", {"--water=choppy"}, {}, "", "--water=choppy: one of calm|rough is expected"},
      {"unknown rain", {"--rain=drizzle"}, {}, "", "--rain=drizzle: one of none|light|heavy is expected"},
      {"unknown bite",
       {"--bite-style=jump"},
       {},
       "",
       "--bite-style=jump: one of plunge|dip|splash|flash|sink|spread is expected"},
      {"fps too slow", {"--fps=9"}, {}, "", "--fps=9: a whole number from 10 to 144 is expected"},
      {"fps too fast", {"--fps=145"}, {}, "", "--fps=145: a whole number from 10 to 144"},
      {"fps without value", {"--fps"}, {}, "", "--fps: a value is expected, as in --fps=N"},
      {"sway too wide", {"--sway=21"}, {}, "", "--sway=21: a whole number from 0 to 20"},
      {"negative sway", {"--sway=-1"}, {}, "", "--sway=-1"},
      {"rock too steep", {"--rock=46"}, {}, "", "--rock=46: a whole number from 0 to 45"},
      {"rock in fractions", {"--rock=2.5"}, {}, "", "--rock=2.5"},
      {"rain too thin", {"--rain-width=0"}, {}, "", "--rain-width=0: a whole number from 1 to 3"},
      {"rain too thick", {"--rain-width=4"}, {}, "", "--rain-width=4"},
      {"too many glints", {"--glints=1001"}, {}, "", "--glints=1001: a whole number from 0 to 1000"},
      {"glints in words", {"--glints=many"}, {}, "", "--glints=many"},
      {"no dip", {"--dip=0"}, {}, "", "--dip=0: a whole number from 1 to 256"},
      {"dip too deep", {"--dip=257"}, {}, "", "--dip=257"},
      {"unknown bite in capitals", {"--bite-style=Sink"}, {}, "", "--bite-style=Sink: one of"},
      {"drift over 100 %", {"--light-drift=101"}, {}, "", "--light-drift=101"},
      {"drift in a moment", {"--light-drift-period=999"}, {}, "", "--light-drift-period=999"},
      {"negative margin", {"--cursor-margin=-1"}, {}, "", "--cursor-margin=-1"},
      {"statistics without a file", {"--stats="}, {}, "", "--stats=: a value is expected"},
  };
  for (const Case& c : kCases) {
    // Names the row in each failure below, since all rows share the same few checks.
    SCOPED_TRACE(c.Name);
    const PondCommandLine line = ParsePondCommandLine(c.Arguments, kClockSeed);
    if (c.Says.empty()) {
      EXPECT_EQ(line.Error, "");
      // EXPECT_TRUE prints no fields when the options differ, so the row's name in the trace is
      // the clue to start from.
      EXPECT_TRUE(line.Options == c.Want);
      // The path stands beside the options, not in them, which is why the --stats rows want plain
      // Defaults.
      EXPECT_EQ(line.StatsPath, c.StatsPath);
    } else {
      // Says is not empty here, so a bad line that was accepted, with its empty Error, fails this
      // check as well.
      EXPECT_NE(line.Error.find(c.Says), std::string::npos) << line.Error;
      EXPECT_EQ(line.Error.find('\n'), std::string::npos) << "one line";
    }
  }
}

// A program with options of its own (the test harness) hands the pond's on.
TEST(PondOptions, OneArgumentAtATime) {
  // One PondCommandLine goes through all the calls below, so each step builds on what the earlier
  // ones left in it.
  PondCommandLine line;
  EXPECT_EQ(ReadPondArgument("--casts=3", line), ArgumentRead::NotAPondOption);
  EXPECT_EQ(ReadPondArgument("--no-pond", line), ArgumentRead::NotAPondOption);
  EXPECT_EQ(ReadPondArgument("--seed=9", line), ArgumentRead::Taken);
  EXPECT_EQ(line.Options.Seed, 9u);
  EXPECT_EQ(ReadPondArgument("--bite-min=30000", line), ArgumentRead::Taken);
  // Settling comes after the reading, because nobody can tell at --bite-min whether a --bite-max
  // will follow. None did here, so the latest delay has to be 30000 too.
  EXPECT_TRUE(SettlePondOptions(line));
  EXPECT_EQ(line.Options.BiteDelayMaxMs, 30000);
  EXPECT_EQ(line.Error, "");
  // 1x1 has the right form but lies below the smallest side of 8, so Malformed also stands for
  // values out of range.
  EXPECT_EQ(ReadPondArgument("--bobber=1x1", line), ArgumentRead::Malformed);
  EXPECT_NE(line.Error.find("--bobber=1x1"), std::string::npos);
}

// The spellings are searched for as they stand, so the choices of --scene must appear in the usage
// in this same order. The list is kept by hand: a new option is checked only once it is added
// here.
TEST(PondOptions, TheUsageNamesEveryOption) {
  const std::string usage = PondUsage();
  for (const char* option :
       {"--seed=N", "--bobber=WxH", "--bite-min=MS", "--bite-max=MS", "--scene=dusk|night|day",
        "--stats=FILE", "--fps=N", "--sway=PX", "--rock=DEG", "--rain-width=PX", "--glints=N", "--dip=PX",
        "--bite-style=plunge|dip|splash|flash|sink|spread"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(usage.find(option), std::string::npos);
  }
}

}  // namespace
}  // namespace pond
