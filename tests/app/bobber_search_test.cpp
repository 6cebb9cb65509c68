#include <cstdint>
#include <optional>

#include "app_fixture.h"
#include "zone_bouchon.h"

class SearchTest : public AppTest {
 protected:
  std::shared_ptr<scene::Etang> game;

  // Game at the origin: central zone (256, 153, 768, 307), steps 42 and 12.
  void SetUpGame(TRect bobber, TRect window = {0, 0, 1024, 768}) {
    game = AddGame(window);
    game->Bobber = bobber;
    Start();
  }
  std::vector<TPoint> Probes(std::uint64_t from) const {
    std::vector<TPoint> moves;
    for (const auto& e : Entries(sim::LogKind::PointerMove, from)) {
      moves.push_back({static_cast<std::int32_t>(e.X), static_cast<std::int32_t>(e.Y)});
    }
    return moves;
  }
  std::vector<std::string> TraceFrom(std::size_t first) const {
    auto lines = Trace();
    return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
  }
};

TEST_F(SearchTest, GridStepsAndColumnMajorOrder) {
  const struct {
    const char* name;
    TRect centrale;
    int columns, rows;
    int stepI, stepJ;
  } kCases[] = {
      {"960 x 216", {480, 216, 1440, 432}, 12, 12, 80, 18},
      {"axes of 11 and 23 pixels", {500, 300, 511, 323}, 11, 23, 1, 1},
      {"512 x 154", {256, 153, 768, 307}, 13, 13, 42, 12},
      {"empty zone", {500, 300, 500, 300}, 0, 0, 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpGame({}, {0, 0, 1920, 1080});
    Form1->ZoneCentrale = c.centrale;
    const std::uint64_t from = w.Now();
    EXPECT_FALSE(Form1->ChercheLeBouchon());
    const auto moves = Probes(from);
    ASSERT_EQ(moves.size(), static_cast<std::size_t>(1 + c.columns * c.rows));
    EXPECT_EQ(moves[0], Form1->PointDeRepos());
    for (int i = 0; i < c.columns; ++i) {
      for (int j = 0; j < c.rows; ++j) {
        const TPoint expected{c.centrale.Left + i * c.stepI, c.centrale.Top + j * c.stepJ};
        ASSERT_EQ(moves[static_cast<std::size_t>(1 + i * c.rows + j)], expected) << i << "," << j;
      }
    }
  }
}

TEST_F(SearchTest, FoundAtTheFirstProbeWithExactTraceAndTime) {
  SetUpGame({250, 150, 290, 180});
  const std::size_t before = Trace().size();
  const std::uint64_t from = w.Now();
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->PositionBouchon, (TPoint{256, 153}));
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{250, 150, 289, 179}));
  const auto lines = TraceFrom(before);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "cherche le bouchon");
  EXPECT_EQ(lines[1], "zone centrale left et right top bottom  256 768 153 307");
  EXPECT_EQ(lines[2].rfind("classicSommeDeControle ", 0), 0u);
  EXPECT_EQ(lines[3], "trouvé !! ");
  EXPECT_EQ(lines[4], "localisation précise");
  EXPECT_EQ(lines[5], "zone gauche  250");
  EXPECT_EQ(lines[6], "zone droite  289");
  EXPECT_EQ(lines[7], "zone haute  150");
  EXPECT_EQ(lines[8], "zone basse  179");
  // 40 + 500 before the grid, one probe of 20, 30 before the walks, then each
  // walk 40 + 30 per step: 7, 34, 4 and 27 steps. Cursor captures cost nothing.
  EXPECT_EQ(w.Now() - from, 540u + 20 + 30 + (40 + 30 * 7) + (40 + 30 * 34) + (40 + 30 * 4) + (40 + 30 * 27));
  EXPECT_EQ(Probes(from).back(), Form1->PointDeRepos());
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "Délimitation de la zone bouchon");
  const auto draws = Entries(sim::LogKind::FormDraw, from);
  ASSERT_EQ(draws.size(), 2u);  // the rest point and the one probe
  EXPECT_EQ(draws[1].X, 40);
  EXPECT_EQ(draws[1].Y, 88);
}

TEST_F(SearchTest, FirstWalkStepAlreadyChangesTheCursor) {
  SetUpGame({298, 153, 299, 160});
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->PositionBouchon, (TPoint{298, 153}));
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{298, 153, 298, 159}));
}

TEST_F(SearchTest, AWalkEndsOnAThirdCursor) {
  SetUpGame({400, 200, 440, 230});
  game->ThirdArea = {440, 190, 470, 240};
  game->ThirdCursor = w.AddCursor(scene::Curseur(0x20C020));
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{400, 200, 439, 229}));
}

