/*
 * Checks how trace lines are composed and how they get from M->Mess to the memo of the trace
 * window. Join turns nine values into one line, which Mess appends to the memo once the window
 * exists. The later tests follow a line through clearing, hiding and large volumes, and finally
 * through a full fishing cycle, where the log's append and display entries are compared in order.
 */
#include <algorithm>

#include "app_fixture.h"

TEST(MessTest, JoinsValuesWithSingleBlanks) {
  const struct {
    std::vector<TVarRec> values;
    std::string line;
  } kCases[] = {
      {{"lancelaligne"}, "lancelaligne"},
      {{"zone gauche ", 512}, "zone gauche  512"},
      {{"zone centrale left et right top bottom ", 480, 1440, 216, 432},
       "zone centrale left et right top bottom  480 1440 216 432"},
      {{"a", 0}, "a 0"},
      {{"a", -7}, "a -7"},
      {{"a", "", "b"}, "a b"},
      {{"", "b"}, " b"},
      {{"trouvé !! "}, "trouvé !! "},
      {{}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<TVarRec> v = c.values;
    while (v.size() < 9) v.emplace_back("");
    EXPECT_EQ(TMessenger::Join(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), c.line);
  }
}

using TraceTest = AppTest;

TEST_F(TraceTest, ShorterFormsFillTheRestWithEmptyTexts) {
  Start();
  M->Mess("x");
  M->Mess("zone droite ", 7);
  M->Mess("z", 1, 2, 3, 4);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"x", "zone droite  7", "z 1 2 3 4"}));
}

TEST_F(TraceTest, LineBeforeTheTraceWindowExistsIsDropped) {
  // The early line is not queued either: it must still be absent after Start.
  M->Mess("trop tôt");
  Start();
  M->Mess("après");
  EXPECT_EQ(Trace(), (std::vector<std::string>{"après"}));
}

TEST_F(TraceTest, ClearStartsAFreshMemo) {
  Start();
  M->Mess("un");
  M->Mess("deux");
  Trace_Form->Button1->Click();
  M->Mess("trois");
  EXPECT_EQ(Trace(), (std::vector<std::string>{"trois"}));
}

TEST_F(TraceTest, ClosedTraceWindowIsHiddenAndStillReceivesLines) {
  Start();
  ASSERT_TRUE(Trace_Form->Visible());
  // Closing this window only hides it, so the memo survives and the application keeps running.
  Trace_Form->Close();
  EXPECT_FALSE(Trace_Form->Visible());
  EXPECT_FALSE(Application->Terminated());
  M->Mess("caché");
  EXPECT_EQ(Trace(), (std::vector<std::string>{"caché"}));
}

TEST_F(TraceTest, KeepsEveryLine) {
  Start();
  for (int i = 0; i < 100000; ++i) M->Mess("ligne", i);
  M->Mess("encore");
  ASSERT_EQ(Trace_Form->Trace_Memo->LineCount(), 100001u);
  EXPECT_EQ(Trace_Form->Trace_Memo->Line(99999), "ligne 99999");
  EXPECT_EQ(Trace_Form->Trace_Memo->Line(100000), "encore");
}

TEST_F(TraceTest, TraceWindowLayout) {
  Start();
  EXPECT_EQ(Trace_Form->Caption(), "Trace");
  EXPECT_EQ(Trace_Form->Button1->Caption(), "clear");
  EXPECT_EQ(Trace_Form->Label10->Caption(), "Label10");
  TRect outer;
  ASSERT_TRUE(desktop::GetWindowRect(Trace_Form->WindowHandle(), outer));
  // With a 1024 x 768 game at the origin the central zone ends at x = 768, so a window starting at
  // 1021 stays clear of the search.
  EXPECT_EQ(outer.Left, 1021);
  EXPECT_EQ(outer.Top, 541);
}

// Every line reaches the trace window's control, and the screen, within a
// quarter of a second of M->Mess, also in the middle of a cycle (the search,
// the bite watch), where no message is handled.
TEST_F(TraceTest, LinesReachTheTraceWindowWithinAQuarterSecondDuringACycle) {
  w.CaptureCostMs = 5;
  // This window puts the left edge of the central zone at -156 + 256 = 100, which is also the
  // bobber's left edge.
  auto game = AddGame({-156, 0, 868, 768});
  game->Bobber = {100, 200, 132, 228};
  game->BiteAt = 9000;
  Start();
  w.At(150, [this] { w.PressHotKey(desktop::kModControl, desktop::kVkF1); });
  PumpUntil(14000);

  std::vector<sim::LogEntry> written, shown;
  for (const auto& e : Entries(sim::LogKind::MemoAppend)) {
    // Lines written in the last half second are left out, since the run could end before their 250
    // ms are over.
    if (e.Time < 13500) written.push_back(e);
  }
  for (const auto& e : Entries(sim::LogKind::MemoShown)) shown.push_back(e);
  const auto screen = Entries(sim::LogKind::Shown);
  ASSERT_GE(written.size(), 14u);
  ASSERT_GE(shown.size(), written.size());
  bool inWatch = false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].Text);
    // Entries are paired by index, so this also requires lines to be displayed in the order they
    // were written, with none skipped.
    EXPECT_EQ(shown[i].Text, written[i].Text);
    EXPECT_LE(shown[i].Time, written[i].Time + 250) << "shown at " << shown[i].Time;
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(),
                            [&](const sim::LogEntry& e) { return e.Time == shown[i].Time; }));
    inWatch = inWatch || written[i].Text == "AttendQueCaMorde";
  }
  // Without this the test could pass on a run that never reached the bite watch, the stretch where
  // no message is handled.
  EXPECT_TRUE(inWatch);
  EXPECT_EQ(Trace_Form->Trace_Memo->LinesShown(), Trace_Form->Trace_Memo->LineCount());
}
