/*
 * Drives the main form on a simulated desktop and checks what it derives from the game window,
 * shows in its labels and draws on its timer ticks. A test puts windows on the desktop, calls
 * Start, then either calls the form's methods directly or advances simulated time with PumpUntil.
 * Results are read from the form's fields and from the simulation's time-stamped log, usually cut
 * to entries after a noted moment. A game window must be added before Start for the form to have
 * found it when the first check runs.
 */
#include <optional>

#include "app_fixture.h"
#include "tolvank_project.h"

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, ZonesLabelsAndRestPointFollowTheGameWindow) {
  const struct {
    const char* name;
    std::optional<TRect> window;
    // The central zone spans one to three quarters of the width and one to two fifths of the
    // height, multiplied before dividing. In the odd-width row 1923 * 3 / 4 = 1442, plus 10 gives
    // 1452, whereas three truncated quarters would give 1450.
    TRect centrale;
    // The rest point is the horizontal middle, 200 pixels above the bottom edge: 768 - 200 = 568.
    // Nothing clamps it, so a tiny or absent window gives a negative Y, as in 54 - 200 = -146.
    TPoint repos;
    const char* label5;
    const char* label6;
  } kCases[] = {
      {"no game window", std::nullopt, {0, 0, 0, 0}, {0, -200}, "0 , 0", "0 , 0"},
      {"at the origin", TRect{0, 0, 1024, 768}, {256, 153, 768, 307}, {512, 568}, "0 , 0", "1024 , 768"},
      {"maximised", TRect{-8, -8, 1928, 1088}, {476, 211, 1444, 430}, {960, 888}, "-8 , -8", "1928 , 1088"},
      {"three quarters of an odd width",
       TRect{10, 20, 1933, 1100},
       {490, 236, 1452, 452},
       {971, 900},
       "10 , 20",
       "1933 , 1100"},
      {"tiny", TRect{100, 50, 103, 54}, {100, 50, 102, 51}, {101, -146}, "100 , 50", "103 , 54"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp for this test, so tearing down first keeps the calls
    // paired and gives every row a fresh desktop and form.
    TearDown();
    SetUp();
    if (c.window) AddGame(*c.window);
    Start();
    EXPECT_EQ(Form1->WowHandle != 0, c.window.has_value());
    EXPECT_EQ(Form1->ZoneRecherche, c.window.value_or(TRect{}));
    EXPECT_EQ(Form1->ZoneCentrale, c.centrale);
    EXPECT_EQ(Form1->PointDeRepos(), c.repos);
    EXPECT_EQ(Form1->Label5->Caption(), c.label5);
    EXPECT_EQ(Form1->Label6->Caption(), c.label6);
    EXPECT_EQ(Form1->Remarques_Label->Caption(),
              c.window ? "Remarques_Label" : "pas de fenetre Wow Détectée");
  }
}

TEST_F(MainWindowTest, WindowLostKeepsTheLastRectangleAndFoundAgainKeepsTheStatus) {
  const Handle game = w.AddWindow("World of Warcraft", {0, 0, 1024, 768});
  Start();
  w.CloseWindow(game);
  Form1->DeterminePositionFenetreWow();
  EXPECT_EQ(Form1->WowHandle, 0u);
  // Losing the window clears the handle but not the zones, so a non-empty ZoneRecherche does not
  // prove that the game is there; WowHandle has to be tested.
  EXPECT_EQ(Form1->ZoneRecherche, (TRect{0, 0, 1024, 768}));
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "pas de fenetre Wow Détectée");
  w.AddWindow("World of Warcraft", {100, 100, 900, 700});
  Form1->DeterminePositionFenetreWow();
  EXPECT_NE(Form1->WowHandle, 0u);
  // The new window is 800 x 600 at (100, 100), so the zone runs from 100 + 200 to 100 + 600 across
  // and from 100 + 120 to 100 + 240 down.
  EXPECT_EQ(Form1->ZoneCentrale, (TRect{300, 220, 700, 340}));
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "pas de fenetre Wow Détectée");
}

