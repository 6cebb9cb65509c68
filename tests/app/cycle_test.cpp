#include <algorithm>
#include <random>

#include "app_fixture.h"
#include "tolvank_project.h"

namespace {

struct Ev {
  sim::LogKind kind;
  std::int64_t a, b;
  friend bool operator==(const Ev&, const Ev&) = default;
};

}  // namespace

class InputTest : public AppTest {
 protected:
  std::vector<Ev> Events() const {
    std::vector<Ev> found;
    for (const auto& e : w.Log()) {
      if (e.Kind == sim::LogKind::KeyEvent || e.Kind == sim::LogKind::MouseEvent)
        found.push_back({e.Kind, e.A, e.B});
    }
    return found;
  }
};

TEST_F(InputTest, SendKeyMapsEachClassOfCharacter) {
  using K = sim::LogKind;
  const struct {
    const char* name;
    char key;
    std::vector<Ev> events;
  } kCases[] = {
      {"lower-case y", 'y', {{K::KeyEvent, 89, 0}, {K::KeyEvent, 89, 2}}},
      {"digit on the keypad", '5', {{K::KeyEvent, 101, 0}, {K::KeyEvent, 101, 2}}},
      {"upper-case with shift",
       'Q',
       {{K::KeyEvent, 16, 0}, {K::KeyEvent, 81, 0}, {K::KeyEvent, 81, 2}, {K::KeyEvent, 16, 2}}},
      {"blank", ' ', {{K::KeyEvent, 32, 0}, {K::KeyEvent, 32, 2}}},
      {"hyphen", '-', {}},
      {"full stop", '.', {}},
      {"line feed", '\n', {}},
      {"accented letter", '\xE9', {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    w.ClearLog();
    SendKey(c.key);
    EXPECT_EQ(Events(), c.events);
  }
}

TEST_F(InputTest, MouseClickMovesWaitsPressesAndReleases) {
  const struct {
    const char* name;
    std::int32_t x, y;
    bool left;
    bool moves;
  } kCases[] = {
      {"right at the origin", 0, 0, false, true},
      {"left somewhere", 300, 400, true, true},
      {"x of -1 keeps the pointer", -1, 50, false, false},
      {"y of -1 keeps the pointer", 50, -1, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    w.SetPointer({7, 8});
    w.ClearLog();
    const std::uint64_t t = w.Now();
    MouseClick(c.x, c.y, c.left);
    const auto moves = Entries(sim::LogKind::PointerMove);
    const auto buttons = Entries(sim::LogKind::MouseEvent);
    ASSERT_EQ(moves.size(), c.moves ? 1u : 0u);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].A, c.left ? desktop::kMouseLeftDown : desktop::kMouseRightDown);
    EXPECT_EQ(buttons[1].A, c.left ? desktop::kMouseLeftUp : desktop::kMouseRightUp);
    EXPECT_EQ(buttons[0].Time, t + 40);
    EXPECT_EQ(buttons[1].Time, t + 60);
    const TPoint at = c.moves ? TPoint{c.x, c.y} : TPoint{7, 8};
    EXPECT_EQ(buttons[0].X, at.X);
    EXPECT_EQ(buttons[0].Y, at.Y);
    EXPECT_EQ(w.Now(), t + 60);
  }
}

// The game sits so that its central zone starts at x = 100: the bobber
// (100, 200)-(131, 227) is found at the fifth probe of the first column.
class CycleTest : public AppTest {
 protected:
  std::shared_ptr<scene::Etang> game;
  static constexpr TRect kWindow{-156, 0, 868, 768};

  void SetUpGame() {
    w.CaptureCostMs = 5;  // a 25 s watch in 5,000 passes rather than half a million
    game = AddGame(kWindow);
    game->Bobber = {100, 200, 132, 228};
  }
  std::vector<sim::LogEntry> Keys(std::int64_t vk, std::int64_t flags, std::uint64_t from = 0) const {
    std::vector<sim::LogEntry> found;
    for (const auto& e : Entries(sim::LogKind::KeyEvent, from)) {
      if (e.A == vk && e.B == flags) found.push_back(e);
    }
    return found;
  }
  void PressAt(std::uint64_t at) {
    w.At(at, [this] { w.PressHotKey(desktop::kModControl, desktop::kVkF1); });
  }
};

TEST_F(CycleTest, AWholeCycleWithABite) {
  SetUpGame();
  Start();
  const std::uint64_t t0 = w.Now();
  game->BiteAt = t0 + 6000;
  Form1->BotActif = true;
  Form1->LancerCycle();
  EXPECT_TRUE(Form1->CycleFini);

  const auto fg = Entries(sim::LogKind::Foreground, t0);
  ASSERT_GE(fg.size(), 3u);
  EXPECT_EQ(fg[0].Time, t0);
  const auto cast = Keys(89, 0, t0);
  ASSERT_EQ(cast.size(), 1u);
  EXPECT_EQ(cast[0].Time, t0 + 200);
  const auto moves = Entries(sim::LogKind::PointerMove, t0);
  EXPECT_EQ(moves.front().Time, t0 + 1740);
  EXPECT_EQ(fg[1].Time, t0 + 1700);

  EXPECT_EQ(Form1->ZoneBouchon, (TRect{100, 200, 131, 227}));
  const auto shiftDown = Keys(16, 0, t0);
  const auto shiftUp = Keys(16, 2, t0);
  ASSERT_EQ(shiftDown.size(), 3u);
  ASSERT_EQ(shiftUp.size(), 3u);
  const std::uint64_t th = shiftDown[0].Time;
  EXPECT_GE(th, t0 + 6000);
  // The game paints only on a change: the bite counts as a second frame once
  // it has stood for two frames of the slowest game.
  EXPECT_LT(th, t0 + 6000 + 2 * BiteRule::kSlowestFrameMs + 10);
  EXPECT_EQ(fg.back().Time, th);
  const auto buttons = Entries(sim::LogKind::MouseEvent, t0);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(moves.back().X, 115);
  EXPECT_EQ(moves.back().Y, 213);
  EXPECT_EQ(moves.back().Time, th + 20);
  EXPECT_EQ(buttons[0].A, desktop::kMouseRightDown);
  EXPECT_EQ(buttons[0].X, 115);
  EXPECT_EQ(buttons[0].Y, 213);
  EXPECT_EQ(buttons[0].Time, th + 60);
  EXPECT_EQ(buttons[1].A, desktop::kMouseRightUp);
  EXPECT_EQ(buttons[1].Time, th + 80);
  EXPECT_EQ(shiftUp[0].Time, th + 120);
  EXPECT_EQ(shiftUp[2].Time, th + 120);

  EXPECT_EQ(Captions("Remarques_Label", t0),
            (std::vector<std::string>{"Lancer de la ligne : touche y", "Recherche bouchon zone centrale",
                                      "Délimitation de la zone bouchon", "Analyse du mouvement du bouchon",
                                      "Mouvement détecté, shift-clic droit sur le bouchon"}));
  const auto lines = Trace();
  EXPECT_EQ(lines[0], "lancelaligne");
  EXPECT_EQ(lines[1], "on attend que la bouchon soit lancé");
  EXPECT_EQ(lines[2], "cherche le bouchon");
  EXPECT_EQ(lines.back(), "AttendQueCaMorde");
}

TEST_F(CycleTest, NoBiteWithin25SecondsStillHooks) {
  SetUpGame();
  Start();
  const std::uint64_t t0 = w.Now();
  Form1->BotActif = true;
  Form1->LancerCycle();
  const auto buttons = Entries(sim::LogKind::MouseEvent, t0);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_GE(buttons[0].Time, t0 + 4390 + 25000);
  EXPECT_EQ(buttons[0].X, 115);
}

TEST_F(CycleTest, BobberNotFoundClicksNothingAndTheNextTickCastsAgain) {
  SetUpGame();
  game->Bobber = {};
  Start();
  Form1->BotActif = true;
  const std::uint64_t t0 = w.Now();
  PumpUntil(t0 + 12000);
  const auto casts = Keys(89, 0, t0);
  ASSERT_GE(casts.size(), 2u);
  EXPECT_TRUE(Entries(sim::LogKind::MouseEvent).empty());
  // Each cycle: 1700 of cast, 540 + 169 probes of 20 + 50 of search; the next starts within a tick.
  EXPECT_GE(casts[1].Time - casts[0].Time, 1700u + 540 + 169 * 20 + 50);
  EXPECT_LE(casts[1].Time - casts[0].Time, 1700u + 540 + 169 * 20 + 50 + 200);
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "Bouchon non trouvé, réinitialisation du cycle");
}