TEST_F(SearchTest, WhateverShowsAtTheRestPointIsTheOrdinaryCursor) {
  SetUpGame({300, 200, 340, 230});
  game->ThirdArea = {500, 550, 530, 590};  // under the rest point (512, 568)
  game->ThirdCursor = w.AddCursor(scene::Curseur(0x20C020));
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->PositionBouchon, (TPoint{256, 153}));
}

TEST_F(SearchTest, FailedSearchLeavesTheResultsAndThePointerAtTheLastProbe) {
  SetUpGame({});
  Form1->PositionBouchon = {11, 22};
  Form1->ZoneBouchon = {1, 2, 3, 4};
  const std::size_t before = Trace().size();
  const std::uint64_t from = w.Now();
  EXPECT_FALSE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->PositionBouchon, (TPoint{11, 22}));
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(w.Pointer(), (TPoint{256 + 12 * 42, 153 + 12 * 12}));
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "Bouchon non trouvé, réinitialisation du cycle");
  EXPECT_EQ(TraceFrom(before).size(), 3u);
  EXPECT_EQ(w.Now() - from, 540u + 169 * 20 + 50);
}

TEST_F(SearchTest, SoftEdgedCursorsStillGiveTheTrueExtent) {
  game = AddGame();
  game->BobberCursor = w.AddCursor(scene::Curseur(0x3060C0, 32, true));
  game->Bobber = {400, 200, 448, 240};
  Start();
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{400, 200, 447, 239}));
}

// A game whose cursors are all two-coloured: drawn through their masks, the
// ordinary cursor and the bobber's differ, so the bobber is found and delimited.
TEST_F(SearchTest, TwoColourCursorsAreFoundAndDelimited) {
  SetUpGame({400, 200, 440, 230});
  game->OrdinaryCursor = w.AddCursor(scene::CurseurDeuxCouleurs(10, 16));
  game->BobberCursor = w.AddCursor(scene::CurseurDeuxCouleurs(6, 24));
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->Label4->Caption(), std::to_string(6 * 24 * 765));
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{400, 200, 439, 229}));
}

TEST_F(SearchTest, ABobberCursorEverywhereStopsEveryWalkAtTheWindowEdge) {
  SetUpGame({0, 0, 1024, 768});
  game->ThirdArea = {500, 550, 530, 590};  // the rest point shows something else
  game->ThirdCursor = w.AddCursor(scene::Curseur(0x20C020));
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{0, 0, 1023, 767}));
}

// A float that moves: the bobber's cursor shows over `Bobber` shifted down by
// what `Descente` says at that moment. Here it sinks once, `Apres` ms after the
// pointer first showed it, by `Pixels`.
class FlotteurQuiBouge : public scene::Etang {
 public:
  std::uint64_t Apres = 0;
  int Pixels = 0;

  Handle CursorAt(TPoint p, std::uint64_t now) override {
    const bool sinks = vuA && now >= *vuA + Apres;
    const TRect f{Bobber.Left, Bobber.Top + (sinks ? Pixels : 0), Bobber.Right,
                  Bobber.Bottom + (sinks ? Pixels : 0)};
    if (!scene::Inside(f, p)) return OrdinaryCursor;
    if (!vuA) vuA = now;
    return BobberCursor;
  }

 private:
  std::optional<std::uint64_t> vuA;
};

class MovingFloatTest : public SearchTest {
 protected:
  std::shared_ptr<FlotteurQuiBouge> flotteur;

  void SetUpFloat(TRect bobber, std::uint64_t apres, int pixels) {
    flotteur = std::make_shared<FlotteurQuiBouge>();
    flotteur->Bobber = bobber;
    flotteur->Apres = apres;
    flotteur->Pixels = pixels;
    flotteur->BobberCursor = w.AddCursor(scene::Curseur(0xC08020));
    w.AddWindow("World of Warcraft", flotteur->Window, flotteur);
    Start();
  }
  int NouvellesDelimitations(std::size_t from) const {
    int n = 0;
    for (const auto& line : TraceFrom(from)) n += line == kTraceNouvelleDelimitation ? 1 : 0;
    return n;
  }
};