TEST_F(MainWindowTest, AtStartTheIndicatorSaysHowToSwitchOn) {
  Start();
  EXPECT_EQ(Form1->Caption(), "Form1");
  EXPECT_EQ(Form1->Label14->Caption(), "Ctrl + F1 pour activer");
  EXPECT_EQ(Form1->Label14->FontColor(), clLime);
  EXPECT_EQ(Form1->Label15->Caption(), "Ctrl + F1 pour activer / désactiver (laisser finir cycle)");
  EXPECT_TRUE(Form1->CycleFini);
  EXPECT_FALSE(Form1->BotActif);
}

namespace {
bool Overlap(const TRect& a, const TRect& b) {
  // The comparisons are strict because Right and Bottom are exclusive: boxes covering 0 to 10 and
  // 10 to 20 touch without overlapping.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
}  // namespace

// What the player sees while the tool fishes at a 1024 x 768 game: both of the
// tool's windows on the screen and clear of the zone the search sweeps (the
// pointer there would find the tool's own cursor), and each label, at the
// widest caption the program gave it over a whole cycle, starting inside the
// client area and clear of every other label.
TEST_F(MainWindowTest, WhileItFishesEveryLabelIsApartAndTheWindowsClearOfTheSearch) {
  w.CaptureCostMs = 5;
  auto game = AddGame({0, 0, 1024, 768});
  game->Bobber = {290, 195, 340, 230};  // on the search's second column
  Start();
  // The bite is set relative to the clock after Start, which leaves the cycle 6 seconds to cast
  // and find the bobber.
  game->BiteAt = w.Now() + 6000;
  const std::uint64_t t0 = w.Now();
  Form1->BotActif = true;
  // The whole cycle runs inside this call, so its log entries are complete when it returns.
  Form1->LancerCycle();
  ASSERT_EQ(Entries(sim::LogKind::MouseEvent, t0).size(), 2u) << "the cycle hooked its fish";

  const sim::Screen& screen = w.GetScreen();
  const TRect onScreen{screen.OriginX, screen.OriginY, screen.OriginX + screen.Width,
                       screen.OriginY + screen.Height};
  for (const TForm* form : {static_cast<const TForm*>(Form1), static_cast<const TForm*>(Trace_Form)}) {
    SCOPED_TRACE(form->Caption());
    TRect outer;
    ASSERT_TRUE(desktop::GetWindowRect(form->WindowHandle(), outer));
    EXPECT_GE(outer.Left, onScreen.Left);
    EXPECT_GE(outer.Top, onScreen.Top);
    EXPECT_LE(outer.Right, onScreen.Right);
    EXPECT_LE(outer.Bottom, onScreen.Bottom);
    EXPECT_FALSE(Overlap(outer, Form1->ZoneCentrale)) << "over the search";
  }

  TRect outer;
  ASSERT_TRUE(desktop::GetWindowRect(Form1->WindowHandle(), outer));
  // Label bounds are relative to the client area, so the frame is taken off the outer rectangle;
  // its top and bottom parts are counted separately, the side part twice.
  const int clientHeight = outer.Bottom - outer.Top - sim::kFrameTop - sim::kFrameBottom;
  const int clientWidth = outer.Right - outer.Left - 2 * sim::kFrameSide;
  struct Shown {
    std::string name;
    TRect box;
  };
  std::vector<Shown> shown;
  Form1->ForEach<TLabel>([&](TLabel& label) {
    std::vector<std::string> captions = Captions(label.Name());
    // The current caption goes last, so the measuring loop below ends by putting back the text the
    // label had.
    captions.push_back(label.Caption());
    TRect widest = label.Bounds();
    for (const std::string& caption : captions) {
      label.SetCaption(caption);
      if (label.Bounds().Right > widest.Right) widest = label.Bounds();
    }
    shown.push_back({label.Name(), widest});
  });
  // The count makes sure no label escapes the layout check; adding or removing one on the form
  // means changing it here.
  ASSERT_EQ(shown.size(), 16u);
  EXPECT_FALSE(Captions("Remarques_Label", t0).empty());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].name);
    EXPECT_GE(shown[i].box.Left, 0);
    EXPECT_LT(shown[i].box.Left, clientWidth);
    EXPECT_GE(shown[i].box.Top, 0);
    EXPECT_LE(shown[i].box.Bottom, clientHeight);
    // Starting at i + 1 compares each pair once, 120 pairs for 16 labels.
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(Overlap(shown[i].box, shown[j].box)) << "over " << shown[j].name;
    }
  }
}

