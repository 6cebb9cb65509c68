#include "app_fixture.h"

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