// Found a pixel below its top edge, the float sinks by 3 px between the
// found point's second look and the first walk's first step: every walk stops
// at once and the zone is a point. The second try finds the float 2 px below
// that point, at its new top edge, walks its height from there and its width
// from the middle of that height.
TEST_F(MovingFloatTest, FoundAtItsEdgeThenDelimitedWholeOnTheSecondTry) {
  SetUpFloat({400, 200, 448, 240}, 50, 3);
  const std::size_t before = Trace().size();
  const std::uint64_t from = w.Now();
  ASSERT_TRUE(Form1->ChercheLeBouchon());
  EXPECT_EQ(Form1->PositionBouchon, (TPoint{424, 201}));
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{400, 203, 447, 242}));
  const auto lines = TraceFrom(before);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "localisation précise");
  const std::vector<std::string> walks(lines.begin() + 5, lines.end());
  EXPECT_EQ(walks, (std::vector<std::string>{"zone gauche  424", "zone droite  424", "zone haute  201",
                                             "zone basse  201", kTraceNouvelleDelimitation, "zone haute  203",
                                             "zone basse  242", "zone gauche  400", "zone droite  447"}));
  // After the rest point, four columns of 13 probes and five of the fifth,
  // the found point again and the first step of each walk: the middle of the
  // zone, then 1 and 2 px below, above, right and left of it until the float shows.
  const auto probes = Probes(from);
  ASSERT_GT(probes.size(), 69u);
  EXPECT_EQ(std::vector<TPoint>(probes.begin() + 63, probes.begin() + 69),
            (std::vector<TPoint>{{424, 201}, {424, 202}, {424, 200}, {425, 201}, {423, 201}, {424, 203}}));
  EXPECT_EQ(probes.back(), Form1->PointDeRepos());
  // The new try costs 30 ms a probe and the walks' own sleeps: 1, 40, 25 and 24 steps.
  EXPECT_EQ(w.Now() - from, 540u + 57 * 20 + 30 + 4 * (40 + 30) + 6 * 30 + (40 + 30 * 1) + (40 + 30 * 40) +
                                (40 + 30 * 25) + (40 + 30 * 24));
}

// A float narrower than the watch takes stays too small on every try: the
// search delimits it again as many times as it may, each try traced, and
// leaves the cycle to give the cast up.
TEST_F(MovingFloatTest, AFloatTooSmallEveryTimeIsStillGivenUp) {
  const struct {
    const char* name;
    TRect bobber;
    int sinks;
    TRect zone;
    std::size_t walksATry;  // trace lines of the walks of each new try
  } kCases[] = {
      {"narrow, still", {420, 200, 428, 240}, 0, {420, 200, 427, 239}, 4},
      {"low, still", {400, 200, 448, 208}, 0, {400, 200, 447, 207}, 4},
      {"narrow, sinking", {420, 200, 428, 240}, 3, {420, 203, 427, 242}, 4},
      // Gone further than the search looks around the point: nothing to walk.
      {"sunk out of reach", {400, 200, 448, 240}, 100, {424, 201, 424, 201}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpFloat(c.bobber, 50, c.sinks);
    const std::size_t before = Trace().size();
    ASSERT_TRUE(Form1->ChercheLeBouchon());
    EXPECT_EQ(Form1->ZoneBouchon, c.zone);
    EXPECT_EQ(NouvellesDelimitations(before), CONST_NOUVELLESDELIMITATIONS);
    // One line a try and its walks' lines, after the first delimitation's.
    EXPECT_EQ(TraceFrom(before).size(), 5u + 4 + (1 + c.walksATry) * CONST_NOUVELLESDELIMITATIONS);
    EXPECT_EQ(w.Pointer(), Form1->PointDeRepos());
  }
}

// In the cycle: no click, the cast given up and said so.
TEST_F(MovingFloatTest, TheCycleGivesUpAFloatTooSmallEveryTime) {
  SetUpFloat({420, 200, 428, 240}, 50, 3);
  Form1->BotActif = true;
  const std::size_t before = Trace().size();
  Form1->LancerCycle();
  EXPECT_TRUE(Entries(sim::LogKind::MouseEvent).empty());
  EXPECT_EQ(Form1->Remarques_Label->Caption(), kStatutZoneTropPetite);
  EXPECT_EQ(NouvellesDelimitations(before), CONST_NOUVELLESDELIMITATIONS);
}

// A zone watched whole after a new try is hooked at its middle, on the float
// where it stands now.
TEST_F(MovingFloatTest, TheHookClicksTheMiddleOfTheZoneDelimitedAgain) {
  SetUpFloat({400, 200, 448, 240}, 50, 3);
  flotteur->BiteAt = w.Now() + 9000;
  Form1->BotActif = true;
  Form1->LancerCycle();
  EXPECT_EQ(Form1->ZoneBouchon, (TRect{400, 203, 447, 242}));
  std::vector<TPoint> clicks;
  for (const auto& input : flotteur->Inputs) {
    if (!input.IsKey) clicks.push_back(input.At);
  }
  EXPECT_EQ(clicks, (std::vector<TPoint>{{423, 222}, {423, 222}}));
}

TEST(MilieuZone, HalvesEachSpanTowardZeroWithoutOverflow) {
  const struct {
    const char* name;
    TRect zone;
    TPoint milieu;
  } kCases[] = {
      {"odd spans", {100, 200, 131, 227}, {115, 213}},
      {"a point", {424, 201, 424, 201}, {424, 201}},
      {"negative coordinates", {-31, -20, -1, 0}, {-16, -10}},
      {"the whole integer range", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-1, -1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MilieuZone(c.zone), c.milieu);
  }
}