// A zone the search delimits too small to watch says nothing of the bite:
// the cycle gives the cast up unhooked, says why, and the next tick casts again.
TEST_F(CycleTest, BobberTooSmallToWatchIsNotHooked) {
  const struct {
    const char* name;
    TRect bobber;
  } kCases[] = {
      {"narrow", {100, 200, 108, 228}},
      {"low", {100, 200, 132, 208}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    w.Reset();
    SetUpGame();
    game->Bobber = c.bobber;
    game->BiteAt = 3000;
    Start();
    Form1->BotActif = true;
    const std::uint64_t t0 = w.Now();
    PumpUntil(t0 + 12000);
    EXPECT_GE(Keys(89, 0, t0).size(), 2u);
    EXPECT_TRUE(Entries(sim::LogKind::MouseEvent).empty());
    bool said = false;
    for (const auto& e : Entries(sim::LogKind::LabelCaption)) {
      said = said || e.Text == kStatutZoneTropPetite;
    }
    EXPECT_TRUE(said);
    demarrage.reset();
  }
}

TEST_F(CycleTest, SwitchedOffDuringTheWatchTheCycleFinishesAndNoOtherStarts) {
  SetUpGame();
  game->BiteAt = 7000;
  Start();
  PressAt(150);
  PressAt(5500);
  PumpUntil(15000);
  ASSERT_EQ(Keys(89, 0).size(), 1u);
  const auto buttons = Entries(sim::LogKind::MouseEvent);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_FALSE(Form1->BotActif);
  EXPECT_EQ(Form1->Label14->Caption(), "INACTIF");
  std::uint64_t inactif = 0;
  for (const auto& e : Entries(sim::LogKind::LabelCaption)) {
    if (e.Name == "Label14" && e.Text == "INACTIF") inactif = e.Time;
  }
  EXPECT_GE(inactif, buttons[1].Time);
}

TEST_F(CycleTest, CloseRequestDuringACycleTakesEffectAtItsEnd) {
  SetUpGame();
  game->BiteAt = 7000;
  PressAt(150);
  w.At(3000, [this] { w.RequestClose(Form1->WindowHandle()); });
  EXPECT_EQ(Tolvank_project(), 0);
  const auto closed = Entries(sim::LogKind::FormClosed);
  ASSERT_EQ(closed.size(), 1u);
  const auto buttons = Entries(sim::LogKind::MouseEvent);
  ASSERT_EQ(buttons.size(), 2u) << "the running cycle hooks before the program ends";
  EXPECT_LT(buttons[1].Time, closed[0].Time);
  EXPECT_TRUE(Entries(sim::LogKind::ScreenLine, closed[0].Time + 1).empty()) << "a tick ran after the close";
  EXPECT_EQ(w.LiveObjects(), 0u);
}

// Another program's close (or the end of the session) sent while a cycle
// runs is answered at once, when the toolkit shows drawing in the middle of the
// search or the watch, but carried out only in the cycle's closing step: the
// cycle goes on with its cursor bitmap, hooks, and the close handler runs once.
TEST_F(CycleTest, CloseSentDuringACycleTakesEffectAtItsEnd) {
  struct Request {
    std::uint64_t at;
    std::uint32_t msg;
    bool sent;  // else posted
    bool toTrace;
  };
  const std::uint32_t kClose = desktop::kWmClose;
  const struct {
    const char* name;
    std::vector<Request> requests;
    std::uint64_t answeredWithin;  // the search's grid and the watch draw every frame; the edge walks do not
  } kCases[] = {
      {"mid-search", {{2500, kClose, true, false}}, 50},
      {"while delimiting the bobber", {{3000, kClose, true, false}}, 1000},
      {"mid-watch", {{5500, kClose, true, false}}, 50},
      {"twice: mid-search and mid-watch", {{2500, kClose, true, false}, {5500, kClose, true, false}}, 50},
      {"sent and posted mid-watch", {{5500, kClose, true, false}, {5600, kClose, false, false}}, 50},
      {"end of the session, to both windows",
       {{2500, desktop::kWmEndSession, true, false}, {2500, desktop::kWmEndSession, true, true}},
       50},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpGame();
    game->BiteAt = 7000;
    PressAt(150);
    for (const Request& r : c.requests) {
      w.At(r.at, [this, r] {
        const Handle window = (r.toTrace ? static_cast<TForm*>(Trace_Form) : Form1)->WindowHandle();
        if (r.sent) {
          w.SendMessage(window, r.msg, 1);
        } else {
          w.PostMessage(window, r.msg, 1);
        }
      });
    }
    EXPECT_EQ(Tolvank_project(), 0);

    const auto requests = Entries(sim::LogKind::CloseRequest);
    const auto closed = Entries(sim::LogKind::FormClosed);
    const auto buttons = Entries(sim::LogKind::MouseEvent);
    ASSERT_EQ(requests.size(), c.requests.size());
    ASSERT_EQ(buttons.size(), 2u) << "the running cycle hooks before the program ends";
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(Entries(sim::LogKind::AtomDelete).size(), 1u) << "the close handler ran once";
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (!c.requests[i].sent) continue;
      // Answered in the middle of the cycle, long before the hook.
      EXPECT_GE(requests[i].Time, c.requests[i].at);
      EXPECT_LE(requests[i].Time, c.requests[i].at + c.answeredWithin);
      EXPECT_LT(requests[i].Time, buttons[0].Time);
    }
    // The search went on after the request with its bitmap, the watch kept
    // capturing, and the close came after the hook, in the closing step.
    EXPECT_FALSE(Entries(sim::LogKind::PointerMove, requests[0].Time + 1).empty());
    EXPECT_FALSE(Entries(sim::LogKind::ScreenCapture, buttons[1].Time - 1000).empty());
    EXPECT_GT(closed[0].Time, buttons[1].Time);
    EXPECT_TRUE(Entries(sim::LogKind::ScreenLine, closed[0].Time + 1).empty())
        << "a tick ran after the close";
    EXPECT_EQ(w.LiveObjects(), 0u);
  }
}

