// The automation left on for an hour while the game is absent or behind
// another window: the main window, the status line, the trace and the
// taskbar stay quiet, nothing is sent, and fishing resumes as soon as it can.
#include <functional>
#include <iostream>

#include "app_fixture.h"

namespace {

constexpr std::uint64_t kHeure = 3600ull * 1000;
constexpr std::uint64_t kTick = 100;

}  // namespace

// Holds the scripted game and a second window that can cover it, with helpers that cut the
// simulation's log into time ranges. All ranges include their start and exclude their end, so the
// hour of waiting and the time after it share no entry.
class WaitingTest : public AppTest {
 protected:
  std::shared_ptr<scene::Etang> game;
  Handle gameWindow = 0;
  Handle other = 0;

  void OpenGame(bool inFront) {
    // With inFront false the other window is brought forward, so it must have been added before
    // this call.
    game = AddGame();
    gameWindow = desktop::FindWindowA(nullptr, "World of Warcraft");
    w.SetForeground(inFront ? gameWindow : other);
  }

  std::vector<sim::LogEntry> Between(sim::LogKind kind, std::uint64_t from, std::uint64_t to) const {
    std::vector<sim::LogEntry> found;
    for (const auto& e : Entries(kind, from)) {
      if (e.Time < to) found.push_back(e);
    }
    return found;
  }

  // The status line's new texts in [from, to): a caption set again unchanged is no change.
  std::vector<std::string> StatusChanges(std::uint64_t from, std::uint64_t to) const {
    // The walk starts at the beginning of the log, not at from, to know which text was already
    // showing. A status set before the range and merely repeated inside it is therefore not
    // reported, which is why the case with the game absent expects no change.
    std::string shown;
    std::vector<std::string> changes;
    for (const auto& e : Entries(sim::LogKind::LabelCaption)) {
      if (e.Name != "Remarques_Label" || e.Time >= to || e.Text == shown) continue;
      shown = e.Text;
      if (e.Time >= from) changes.push_back(e.Text);
    }
    return changes;
  }

  // Trace lines in [from, to), the hotkey's own aside.
  std::vector<std::string> TraceLines(std::uint64_t from, std::uint64_t to) const {
    std::vector<std::string> lines;
    for (const auto& e : Between(sim::LogKind::MemoAppend, from, to)) {
      if (e.Text != "Toggle Actif") lines.push_back(e.Text);
    }
    return lines;
  }

  static std::uint64_t ShortestGap(const std::vector<sim::LogEntry>& entries) {
    // With fewer than two entries there is no gap, and the maximum lets the minimum-distance
    // checks pass.
    std::uint64_t gap = UINT64_MAX;
    for (std::size_t i = 1; i < entries.size(); ++i)
      gap = std::min(gap, entries[i].Time - entries[i - 1].Time);
    return gap;
  }
};

