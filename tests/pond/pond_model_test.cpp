/*
 * Drives a simulated fishing pond by hand and checks its states, counters, hit areas and rendered
 * pictures. Time is a number passed to each call, so the tests step to an exact millisecond
 * instead of sleeping. A test builds a seeded model with its geometry set, presses the cast key,
 * moves the model on with Update, and then reads its state and statistics or draws a frame.
 * Picture tests mostly draw two ponds with the same seed at the same moment, so the shimmer of the
 * water cancels out and the pixels that still differ come from the one condition that was changed.
 */
#include "pond/pond_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pond/pond_geometry.h"
#include "pond/pond_stats.h"

namespace pond {
namespace {

// A 1024 x 768 window: client 1008 x 729 at (8, 31), central zone in client
// coordinates.
constexpr int kClientW = 1008, kClientH = 729;
// Works out to {248, 122, 760, 276}, a zone of 512 x 154 pixels; the bobber's whole rectangle has
// to fit inside it.
const TRect kZone = {256 - 8, 153 - 31, 768 - 8, 307 - 31};

// The fixed default seed makes bobber places and bite times repeat from run to run. Tests that
// compare two ponds rely on both having the same seed.
PondOptions Options(std::uint32_t seed = 7) {
  PondOptions o;
  o.Seed = seed;
  return o;
}

// The geometry is set before any cast, because the bobber is placed inside the zone given here.
PondModel MakeModel(const PondOptions& o = Options()) {
  PondModel m(o);
  m.SetGeometry(kClientW, kClientH, kZone);
  return m;
}

// Sum of the red, green and blue bytes, as the tool measures a capture.
std::int64_t Checksum(const std::vector<std::uint32_t>& px, int stride, const TRect& r) {
  std::int64_t sum = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      // The stride counts pixels, not bytes. Nothing is clamped here, so the rectangle has to lie
      // inside the picture.
      const std::uint32_t p = px[std::size_t(y * stride + x)];
      // The shift binds tighter than the mask, so each term is one byte from 0 to 255; the top
      // byte is left out. A white pixel adds 765.
      sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
    }
  return sum;
}

// Draws the picture for `now` into a fresh zeroed buffer with tightly packed rows. It does not
// call Update, so a test that wants a bite in the picture first updates the model to the bite.
std::vector<std::uint32_t> Frame(PondModel& m, std::uint64_t now) {
  std::vector<std::uint32_t> px(std::size_t(kClientW) * kClientH, 0);
  m.Render(px.data(), kClientW, kClientH, kClientW, now);
  return px;
}

// The expected zones are the middle half of the width and the band from one fifth to two fifths of
// the height, with fractions dropped. For the third case the size is 1923 x 1080: left is 10 +
// 480.75, cut to 490, and top is 20 + 216 = 236. The second case has a negative origin, as the
// offsets are added to the outer corner.
TEST(CentralZone, FromOuterRectangle) {
  const struct {
    TRect Outer, Zone;
  } kCases[] = {
      {{0, 0, 1024, 768}, {256, 153, 768, 307}},
      {{-8, -8, 1928, 1088}, {476, 211, 1444, 430}},
      {{10, 20, 1933, 1100}, {490, 236, 1452, 452}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Outer.Left);
    EXPECT_EQ(CentralZoneOf(c.Outer), c.Zone);
  }
}

TEST(PondModel, CastShowsBobberAfterDelayThenBites) {
  PondModel m = MakeModel();
  m.Update(500);
  m.KeyDown(kCastKey, 1000);
  m.KeyUp(kCastKey, 1010);
  EXPECT_EQ(m.State(), PondState::Casting);
  // The delay of 1000 ms runs from the key press at 1000, not from its release at 1010, so 1999 is
  // the last moment without a bobber.
  m.Update(1999);
  EXPECT_FALSE(m.BobberShown());
  m.Update(2000);
  ASSERT_EQ(m.State(), PondState::Waiting);
  // While the float waits here, the next event is the bite. Its time is drawn at random, so the
  // tests read it from the model and step to it exactly.
  const std::uint64_t bite = m.NextEventTime();
  EXPECT_GE(bite, 2000u + 7000u);
  EXPECT_LE(bite, 2000u + 10000u);
  m.Update(bite - 1);
  EXPECT_EQ(m.State(), PondState::Waiting);
  m.Update(bite);
  EXPECT_EQ(m.State(), PondState::Biting);
  EXPECT_EQ(m.Stats().casts, 1);
  EXPECT_EQ(m.Stats().bobbersShown, 1);
  ASSERT_EQ(m.Stats().bobbers.size(), 1u);
  EXPECT_EQ(m.Stats().bobbers[0], m.BobberRect());
  EXPECT_EQ(m.Stats().bites, 1);
  const TRect b = m.BobberRect();
  // Rectangles are written as left, top, right, bottom without spaces. The double brackets at both
  // ends also prove that the list holds just this one bobber.
  EXPECT_NE(
      StatsToJson(m.Stats()).find("\"bobbers\":[[" + std::to_string(b.Left) + "," + std::to_string(b.Top) +
                                  "," + std::to_string(b.Right) + "," + std::to_string(b.Bottom) + "]]"),
      std::string::npos);
}

// What a right press does, depending on when and where it lands.
TEST(PondModel, RightPressOutcomes) {
  enum When { BeforeBite, DuringBite };
  const struct {
    const char* Name;
    When At;
    bool OnBobber, Shift;
    int Catches, EarlyHooks, OffBobber, WithoutShift;
    PondState After;
  } kCases[] = {
      {"catch", DuringBite, true, true, 1, 0, 0, 0, PondState::Idle},
      {"early hook", BeforeBite, true, true, 0, 1, 0, 0, PondState::Idle},
      {"off the bobber", DuringBite, false, true, 0, 0, 1, 0, PondState::Biting},
      {"no shift", DuringBite, true, false, 0, 0, 0, 1, PondState::Biting},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    PondModel m = MakeModel();
    m.KeyDown(kCastKey, 0);
    m.Update(1000);
    const std::uint64_t bite = m.NextEventTime();
    // A quarter of a second to either side of the bite. The shortest wait is 7000 ms, so the early
    // press still finds the bobber shown and waiting.
    const std::uint64_t t = c.At == DuringBite ? bite + 250 : bite - 250;
    m.Update(t);
    const TRect b = m.BobberRect();
    // Right and Bottom are exclusive: the first point is the last pixel inside the rectangle, the
    // second lies one column past it.
    const TPoint p = c.OnBobber ? TPoint{b.Right - 1, b.Bottom - 1} : TPoint{b.Right, b.Top};
    m.ButtonDown(MouseButton::Right, p.X, p.Y, c.Shift, t);
    m.ButtonUp(MouseButton::Right, p.X, p.Y, c.Shift, t + 20);
    const PondStats& s = m.Stats();
    EXPECT_EQ(s.catches, c.Catches);
    EXPECT_EQ(s.earlyHooks, c.EarlyHooks);
    EXPECT_EQ(s.clicksOffBobber, c.OffBobber);
    EXPECT_EQ(s.clicksWithoutShift, c.WithoutShift);
    // The press counts as received whatever its outcome, and the release adds nothing to the
    // count.
    EXPECT_EQ(s.clicksReceived, 1);
    // A catch and an early hook both end the cast. A press off the bobber or without shift leaves
    // the fish on, so a later press could still catch it.
    EXPECT_EQ(m.State(), c.After);
    // A reaction time is recorded for a catch alone; the refused presses leave the list empty.
    EXPECT_EQ(s.biteToClickMs.size(), std::size_t(c.Catches));
  }
}

TEST(PondModel, MissedBiteAndTimeoutEndTheCast) {
  {
    PondModel m = MakeModel();
    m.KeyDown(kCastKey, 0);
    m.Update(1000);
    const std::uint64_t bite = m.NextEventTime();
    // The fish stays on for 5000 ms: at 4999 it can still be caught, and at 5000 the cast ends as
    // a missed bite, not as a timeout.
    m.Update(bite + 4999);
    EXPECT_EQ(m.State(), PondState::Biting);
    m.Update(bite + 5000);
    EXPECT_EQ(m.State(), PondState::Idle);
    EXPECT_EQ(m.Stats().missedBites, 1);
    EXPECT_EQ(m.Stats().castTimeouts, 0);
  }
  {
    PondOptions o = Options();
    o.BiteDelayMinMs = o.BiteDelayMaxMs = 30000;  // never before the cast times out
    PondModel m = MakeModel(o);
    m.KeyDown(kCastKey, 100);
    // The limit of 25000 ms counts from the key press, not from the bobber's appearance at 1100.
    // This single Update has to carry the model through that appearance as well, since the state
    // is expected to be Waiting afterwards. The bite would come at 31100, long after the limit.
    m.Update(100 + 24999);
    EXPECT_EQ(m.State(), PondState::Waiting);
    m.Update(100 + 25000);
    EXPECT_EQ(m.State(), PondState::Idle);
    EXPECT_EQ(m.Stats().castTimeouts, 1);
    EXPECT_EQ(m.Stats().bites, 0);
  }
}

TEST(PondModel, CastKeyDuringACastStartsAnewAndInputsAreLogged) {
  PondModel m = MakeModel();
  m.KeyDown(kCastKey, 0);
  m.Update(3000);
  // Any key is counted and logged, but this one starts no cast: three keys are received and two
  // casts made.
  m.KeyDown(0x10, 3100);
  m.KeyDown(kCastKey, 3200);
  // The new press drops the waiting bobber at once and goes back to Casting, so the delay starts
  // over from 3200.
  EXPECT_EQ(m.State(), PondState::Casting);
  EXPECT_FALSE(m.BobberShown());
  m.ButtonDown(MouseButton::Left, 5, 6, true, 3300);
  const PondStats& s = m.Stats();
  EXPECT_EQ(s.casts, 2);
  EXPECT_EQ(s.keysReceived, 3);
  EXPECT_EQ(s.clicksReceived, 1);
  EXPECT_EQ(s.clicksOffBobber, 0);  // a left press is no hook attempt
  // Three key presses and one button press, in order of arrival, which puts the button press at
  // index 3.
  ASSERT_EQ(s.inputs.size(), 4u);
  EXPECT_EQ(s.inputs[3].Time, 3300u);
  EXPECT_EQ(s.inputs[3].Kind, InputKind::ButtonDown);
  EXPECT_EQ(s.inputs[3].X, 5);
  const std::string json = StatsToJson(s);
  EXPECT_NE(json.find("\"casts\":2"), std::string::npos);
  EXPECT_NE(json.find("{\"time\":3300,\"kind\":\"buttonDown\",\"code\":0,\"x\":5,\"y\":6,\"shift\":true}"),
            std::string::npos);
}

TEST(PondModel, SameSeedSameCastsAndBobberAlwaysInsideTheZone) {
  // Makes 200 casts and returns the bobber's place and the bite's delay for each. Times are stored
  // relative to the press, so the trace does not depend on when a cast was made.
  auto run = [](std::uint32_t seed) {
    PondModel m = MakeModel(Options(seed));
    std::vector<std::uint64_t> trace;
    std::uint64_t t = 0;
    for (int cast = 0; cast < 200; ++cast) {
      m.KeyDown(kCastKey, t);
      m.Update(t + 1000);
      const TRect b = m.BobberRect();
      EXPECT_GE(b.Left, kZone.Left);
      EXPECT_GE(b.Top, kZone.Top);
      EXPECT_LE(b.Right, kZone.Right);
      EXPECT_LE(b.Bottom, kZone.Bottom);
      EXPECT_EQ(b.Right - b.Left, 48);
      EXPECT_EQ(b.Bottom - b.Top, 40);
      trace.insert(trace.end(), {std::uint64_t(b.Left), std::uint64_t(b.Top), m.NextEventTime() - t});
      // By then the previous cast is over: the bobber shows after 1000 ms, the bite comes at most
      // 10000 ms later, and the fish stays for 5000 ms, 16000 in all.
      t += 30000;
    }
    return trace;
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

TEST(PondModel, CursorChangesOverTheBobberOnly) {
  PondModel m = MakeModel();
  // Before a cast there is no bobber, so even a point inside the zone has the ordinary cursor.
  EXPECT_EQ(m.CursorAt(kZone.Left + 10, kZone.Top + 10), CursorKind::Ordinary);
  m.KeyDown(kCastKey, 0);
  m.Update(1000);
  const TRect b = m.BobberRect();
  const struct {
    int X, Y;
    CursorKind Want;
  } kCases[] = {
      {b.Left, b.Top, CursorKind::Bobber},       {b.Right - 1, b.Bottom - 1, CursorKind::Bobber},
      {b.Left - 1, b.Top, CursorKind::Ordinary}, {b.Right, b.Top, CursorKind::Ordinary},
      {b.Left, b.Bottom, CursorKind::Ordinary},  {b.Left, b.Top - 1, CursorKind::Ordinary},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(m.CursorAt(c.X, c.Y), c.Want);
  }
  m.Update(m.NextEventTime());  // bite: the hit area stays where it was
  ASSERT_EQ(m.State(), PondState::Biting);
  EXPECT_EQ(m.CursorAt(b.Left, b.Top), CursorKind::Bobber);
}

TEST(PondModel, ShimmerIsQuietAndTheBiteIsLoudInEveryScene) {
  const struct {
    const char* name;
    Scene scene;
    double loud;  // the least change a bite makes, well above the tool's 5 %
  } kScenes[] = {{"dusk", Scene::Dusk, 0.2}, {"night", Scene::Night, 0.2}, {"day", Scene::Day, 0.12}};
  // An unknown name gives an empty result instead of falling back to some scene.
  EXPECT_FALSE(SceneNamed("noon"));
  for (const auto& sc : kScenes) {
    SCOPED_TRACE(sc.name);
    EXPECT_EQ(SceneNamed(sc.name), sc.scene);
    PondOptions o = Options();
    o.Light = sc.scene;
    PondModel m = MakeModel(o);
    // Plain water, bobber-sized patches at many places, frame after frame.
    double worstWater = 0;
    // Fifteen moments from 0 to 2954 ms, each compared with the picture 33 ms later.
    for (std::uint64_t t = 0; t < 3000; t += 211) {
      const auto a = Frame(m, t), b = Frame(m, t + 33);
      for (int y = 0; y + 40 <= kClientH; y += 97)
        for (int x = 0; x + 48 <= kClientW; x += 131) {
          // Both sizes are tried: the full 48 x 40 hit rectangle, and the same less its last row
          // and column, which is the area the tool captures.
          for (const TRect r : {TRect{x, y, x + 48, y + 40}, TRect{x, y, x + 47, y + 39}}) {
            const double ca = double(Checksum(a, kClientW, r)), cb = double(Checksum(b, kClientW, r));
            worstWater = std::max(worstWater, std::abs(ca - cb) / ca);
          }
        }
    }
    // Half a percent is a tenth of the tool's 5 %, which leaves a wide gap between shimmer and a
    // bite.
    EXPECT_LT(worstWater, 0.005);

    // The bobber while waiting stays steady; the bite moves it far.
    for (std::uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(seed);
      // Another seed puts the bobber somewhere else, over other water, while the scene in `o`
      // stays the same.
      o.Seed = seed;
      PondModel p = MakeModel(o);
      p.KeyDown(kCastKey, 0);
      p.Update(1000);
      // The area the tool captures: the hit rectangle less its last row and column.
      TRect r = p.BobberRect();
      r.Right -= 1;
      r.Bottom -= 1;
      // Taken at the moment the bobber appears. The second sample at 4000 is still ahead of the
      // earliest possible bite, at 8000.
      const double reference = double(Checksum(Frame(p, 1000), kClientW, r));
      const double later = double(Checksum(Frame(p, 4000), kClientW, r));
      EXPECT_LT(std::abs(later - reference) / reference, 0.01);
      const std::uint64_t bite = p.NextEventTime();
      p.Update(bite);
      // Nine samples, the last 4904 ms into the bite. All of them must differ from the reference,
      // so the bite stays loud for as long as the fish is on.
      for (std::uint64_t t = bite; t < bite + 5000; t += 613) {
        const double now = double(Checksum(Frame(p, t), kClientW, r));
        EXPECT_GT(std::abs(now - reference) / reference, sc.loud) << t - bite;
      }
    }
  }
}

TEST(PondModel, BobberCursorIsSoftEdged) {
  const CursorPixels& c = BobberCursorImage();
  ASSERT_EQ(c.Width, 32);
  ASSERT_EQ(c.Pixels.size(), 32u * 32u);
  int opaque = 0, partial = 0;
  for (std::size_t i = 0; i < c.Pixels.size(); ++i) {
    const std::uint32_t a = c.Pixels[i] >> 24;
    // The mask has to agree with the alpha byte: set where a pixel is fully transparent, clear
    // where it shows at all.
    EXPECT_EQ(c.Mask[i], a == 0);
    opaque += a == 255;
    partial += a > 0 && a < 255;
  }
  // A hard-edged picture would have no partly transparent pixels, so both counts are needed to
  // show a solid body with soft edges.
  EXPECT_GT(opaque, 40);
  EXPECT_GT(partial, 40);
}

}  // namespace
}  // namespace pond

namespace pond {
namespace {

// FNV-1a over frames of the default pond in each scene: idle water, the
// float waiting, the bite. The pictures of today's tests and demo.
std::uint64_t DefaultSceneDigest() {
  std::uint64_t digest = 1469598103934665603ULL;
  const auto add = [&](const std::vector<std::uint32_t>& px) {
    // Folds in a whole 32-bit pixel at a time, and the unsigned product wraps. Since the
    // multiplier is odd, two digests that differ stay different when the same pixels follow, so a
    // change to one single pixel changes the result. The order of the frames matters too.
    for (const std::uint32_t p : px) digest = (digest ^ p) * 1099511628211ULL;
  };
  for (const Scene scene : {Scene::Dusk, Scene::Night, Scene::Day}) {
    PondOptions o = Options(5);
    o.Light = scene;
    PondModel m = MakeModel(o);
    // Six frames per scene, 18 in all. The casts feed into them as well: a change in how places or
    // bite times are drawn moves the float or shifts the last two frames.
    add(Frame(m, 0));
    add(Frame(m, 777));
    m.KeyDown(kCastKey, 1000);
    m.Update(2000);
    add(Frame(m, 2000));
    add(Frame(m, 4321));
    const std::uint64_t bite = m.NextEventTime();
    m.Update(bite + 100);
    add(Frame(m, bite + 100));
    add(Frame(m, bite + 733));
  }
  return digest;
}

TEST(PondModel, DefaultSceneRendersAsItAlwaysHas) {
  // Pins the default pictures bit for bit. Any change to default rendering, or to the random
  // numbers behind a cast, fails here; a new condition must leave the picture untouched while it
  // is switched off.
  EXPECT_EQ(DefaultSceneDigest(), 12032843666226087964ULL);
}

}  // namespace
}  // namespace pond

namespace pond {
namespace {

// The float shown, waiting for its bite.
PondModel Shown(const PondOptions& o) {
  PondModel m = MakeModel(o);
  m.KeyDown(kCastKey, 0);
  m.Update(1000);
  return m;
}

// Turns on bob, waves, rain, light drift and cursor margin together. The bite style and its delays
// keep their defaults, so casts can be compared with those of plain options.
PondOptions Heaviest(std::uint32_t seed = 7) {
  PondOptions o = Options(seed);
  o.BobAmplitudePx = 3;
  o.Waves = Water::Rough;
  o.Rainfall = Rain::Heavy;
  o.LightDriftPercent = 40;
  o.CursorMarginPx = 4;
  return o;
}

TEST(PondConditions, TheDefaultsAreTheStillPond) {
  const PondOptions o;
  EXPECT_EQ(o.BobAmplitudePx, 0);
  EXPECT_EQ(o.Waves, Water::Calm);
  EXPECT_EQ(o.Rainfall, Rain::None);
  EXPECT_EQ(o.LightDriftPercent, 0);
  EXPECT_EQ(o.CursorMarginPx, 0);
  EXPECT_EQ(WaterNamed("rough"), Water::Rough);
  EXPECT_EQ(RainNamed("light"), Rain::Light);
  // Names are matched with their case, so a capital letter makes one unknown.
  EXPECT_FALSE(WaterNamed("Rough"));
  EXPECT_FALSE(RainNamed(""));
}

// Same seed, same pictures; the casts (places, bite times) are the same with
// or without the conditions, which never draw from the casts' stream.
TEST(PondConditions, DeterministicForASeedAndTheCastsUnchanged) {
  const auto casts = [](const PondOptions& o) {
    PondModel m = MakeModel(o);
    std::vector<std::uint64_t> trace;
    for (std::uint64_t t = 0; t < 20 * 30000; t += 30000) {
      m.KeyDown(kCastKey, t);
      m.Update(t + 1000);
      // Uses the place recorded in the statistics, which is where the float rests. BobberRect
      // would include the bob and differ between the two sets of options even when the casts
      // agree.
      trace.insert(trace.end(), {std::uint64_t(m.Stats().bobbers.back().Left),
                                 std::uint64_t(m.Stats().bobbers.back().Top), m.NextEventTime() - t});
    }
    return trace;
  };
  EXPECT_EQ(casts(Heaviest()), casts(Options()));
  PondModel a = Shown(Heaviest(7)), b = Shown(Heaviest(7)), c = Shown(Heaviest(8));
  // All three moments come before the earliest bite, at 8000, so the waiting float is compared
  // under its conditions.
  for (std::uint64_t t : {1000u, 1016u, 5555u}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Frame(a, t), Frame(b, t));
    EXPECT_NE(Frame(a, t), Frame(c, t));
  }
}

// The float rises and falls smoothly by the amplitude; its hit rectangle and
// the cursor area go with it.
TEST(PondConditions, TheBobMovesTheFloatItsHitRectangleAndItsCursor) {
  PondOptions o = Options();
  o.BobAmplitudePx = 2;
  o.BobPeriodMs = 2000;
  PondModel m = Shown(o);
  // The statistics keep the float's place without the bob, which makes it the zero line for the
  // offsets measured below.
  const TRect rest = m.Stats().bobbers.back();
  int low = 0, high = 0, previous = m.BobberRect().Top - rest.Top;
  // Covers two whole periods of 2000 ms, so both ends of the movement are reached. A sine of 2 px
  // over that period moves by about 0.1 px in 16 ms, so its rounded place can't jump by two pixels
  // between samples.
  for (std::uint64_t t = 1000; t < 5000; t += 16) {
    m.Update(t);
    const TRect b = m.BobberRect();
    const int bob = b.Top - rest.Top;
    EXPECT_EQ(b.Bottom - rest.Bottom, bob);
    EXPECT_EQ(b.Left, rest.Left);
    EXPECT_LE(std::abs(bob - previous), 1) << "smooth, a pixel at most a frame";
    previous = bob;
    low = std::min(low, bob), high = std::max(high, bob);
    EXPECT_EQ(m.CursorAt(b.Left, b.Top), CursorKind::Bobber) << t;
    EXPECT_EQ(m.CursorAt(b.Left, b.Top - 1), CursorKind::Ordinary) << t;
    EXPECT_EQ(m.CursorAt(b.Left, b.Bottom), CursorKind::Ordinary) << t;
  }
  // The amplitude counts to each side of the rest place, so the whole travel is 4 px.
  EXPECT_EQ(low, -2);
  EXPECT_EQ(high, 2);
  // What is painted moves too: the float's rows at its place change.
  TRect r = rest;
  r.Right -= 1, r.Bottom -= 1;
  const double a = double(Checksum(Frame(m, 1000), kClientW, r));
  bool moved = false;
  for (std::uint64_t t = 1100; t < 3000; t += 100) moved |= double(Checksum(Frame(m, t), kClientW, r)) != a;
  EXPECT_TRUE(moved);
}

TEST(PondConditions, TheMarginWidensTheCursorAreaAndTheClicksThatReachTheFloat) {
  PondOptions o = Options();
  o.CursorMarginPx = 4;
  PondModel m = Shown(o);
  const TRect b = m.BobberRect();
  // The margin widens the cursor area while BobberRect keeps its size. With exclusive edges, the
  // last column inside is Right + 3.
  EXPECT_EQ(m.CursorArea(), (TRect{b.Left - 4, b.Top - 4, b.Right + 4, b.Bottom + 4}));
  const struct {
    int X, Y;
    CursorKind Want;
  } kCases[] = {
      {b.Left - 4, b.Top - 4, CursorKind::Bobber},  {b.Right + 3, b.Bottom + 3, CursorKind::Bobber},
      {b.Left - 5, b.Top, CursorKind::Ordinary},    {b.Right + 4, b.Top, CursorKind::Ordinary},
      {b.Left, b.Bottom + 4, CursorKind::Ordinary}, {b.Left + 3, b.Top - 5, CursorKind::Ordinary},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(m.CursorAt(c.X, c.Y), c.Want);
  }
  m.Update(m.NextEventTime() + 100);
  // This point lies outside the float's rectangle but inside the margin's top right corner, so it
  // shows that hooking uses the wider area. The float doesn't bob here, which keeps `b` valid
  // after the update.
  m.ButtonDown(MouseButton::Right, b.Right + 3, b.Top - 4, true, m.Now());
  EXPECT_EQ(m.Stats().catches, 1);
}

// Streaks over everything, the float included, drawn anew every frame.
TEST(PondConditions, RainFallsOverTheFloatAndMoves) {
  // Carried from the light round into the heavy one, so Light has to come first in the list.
  int changedLight = 0;
  for (const Rain rain : {Rain::Light, Rain::Heavy}) {
    SCOPED_TRACE(int(rain));
    PondOptions o = Options();
    o.Rainfall = rain;
    // The same seed gives both ponds the same float and the same shimmer, so a pixel that differs
    // was touched by rain.
    PondModel wet = Shown(o), dry = Shown(Options());
    const TRect b = wet.BobberRect();
    // The float's pixels are summed over 125 frames, because a single frame may have no streak
    // over so small an area. The whole picture is counted on the first frame alone.
    int onFloat = 0, changed = 0, moved = 0;
    for (std::uint64_t t = 1000; t < 3000; t += 16) {
      const auto w = Frame(wet, t), d = Frame(dry, t), next = Frame(wet, t + 16);
      for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x)
          onFloat += w[std::size_t(y * kClientW + x)] != d[std::size_t(y * kClientW + x)];
      if (t == 1000) {
        for (std::size_t i = 0; i < w.size(); ++i)
          changed += w[i] != d[i], moved += w[i] != next[i] && w[i] != d[i];
      }
    }
    EXPECT_GT(onFloat, 0) << "no streak over the float";
    EXPECT_GT(changed, 0);
    // A streaked pixel counts as moved when it looks different 16 ms later; more than half of them
    // must.
    EXPECT_GT(moved, changed / 2) << "the streaks stand still";
    if (rain == Rain::Light) changedLight = changed;
    if (rain == Rain::Heavy) {
      EXPECT_GT(changed, 3 * changedLight);
    }
  }
}

TEST(PondConditions, TheLightDriftsByItsPercent) {
  for (const int percent : {10, 40}) {
    SCOPED_TRACE(percent);
    PondOptions o = Options();
    o.LightDriftPercent = percent;
    o.LightDriftPeriodMs = 20000;
    PondModel drift = MakeModel(o), still = MakeModel(Options());
    const TRect all{0, 0, kClientW, kClientH};
    for (const std::uint64_t t : {0u, 5000u, 10000u, 20000u}) {
      SCOPED_TRACE(t);
      const double ratio =
          double(Checksum(Frame(drift, t), kClientW, all)) / double(Checksum(Frame(still, t), kClientW, all));
      // The light starts at full strength, is weakest at half the period and is back after a whole
      // one. For 40 percent over 20000 ms this gives 1 at 0, 0.8 at 5000, 0.6 at 10000 and 1 again
      // at 20000.
      const double want = 1 - percent / 100.0 * (1 - std::cos(2 * 3.141592653589793 * double(t) / 20000)) / 2;
      EXPECT_NEAR(ratio, want, 0.01);
    }
  }
}

TEST(PondConditions, RoughWaterHasMoreContrastAndGlintsThatMove) {
  PondOptions o = Options();
  o.Waves = Water::Rough;
  PondModel rough = MakeModel(o), calm = MakeModel(Options());
  // The gap between the brightest and the darkest of a sample of pixels. `lo` starts at 765, the
  // largest possible sum, so the first pixel replaces it or equals it.
  const auto spread = [](const std::vector<std::uint32_t>& px) {
    std::uint32_t lo = 255 * 3, hi = 0;
    for (std::size_t i = 0; i < px.size(); i += 7) {
      const std::uint32_t p = px[i], sum = (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
      lo = std::min(lo, sum), hi = std::max(hi, sum);
    }
    return hi - lo;
  };
  // Returns positions rather than a count, so that two pictures with equally many glints still
  // compare unequal when the glints have moved.
  const auto brightest = [](const std::vector<std::uint32_t>& px) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < px.size(); ++i)
      if ((px[i] & 0xFF) + (px[i] >> 8 & 0xFF) + (px[i] >> 16 & 0xFF) > 400) at.push_back(i);
    return at;
  };
  const auto r0 = Frame(rough, 1000), r1 = Frame(rough, 1500), c0 = Frame(calm, 1000);
  EXPECT_GT(spread(r0), 2 * spread(c0));
  EXPECT_TRUE(brightest(c0).empty());
  EXPECT_GT(brightest(r0).size(), 20u) << "no glints";
  EXPECT_NE(brightest(r0), brightest(r1)) << "the glints stand still";
}