// The game closes while its bobber is watched. Whether the watch takes the
// change of pixels for a bite or, with nothing repainting the place, runs to
// its end, nothing is sent to where the game was. Tick after tick the game is
// looked for and missed, and nothing is sent; once it is back, fishing resumes.
TEST_F(CycleTest, GameClosedDuringTheWatchNothingIsSentUntilItIsBack) {
  const struct {
    const char* name;
    bool desktopRepaints;
    std::uint64_t watchEnds;  // after the switch on
  } kCases[] = {
      {"the desktop shows where the game was", true, 9000},
      {"the screen keeps the game's last picture", false, 29400},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpGame();
    Start();
    const std::uint64_t on = w.Now() + 10;
    game->BiteAt = on + 20000;
    PressAt(on);
    const std::uint64_t closeAt = on + 9000;  // the watch runs from about 4.4 s to 29.4 s
    const Handle closed = desktop::FindWindowA(nullptr, "World of Warcraft");
    w.At(closeAt, [this, closed, &c] {
      w.CloseWindow(closed);
      if (c.desktopRepaints) w.GetScreen().Fill(kWindow, 0x3A6EA5);
    });
    PumpUntil(on + c.watchEnds + 5000);

    EXPECT_TRUE(Form1->BotActif);
    EXPECT_EQ(Keys(89, 0).size(), 1u);
    EXPECT_EQ(InputCount(closeAt), 0u);
    auto statuses = Captions("Remarques_Label", closeAt);
    statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());  // set again at each tick
    EXPECT_EQ(statuses, (std::vector<std::string>{"Mouvement détecté, shift-clic droit sur le bouchon",
                                                  kStatutPasAuPremierPlan, "pas de fenetre Wow Détectée"}));
    for (const auto& e : Entries(sim::LogKind::LabelCaption, closeAt)) {
      if (e.Name != "Remarques_Label") continue;
      // Where nothing moves, the new picture counts again once it has stood
      // for two frames of the slowest game.
      EXPECT_LE(e.Time, on + c.watchEnds + 2 * BiteRule::kSlowestFrameMs + 150) << "the watch ended late";
      break;
    }
    EXPECT_EQ(Trace().back(), kTracePasAuPremierPlan);

    const std::uint64_t back = w.Now();
    SetUpGame();
    game->BiteAt = back + 8000;
    PumpUntil(back + 12000);
    EXPECT_GE(Keys(89, 0, back).size(), 1u);
    const auto buttons = Entries(sim::LogKind::MouseEvent, back);
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].A, desktop::kMouseRightDown);
    EXPECT_EQ(buttons[0].X, 115);
    EXPECT_EQ(buttons[0].Y, 213);
  }
}