TEST_F(WaitingTest, AnHourWithoutTheGameInFrontIsQuietAndFishingResumes) {
  const std::string absent = "pas de fenetre Wow Détectée";
  const struct {
    const char* name;
    bool gameAtStart;
    // Scripted within the hour (minutes after switching on), then at its end.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> during;
    // The actions capture this and read the members when they run, so one table serves every case
    // although SetUp renews the desktop in between.
    std::function<void()> back;
    std::vector<std::string> statuses;
    std::vector<std::string> traces;
    // The last case expects three repaints because its two status changes come 20 and 40 minutes
    // after switching on, well apart from that moment.
    std::size_t repaints;
    // The bounds are the waiting time divided by the delay between requests, give or take one for
    // the ends of the range. In the last case the game is open only from minute 20 to 40, a third
    // of the hour.
    std::size_t leastRequests, mostRequests;
    // Where the game is brought to the front, the next tick can cast. Where only the refusal is
    // lifted, the game is still behind and the program has to reach its next request first, hence
    // the added delay.
    std::uint64_t castWithin;  // from the end of the hour to the cast
  } kCases[] = {
      {"game absent", false, {}, [this] { OpenGame(true); }, {}, {}, 1, 0, 0, kTick},
      {"game behind, the desktop refuses the foreground",
       true,
       {},
       [this] { w.SetForeground(gameWindow); },
       {kStatutPasAuPremierPlan},
       {kTracePasAuPremierPlan},
       1,
       kHeure / CONST_DELAIDEMANDEPREMIERPLAN - 1,
       kHeure / CONST_DELAIDEMANDEPREMIERPLAN + 1,
       kTick},
      {"game behind, until the desktop grants the foreground",
       true,
       {},
       [this] { w.RefuseForeground = false; },
       {kStatutPasAuPremierPlan},
       {kTracePasAuPremierPlan},
       1,
       kHeure / CONST_DELAIDEMANDEPREMIERPLAN - 1,
       kHeure / CONST_DELAIDEMANDEPREMIERPLAN + 1,
       CONST_DELAIDEMANDEPREMIERPLAN + kTick},
      {"game absent, started behind, closed again",
       false,
       {{20, [this] { OpenGame(false); }}, {40, [this] { w.CloseWindow(gameWindow); }}},
       [this] { OpenGame(true); },
       {kStatutPasAuPremierPlan, absent},
       {kTracePasAuPremierPlan},
       3,
       kHeure / 3 / CONST_DELAIDEMANDEPREMIERPLAN - 1,
       kHeure / 3 / CONST_DELAIDEMANDEPREMIERPLAN + 1,
       kTick},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    other = w.AddWindow("bloc-notes", {1200, 600, 1500, 800}, nullptr, 3);
    // Start comes before the game is opened, so in every case the status line begins with the
    // missing-window text.
    Start();
    if (c.gameAtStart) OpenGame(false);
    w.SetForeground(other);
    w.RefuseForeground = true;
    const std::uint64_t on = w.Now() + 10;
    // The extra 1037 ms is not a multiple of the 100 ms tick, so the game comes back between two
    // ticks as counted from on.
    const std::uint64_t end = on + kHeure + 1037;
    w.At(on, [this] { w.PressHotKey(desktop::kModControl, desktop::kVkF1); });
    for (const auto& [minutes, action] : c.during) w.At(on + minutes * 60 * 1000, action);
    w.At(end, c.back);
    PumpUntil(end);
    // If the hotkey had not switched the automation on, the checks for quiet below would pass
    // without proving anything.
    ASSERT_TRUE(Form1->BotActif);

    // The hour of waiting.
    auto repaints = Between(sim::LogKind::FormRepaint, on, end);
    // The log holds repaints of other forms too; only those of the main window are limited here.
    std::erase_if(repaints, [](const sim::LogEntry& e) { return e.Name != "Form1"; });
    EXPECT_EQ(repaints.size(), c.repaints);
    EXPECT_GE(ShortestGap(repaints), 2000u);
    EXPECT_EQ(StatusChanges(on, end), c.statuses);
    EXPECT_EQ(TraceLines(on, end), c.traces);
    const auto requests = Between(sim::LogKind::Foreground, on, end);
    EXPECT_GE(requests.size(), c.leastRequests);
    EXPECT_LE(requests.size(), c.mostRequests);
    EXPECT_GE(ShortestGap(requests), CONST_DELAIDEMANDEPREMIERPLAN);
    for (const auto& r : requests) EXPECT_EQ(r.A, 0) << "granted at " << r.Time;
    EXPECT_TRUE(Between(sim::LogKind::KeyEvent, on, end).empty());
    EXPECT_TRUE(Between(sim::LogKind::MouseEvent, on, end).empty());
    EXPECT_TRUE(Between(sim::LogKind::PointerMove, on, end).empty());

    // The game can be fished again: the cast follows, as in any cycle.
    PumpUntil(end + c.castWithin + 500);
    const auto casts = Between(sim::LogKind::MemoAppend, end, UINT64_MAX);
    ASSERT_FALSE(casts.empty());
    EXPECT_EQ(casts[0].Text, "lancelaligne");
    EXPECT_LE(casts[0].Time, end + c.castWithin);
    ASSERT_FALSE(StatusChanges(end, UINT64_MAX).empty());
    EXPECT_EQ(StatusChanges(end, UINT64_MAX)[0], "Lancer de la ligne : touche y");
    const auto keys = Between(sim::LogKind::KeyEvent, end, UINT64_MAX);
    ASSERT_FALSE(keys.empty());
    // 89 is the virtual-key code of Y, the key the status line names.
    EXPECT_EQ(keys[0].A, 89);
    EXPECT_EQ(keys[0].Time, casts[0].Time + 200);
    // The log shows that the key was sent; the scene's own list shows that it arrived at the game
    // window.
    ASSERT_FALSE(game->Inputs.empty());
    EXPECT_EQ(game->Inputs[0].Code, 89u) << "the cast key reached the game";
    EXPECT_EQ(Between(sim::LogKind::Foreground, end, keys[0].Time).size(), 1u)
        << "one request brings the game forward for the cast";
    std::cout << c.name << ": in the hour " << repaints.size() << " window repaints, "
              << StatusChanges(on, end).size() << " status changes, " << TraceLines(on, end).size()
              << " trace lines, " << requests.size() << " foreground requests (at least "
              << (requests.size() > 1 ? ShortestGap(requests) : 0) << " ms apart); cast "
              << casts[0].Time - end << " ms after the game could be fished again\n";
  }
}