// The bite stays the bite in every condition: the float dips and splashes,
// far more than the conditions move the capture.
TEST(PondConditions, TheBiteIsStillTheBite) {
  PondModel m = Shown(Heaviest());
  m.Update(m.NextEventTime() - 1);
  ASSERT_EQ(m.State(), PondState::Waiting);
  const TRect b = m.BobberRect();
  const std::uint64_t bite = m.NextEventTime();
  m.Update(bite);
  ASSERT_EQ(m.State(), PondState::Biting);
  // The left edge alone is compared, because the bob may shift the top between the two moments.
  EXPECT_EQ(m.BobberRect().Left, b.Left);
  // The float sank: few of its colours are left in its rectangle.
  const auto before = Frame(m, bite - 1), after = Frame(m, bite + 200);
  int changed = 0;
  for (int y = b.Top; y < b.Bottom; ++y)
    for (int x = b.Left; x < b.Right; ++x)
      changed += before[std::size_t(y * kClientW + x)] != after[std::size_t(y * kClientW + x)];
  // A third of the 48 x 40 rectangle is 640 pixels.
  EXPECT_GT(changed, (b.Right - b.Left) * (b.Bottom - b.Top) / 3);
}

// Each bite style: how much of the float's rectangle it changes, against the
// same pond at the same moment without a bite, and whether the float is back
// as it was a second later while the fish stays on.
TEST(PondConditions, EachBiteStyleChangesTheFloatAsItSays) {
  const struct {
    const char* name;
    BiteStyle style;
    double least, most;  // share of the float's rectangle changed 100 ms into the bite
    bool backAfter;      // the float as it was, 1 s into the bite
  } kCases[] = {
      {"plunge", BiteStyle::Plunge, 0.5, 1.0, false},
      {"dip", BiteStyle::Dip, 0.2, 1.0, true},
      {"splash", BiteStyle::Splash, 0.1, 0.2, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PondOptions o = Options();
    o.Bite = c.style;
    PondModel m = Shown(o);
    // Changed after `m` was built, so `m` still bites. With a delay of 600000 ms the second pond
    // is still waiting at the moments compared below, which makes it the picture without a bite.
    o.BiteDelayMinMs = o.BiteDelayMaxMs = 600000;
    PondModel unbitten = Shown(o);
    const TRect b = m.BobberRect();
    // The pixel comparison needs both floats in the same place, so the bite delay must not
    // influence where the float lands.
    ASSERT_EQ(unbitten.BobberRect(), b);
    const std::uint64_t bite = m.NextEventTime();
    m.Update(bite);
    ASSERT_EQ(m.State(), PondState::Biting);
    // Moves both ponds to the same moment before drawing, so shimmer can't count as change. The
    // result is a share of the rectangle's 1920 pixels; the splash, for example, has to change
    // between 192 and 384 of them.
    const auto changedAt = [&](std::uint64_t t) {
      m.Update(t);
      unbitten.Update(t);
      const auto with = Frame(m, t), without = Frame(unbitten, t);
      int changed = 0;
      for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x)
          changed += with[std::size_t(y * kClientW + x)] != without[std::size_t(y * kClientW + x)];
      return double(changed) / ((b.Right - b.Left) * (b.Bottom - b.Top));
    };
    const double early = changedAt(bite + 100);
    EXPECT_GE(early, c.least);
    EXPECT_LE(early, c.most);
    // Being back means not one pixel differs. The plunge has to fail this same check, since its
    // float stays under.
    EXPECT_EQ(changedAt(bite + 1000) == 0, c.backAfter);
    EXPECT_EQ(m.State(), PondState::Biting) << "the fish stays on";
  }
  EXPECT_EQ(BiteStyleNamed("dip"), BiteStyle::Dip);
  EXPECT_FALSE(BiteStyleNamed("jump"));
}

}  // namespace
}  // namespace pond