TEST_F(CycleTest, WithoutTheGameNothingIsEverSent) {
  Start();
  PressAt(w.Now() + 10);
  const std::uint64_t t0 = w.Now();
  PumpUntil(t0 + 10000);
  EXPECT_TRUE(Form1->BotActif);
  EXPECT_EQ(InputCount(t0), 0u);
  EXPECT_TRUE(Captions("Remarques_Label", t0).empty() ||
              Captions("Remarques_Label", t0).back() == "pas de fenetre Wow Détectée");
  EXPECT_EQ(Form1->Remarques_Label->Caption(), "pas de fenetre Wow Détectée");
  std::size_t repaints = 0;
  for (const auto& e : Entries(sim::LogKind::FormRepaint, t0)) repaints += e.Name == "Form1";
  EXPECT_EQ(repaints, 1u) << "repainted once, on starting to wait";
}

TEST_F(CycleTest, InputIsWithheldWhenTheGameIsNotInFront) {
  const struct {
    const char* name;
    std::uint64_t loseAt;  // after the cycle's start
    std::size_t casts;
  } kCases[] = {
      {"before the cast", 0, 0},
      {"during the watch", 5000, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpGame();
    const Handle other = w.AddWindow("bloc-notes", {1200, 600, 1500, 800}, nullptr, 3);
    Start();
    const std::uint64_t t0 = w.Now();
    game->BiteAt = t0 + 7000;
    w.At(t0 + c.loseAt, [this, other] {
      w.SetForeground(other);
      w.RefuseForeground = true;
    });
    Form1->BotActif = true;
    Form1->LancerCycle();
    EXPECT_EQ(Keys(89, 0).size(), c.casts);
    EXPECT_TRUE(Entries(sim::LogKind::MouseEvent).empty());
    EXPECT_TRUE(Keys(16, 0).empty());
    EXPECT_EQ(Form1->Remarques_Label->Caption(), kStatutPasAuPremierPlan);
    EXPECT_EQ(Trace().back(), kTracePasAuPremierPlan);
    EXPECT_TRUE(Form1->CycleFini);
  }
}

TEST_F(CycleTest, SoakOfRandomScenes) {
  game = AddGame();
  const Handle soft = w.AddCursor(scene::Curseur(0x3060C0, 32, true));
  const Handle hard = game->BobberCursor;
  Start();
  w.CaptureCostMs = 100;
  std::mt19937 rng(20261215);
  const auto pick = [&rng](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
  };
  Form1->BotActif = true;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    w.ClearLog();
    const int bw = pick(1, 70), bh = pick(1, 70);
    const int x = pick(200, 800), y = pick(120, 340);
    game->Bobber = pick(0, 9) == 0 ? TRect{} : TRect{x, y, x + bw, y + bh};
    game->BobberCursor = pick(0, 1) ? soft : hard;
    game->BiteAt = pick(0, 9) == 0 ? std::nullopt : std::optional<std::uint64_t>(w.Now() + pick(2000, 12000));
    game->ThirdArea = pick(0, 4) == 0 ? TRect{x + bw, y, x + bw + 20, y + bh} : TRect{};
    game->ThirdCursor = soft;
    game->Repaint();
    const std::uint64_t start = w.Now();
    Form1->LancerCycle();
    ASSERT_TRUE(Form1->CycleFini) << "cycle " << cycle;
    ASSERT_LT(w.Now() - start, 60000u) << "cycle " << cycle;
    if (cycle % 100 == 99) Trace_Form->Trace_Memo->Clear();
  }
}