TEST_F(MainWindowTest, TickShowsThePointerAndDrawsTheMarkerLineOnly) {
  AddGame();
  Start();
  w.SetPointer({-1280, 200});
  const std::uint64_t from = w.Now();
  PumpUntil(from + 1000);
  EXPECT_EQ(Form1->Label2->Caption(), "-1280 , 200");
  const auto lines = Entries(sim::LogKind::ScreenLine, from);
  // A tick comes every 100 ms, so a second holds about ten lines; one either way is allowed for
  // where the interval begins and ends.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_LE(lines.size(), 11u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.X, 256);
    EXPECT_EQ(line.Y, 153);
    EXPECT_EQ(line.X2, 768);
    EXPECT_EQ(line.Y2, 153);
    EXPECT_EQ(line.A, static_cast<std::int64_t>(clRed));
    EXPECT_EQ(line.B, 2);
  }
  // Each tick sets the pointer label once, even though the pointer stays still and the text does
  // not change.
  EXPECT_EQ(Captions("Label2", from).size(), lines.size());
  EXPECT_EQ(w.LiveObjects(), 0u);
  EXPECT_EQ(InputCount(from), 0u) << "no cycle before Ctrl+F1";
}

TEST_F(MainWindowTest, TickDoesNotLookForTheGameWindow) {
  const Handle game = w.AddWindow("World of Warcraft", {0, 0, 1024, 768});
  Start();
  w.MoveWindow(game, {200, 200, 1224, 968});
  const std::uint64_t from = w.Now();
  PumpUntil(from + 500);
  // Had a tick looked up the moved window, the line would start at 200 + 256 = 456; the old 256
  // shows that the stored zone is still used.
  for (const auto& line : Entries(sim::LogKind::ScreenLine, from)) EXPECT_EQ(line.X, 256);
  w.CloseWindow(game);
  PumpUntil(from + 1000);
  EXPECT_NE(Form1->WowHandle, 0u);
}

TEST_F(MainWindowTest, ABusyStretchIsFollowedByOneTickNotABurst) {
  Start();
  // Fifty tick periods pass here without a message being handled, yet the single HandleMessage
  // afterwards draws one line.
  desktop::Sleep(5000);
  const std::uint64_t from = w.Now();
  Application->HandleMessage();
  EXPECT_EQ(Entries(sim::LogKind::ScreenLine, from).size(), 1u);
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgram) {
  AddGame();
  // The close is scheduled beforehand because Tolvank_project does not return until the program
  // ends. Form1 is read when the action runs, by which time the program has created it.
  w.At(1000, [this] { w.RequestClose(Form1->WindowHandle()); });
  EXPECT_EQ(Tolvank_project(), 0);
  EXPECT_NE(M, nullptr);  // the messenger goes at module shutdown, as the process ends
  EXPECT_EQ(Entries(sim::LogKind::FormClosed).size(), 1u);
  EXPECT_EQ(Entries(sim::LogKind::HotKeyUnregister).size(), 1u);
  EXPECT_EQ(Entries(sim::LogKind::AtomDelete).size(), 1u);
  EXPECT_LE(w.Now(), 1100u);
  EXPECT_EQ(w.LiveObjects(), 0u);
}