namespace pond {
namespace {

// Pixels of `a` that differ from `b` within `r`.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, const TRect& r) {
  int changed = 0;
  // Clamped to the picture, so a grown rectangle may reach past an edge; a part outside counts as
  // unchanged. Both pictures have to be full client frames.
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, kClientH); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, kClientW); ++x)
      changed += a[std::size_t(y * kClientW + x)] != b[std::size_t(y * kClientW + x)];
  return changed;
}

// Adds `by` on all four sides, so a 48 x 40 rectangle grown by 4 becomes 56 x 48.
TRect Grown(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// The first row, from the top of `r` down, in which the picture is not the
// bare water; -1 when there is none.
int FirstFloatRow(const std::vector<std::uint32_t>& px, const std::vector<std::uint32_t>& water,
                  const TRect& r) {
  // Tests one-row rectangles from the top down. The result is a row of the picture, not an offset
  // within `r`, so callers subtract a reference row.
  for (int y = r.Top; y < r.Bottom; ++y)
    if (Changed(px, water, {r.Left, y, r.Right, y + 1}) > 0) return y;
  return -1;
}

// A pond that shows its float and one that is never cast: the bare water
// the float stands on, the same at every moment.
struct FloatAndWater {
  // Both models take the same options, seed included. Drawn at the same moment their water is
  // equal, and what differs is there because of the cast.
  PondModel Fished, Bare;
  explicit FloatAndWater(const PondOptions& o) : Fished(Shown(o)), Bare(MakeModel(o)) {}
};

TEST(PondMotions, TheFloatSwaysSidewaysOnItsOwnPeriodAndTheClicksFollowIt) {
  PondOptions o = Options();
  o.SwayPx = 3;
  o.BobAmplitudePx = 2;
  o.CursorMarginPx = 1;
  PondModel m = Shown(o);
  const TRect rest = m.Stats().bobbers.back();
  int leftmost = 0, rightmost = 0, previous = m.BobberRect().Left - rest.Left;
  std::vector<int> sways;
  // Two whole sway periods, so both extremes are reached and the second half can be compared with
  // the first.
  for (std::uint64_t t = 1000; t < 1000 + 2 * kSwayPeriodMs; t += 16) {
    m.Update(t);
    const TRect b = m.BobberRect();
    const int sway = b.Left - rest.Left;
    EXPECT_EQ(b.Right - rest.Right, sway);
    EXPECT_LE(std::abs(sway - previous), 1) << "smooth, a pixel at most a frame";
    previous = sway, leftmost = std::min(leftmost, sway), rightmost = std::max(rightmost, sway);
    sways.push_back(sway);
    EXPECT_EQ(m.CursorArea(), Grown(b, 1));
    EXPECT_EQ(m.CursorAt(b.Left - 1, b.Top), CursorKind::Bobber) << t;
    EXPECT_EQ(m.CursorAt(b.Left - 2, b.Top), CursorKind::Ordinary) << t;
    // With a margin of 1, the exclusive corner of the rectangle is the last point inside the
    // cursor area; one column further is outside.
    EXPECT_EQ(m.CursorAt(b.Right, b.Bottom), CursorKind::Bobber) << t;
    EXPECT_EQ(m.CursorAt(b.Right + 1, b.Top), CursorKind::Ordinary) << t;
  }
  EXPECT_EQ(leftmost, -3);
  EXPECT_EQ(rightmost, 3);
  // Its own period, apart from the bob's: a whole sway later it is where it was.
  const std::size_t period = std::size_t(kSwayPeriodMs / 16);
  // Dividing the period by 16 drops the remainder, so the sample may lie a little short of a full
  // period; hence the tolerance of one pixel.
  EXPECT_LE(std::abs(sways[period] - sways[0]), 1);
  // What is painted goes with it, and a click where the float is now catches.
  const TRect b = m.BobberRect();
  FloatAndWater fw(o);
  // This pond was built from the same options as `m`, so at the same moment its float stands where
  // `b` says.
  fw.Fished.Update(m.Now());
  const auto px = Frame(fw.Fished, m.Now()), water = Frame(fw.Bare, m.Now());
  EXPECT_GT(Changed(px, water, {b.Left, b.Top, b.Left + 2, b.Bottom}), 0);
  // The eight columns to the left of the float must be bare water, which shows that the picture
  // has moved exactly as far as the rectangle.
  EXPECT_EQ(Changed(px, water, {b.Left - 8, b.Top, b.Left, b.Bottom}), 0);
  m.Update(m.NextEventTime() + 100);
  // Read again after the update, since the sway has moved the float in the meantime. The click
  // then lands one column past the rectangle, within the margin.
  const TRect now = m.BobberRect();
  m.ButtonDown(MouseButton::Right, now.Right, now.Top, true, m.Now());
  EXPECT_EQ(m.Stats().catches, 1);
}

TEST(PondMotions, TheFloatTiltsEitherWayWithinItsRectangle) {
  PondOptions o = Options();
  o.RockDegrees = 10;
  FloatAndWater fw(o);
  const TRect b = fw.Fished.BobberRect();
  const int middle = (b.Left + b.Right) / 2;
  // The stick at the float's top leans left, then right, of the middle.
  int leanLeft = 0, leanRight = 0;
  bool changed = false;
  const auto upright = Frame(fw.Fished, 1000);
  for (std::uint64_t t = 1000; t < 1000 + kRockPeriodMs; t += 50) {
    fw.Fished.Update(t);
    EXPECT_EQ(fw.Fished.BobberRect(), b) << "a tilt leaves the hit rectangle where it is";
    const auto px = Frame(fw.Fished, t), water = Frame(fw.Bare, t);
    // Searched in a rectangle grown by 4, because a tilted float may be painted slightly outside
    // its hit rectangle.
    const int top = FirstFloatRow(px, water, Grown(b, 4));
    ASSERT_GE(top, 0);
    int sum = 0, count = 0;
    for (int x = b.Left - 4; x < b.Right + 4; ++x)
      if (px[std::size_t(top * kClientW + x)] != water[std::size_t(top * kClientW + x)]) sum += x, ++count;
    // The mean column of the float's topmost painted row, relative to the middle: negative leans
    // left, positive right. `count` can't be zero, as the row was found over these same columns
    // and the assertion above stops the test when there is none.
    const int lean = sum / count - middle;
    leanLeft = std::min(leanLeft, lean), leanRight = std::max(leanRight, lean);
    EXPECT_EQ(Changed(px, water, {0, 0, kClientW, b.Top - 4}), 0) << "nothing far from the float";
    changed |= Changed(px, upright, b) > 0;
  }
  EXPECT_TRUE(changed);
  // Both sides are required, so a float that tilts one way and back upright fails.
  EXPECT_LE(leanLeft, -2);
  EXPECT_GE(leanRight, 2);
}

// Each bite by its depth below the float's place over time: how many rows of
// the float's top are bare water.
TEST(PondMotions, DipAndSinkByTheirDepthOverTime) {
  const struct {
    const char* Name;
    BiteStyle Style;
    // With 0 a dip goes down by a quarter of the float's height; another value sets the rows
    // directly. A sink ignores it, as the last case shows by still reaching 13.
    int DipPx;
    // A dip is at full depth from its first moment and ends sharply at 600 ms, while a sink goes
    // down evenly: at 200 ms it is 13 * 200 / 800 = 3.25, so 3 rows, and at 400 ms 6.5, so 6.
    struct {
      std::uint64_t AfterMs;
      int Depth;  // rows
    } At[5];
  } kCases[] = {
      // The float is 48 x 40: a dip of a quarter, 10 px, for 600 ms.
      {"dip", BiteStyle::Dip, 0, {{0, 10}, {300, 10}, {599, 10}, {600, 0}, {3000, 0}}},
      {"a 4 px dip", BiteStyle::Dip, 4, {{0, 4}, {300, 4}, {599, 4}, {600, 0}, {3000, 0}}},
      // A third of 40 is 13 px, over 800 ms, and it stays down.
      {"sink", BiteStyle::Sink, 0, {{0, 0}, {400, 6}, {800, 13}, {2000, 13}, {4900, 13}}},
      {"sink, the dip's depth is not its own",
       BiteStyle::Sink,
       4,
       {{0, 0}, {200, 3}, {800, 13}, {900, 13}, {4000, 13}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    PondOptions o = Options();
    o.Bite = c.Style;
    o.DipPx = c.DipPx;
    FloatAndWater fw(o);
    const TRect b = fw.Fished.BobberRect();
    const std::uint64_t bite = fw.Fished.NextEventTime();
    // Measured just before the bite, because the painted top need not coincide with the
    // rectangle's top. Subtracting it leaves the depth alone.
    const int restTop = FirstFloatRow(Frame(fw.Fished, bite - 1), Frame(fw.Bare, bite - 1), b);
    for (const auto& at : c.At) {
      SCOPED_TRACE(at.AfterMs);
      const std::uint64_t t = bite + at.AfterMs;
      fw.Fished.Update(t);
      ASSERT_EQ(fw.Fished.State(), PondState::Biting);
      EXPECT_EQ(FirstFloatRow(Frame(fw.Fished, t), Frame(fw.Bare, t), b) - restTop, at.Depth);
    }
  }
}

// A flash turns every pixel of the float pale while the fish stays on; the
// water around it stays as it was.
TEST(PondMotions, AFlashChangesEveryPixelOfTheFloat) {
  for (const Scene scene : {Scene::Dusk, Scene::Night, Scene::Day}) {
    SCOPED_TRACE(int(scene));
    PondOptions o = Options();
    o.Bite = BiteStyle::Flash;
    o.Light = scene;
    o.BobAmplitudePx = 2;
    FloatAndWater fw(o);
    o.BiteDelayMinMs = o.BiteDelayMaxMs = 600000;
    PondModel unbitten = Shown(o);
    const std::uint64_t bite = fw.Fished.NextEventTime();
    for (const std::uint64_t after : {0u, 100u, 2500u, 4900u}) {
      SCOPED_TRACE(after);
      const std::uint64_t t = bite + after;
      fw.Fished.Update(t);
      unbitten.Update(t);
      // Taken after the update, since the float bobs, and grown by 2 so that a rim of water is
      // checked along with it.
      const TRect b = Grown(fw.Fished.BobberRect(), 2);
      const auto with = Frame(fw.Fished, t), without = Frame(unbitten, t), water = Frame(fw.Bare, t);
      int floatPixels = 0, paled = 0, elsewhere = 0;
      for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x) {
          const std::size_t i = std::size_t(y * kClientW + x);
          // The unbitten pond decides which pixels belong to the float: those where it differs
          // from bare water at the same moment.
          const bool onFloat = without[i] != water[i];
          floatPixels += onFloat;
          paled += onFloat && with[i] != without[i];
          elsewhere += !onFloat && with[i] != without[i];
        }
      // Guards the next check, which would also hold if no float pixel had been found at all.
      EXPECT_GT(floatPixels, 40 * 48 / 2);
      EXPECT_EQ(paled, floatPixels);
      EXPECT_EQ(elsewhere, 0);
    }
  }
}

// Spray that grows from nothing over the float's lower half in about a
// second, and stays while the fish stays on.
TEST(PondMotions, ASpreadGrowsOverASecondAndStays) {
  PondOptions o = Options();
  o.Bite = BiteStyle::Spread;
  PondModel m = Shown(o);
  o.BiteDelayMinMs = o.BiteDelayMaxMs = 600000;
  PondModel unbitten = Shown(o);
  const TRect b = m.BobberRect();
  // Starts at row 20 of 40, so the lower half has 48 x 20 = 960 pixels.
  const TRect lower{b.Left, b.Top + 20, b.Right, b.Bottom};
  const std::uint64_t bite = m.NextEventTime();
  // Returns the share of the lower half that has changed and, on each call, also checks that the
  // upper half is untouched.
  const auto shareAt = [&](std::uint64_t after) {
    m.Update(bite + after);
    unbitten.Update(bite + after);
    const auto with = Frame(m, bite + after), without = Frame(unbitten, bite + after);
    EXPECT_EQ(Changed(with, without, {b.Left, b.Top, b.Right, lower.Top}), 0) << "the upper half is left";
    return double(Changed(with, without, lower)) / (48 * 20);
  };
  double previous = shareAt(0);
  EXPECT_EQ(previous, 0);
  for (std::uint64_t after = 16; after <= 1000; after += 16) {
    const double share = shareAt(after);
    EXPECT_GE(share, previous) << after;
    // A step of 16 ms may add at most 48 of the 960 pixels; spray that appeared all at once would
    // fail here.
    EXPECT_LE(share - previous, 0.05) << "no sudden change at " << after;
    previous = share;
  }
  // Goes back to an earlier moment than the loop's last one, 992 ms, so the spray has to follow
  // from the time passed in and not from how many frames were drawn before.
  EXPECT_GT(shareAt(500), 0.25);
  EXPECT_GT(shareAt(1000), 0.6);
  EXPECT_EQ(shareAt(1000), shareAt(4000));
}

// Glints: bright specks on the water, each for one frame; the same frame
// drawn again shows the same ones.
TEST(PondMotions, GlintsLastOneFrame) {
  PondOptions o = Options();
  o.GlintsPerFrame = 60;
  PondModel glinting = MakeModel(o), plain = MakeModel(Options());
  for (const int fps : {20, 60, 144}) {
    SCOPED_TRACE(fps);
    o.FramesPerSecond = fps;
    const std::uint64_t frame = std::uint64_t(FrameIntervalMs(o));
    for (std::uint64_t t = 1000; t < 3000; t += 397) {
      const auto a = Frame(glinting, t), next = Frame(glinting, t + frame);
      const auto bareA = Frame(plain, t), bareNext = Frame(plain, t + frame);
      // Drawing must not use up random numbers: where the glints are follows from the moment
      // alone.
      EXPECT_EQ(Frame(glinting, t), a);
      int lit = 0, stayed = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        // Each frame is held against plain water of its own moment, since the water shimmers in
        // between too.
        const bool now = a[i] != bareA[i], then = next[i] != bareNext[i];
        lit += now, stayed += now && then;
        if (now) {
          EXPECT_GT(a[i] & 0xFF, bareA[i] & 0xFF) << "brighter";
        }
      }
      EXPECT_GT(lit, 60 * 3);
      // Not required to be zero, because a new glint may happen to land on pixels that were lit in
      // the frame before.
      EXPECT_LT(stayed, lit / 10) << "a glint outlasted its frame";
    }
  }
}

// Wider rain: streaks 2 or 3 px across, with soft edges: more pixels touched,
// and some of them only in part.
TEST(PondMotions, WiderRainHasSoftEdges) {
  // Draws one moment of heavy rain with the given streak width and returns how many pixels it
  // touched and by how much they changed on average.
  const auto rain = [](int width) {
    PondOptions o = Options();
    o.Rainfall = Rain::Heavy;
    o.RainWidthPx = width;
    PondModel wet = MakeModel(o), dry = MakeModel(Options());
    const auto w = Frame(wet, 1234), d = Frame(dry, 1234);
    int touched = 0;
    double strength = 0;  // the mean change of a touched pixel, in the green byte
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (w[i] == d[i]) continue;
      ++touched;
      strength += std::abs(int(w[i] >> 8 & 0xFF) - int(d[i] >> 8 & 0xFF));
    }
    // The lower bound of 1 avoids a division by zero when no pixel was touched.
    return std::pair{touched, strength / std::max(1, touched)};
  };
  const auto [one, hardStrength] = rain(1);
  const auto [two, twoStrength] = rain(2);
  const auto [three, threeStrength] = rain(3);
  EXPECT_GT(two, 2 * one);
  // If streaks of width 1 touched 1000 pixels, width 2 would have to touch more than 2000 and
  // width 3 more than 2500.
  EXPECT_GT(three, 5 * one / 2);
  // Pixels at a soft edge are changed only in part, which pulls the mean below that of the
  // one-pixel streaks.
  EXPECT_LT(twoStrength, 0.9 * hardStrength) << "no soft edge";
  EXPECT_LT(threeStrength, hardStrength);
}

}  // namespace
}  // namespace pond
