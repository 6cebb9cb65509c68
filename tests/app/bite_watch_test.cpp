#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/bite_watch.h"
#include "app/watch_record.h"
#include "app_fixture.h"

TEST(BiteMathTest, Averaging) {
  const struct {
    const char* name;
    std::int32_t count, reference, sample, average;
  } kAverages[] = {
      {"second sample", 1, 20000, 20400, 20200},
      {"third sample truncates", 2, 20200, 19800, 20066},
      {"first sample of 22000", 1, 20000, 22000, 21000},
  };
  for (const auto& c : kAverages) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MoyenneReference(c.count, c.reference, c.sample), c.average);
  }
  // Over the first 3 s only.
  TMoyenneDesSommes moyenne(20000);
  moyenne.Ajoute(20400, 0);
  EXPECT_EQ(moyenne.Reference(), 20200);
  moyenne.Ajoute(19800, CONST_DUREEMOYENNE - 1);
  EXPECT_EQ(moyenne.Reference(), 20066);
  moyenne.Ajoute(30000, CONST_DUREEMOYENNE);
  EXPECT_EQ(moyenne.Reference(), 20066);
}

// Red + green + blue of a drawn capture, less `margin` rows and columns on each side.
std::int32_t Somme(const sim::DrawnBitmap& d, int margin) {
  std::uint32_t sum = 0;
  for (int y = margin; y + margin < d.Height; ++y)
    for (int x = margin; x + margin < d.Width; ++x) {
      const std::uint32_t p = d.Pixels[static_cast<std::size_t>(y * d.Width + x)];
      sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
    }
  return static_cast<std::int32_t>(sum);
}

class BiteWatchTest : public AppTest {
 protected:
  std::shared_ptr<scene::Etang> game;
  void SetUpBobber(TRect zone, TRect window = {0, 0, 1024, 768}) {
    game = AddGame(window);
    game->Bobber = {zone.Left, zone.Top, zone.Right + 1, zone.Bottom + 1};
    Start();
    Form1->ZoneBouchon = zone;
  }
  std::size_t Captures(std::uint64_t from) const { return Entries(sim::LogKind::ScreenCapture, from).size(); }
  // A float in a small window, its watches recorded in `folder`, a bite
  // 1.5 s into the next watch; when that watch begins.
  std::uint64_t SetUpRecordedBite(const char* folder) {
    ::setenv("TOLVANK_RECORD_WATCHES", folder, 1);
    SetUpBobber({400, 200, 440, 240}, {350, 150, 500, 300});
    RecordWatchesFromEnvironment(*Form1);
    ::unsetenv("TOLVANK_RECORD_WATCHES");
    w.CaptureCostMs = 5;
    const std::uint64_t from = w.Now();
    game->BiteAt = from + 1500;
    return from;
  }
};

TEST_F(BiteWatchTest, RectanglesUnderTenPixelsAreRefused) {
  const struct {
    const char* name;
    TRect zone;
    bool watched;
  } kCases[] = {
      {"width 9", {400, 200, 409, 230}, false},  {"width 10", {400, 200, 410, 230}, true},
      {"height 9", {400, 200, 430, 209}, false}, {"height 10", {400, 200, 430, 210}, true},
      {"height 0", {400, 200, 430, 200}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetUpBobber(c.zone);
    w.CaptureCostMs = 100;
    const std::uint64_t from = w.Now();
    Form1->AttendQueCaMorde();
    EXPECT_EQ(Trace().back(), "AttendQueCaMorde");
    EXPECT_EQ(Captures(from) > 0, c.watched);
    EXPECT_EQ(Captions("Label11", from).size(), c.watched ? 1u : 0u);
    if (c.watched) {
      EXPECT_EQ(Form1->Label11->Caption(), "w = " + std::to_string(c.zone.Right - c.zone.Left) +
                                               " h = " + std::to_string(c.zone.Bottom - c.zone.Top));
    }
    EXPECT_EQ(w.LiveObjects(), 0u);
  }
}

// A bite at once: the first pass sees it, and the wait ends once a second
// frame has shown it. Here the game paints only on a change, so the picture
// counts again once it has stood for two frames of the slowest game (200 ms):
// the 22nd capture, 10 ms apart.
TEST_F(BiteWatchTest, MovementInTheFirstPassEndsTheWaitTwoFramesLater) {
  SetUpBobber({400, 200, 430, 230});
  w.CaptureCostMs = 10;
  const std::uint64_t from = w.Now();
  game->BiteAt = from + 5;
  Form1->AttendQueCaMorde();
  static_assert(BiteRule::kSlowestFrameMs == 100);
  EXPECT_EQ(Captures(from), 22u);
  EXPECT_EQ(w.Now() - from, 221u);
}

TEST_F(BiteWatchTest, NoMovementGivesUpAfter25Seconds) {
  SetUpBobber({400, 200, 430, 230});
  w.CaptureCostMs = 10;
  const std::uint64_t from = w.Now();
  Form1->AttendQueCaMorde();
  EXPECT_GE(w.Now() - from, 25000u);
  EXPECT_LE(w.Now() - from, 25010u + 25);  // 10 ms and 50 µs a capture
  EXPECT_EQ(w.LiveObjects(), 0u);
  const auto captures = Entries(sim::LogKind::ScreenCapture, from);
  EXPECT_LT(captures.back().Time - captures.front().Time, 25000u + 10);
}

TEST_F(BiteWatchTest, FramesTheBobberOnTheScreenAndShowsEachCapture) {
  SetUpBobber({400, 200, 430, 240});
  w.CaptureCostMs = 10;
  const std::uint64_t from = w.Now();
  game->BiteAt = from + 1000;
  Form1->AttendQueCaMorde();
  const auto blits = Entries(sim::LogKind::ScreenBlit, from);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].X, 400);
  EXPECT_EQ(blits[0].Y, 200);
  EXPECT_EQ(blits[0].X2, 30);
  EXPECT_EQ(blits[0].Y2, 40);
  const auto draws = Entries(sim::LogKind::FormDraw, from);
  ASSERT_EQ(draws.size(), Captures(from) - 1);
  EXPECT_EQ(draws[0].X, 120);
  EXPECT_EQ(draws[0].Y, 240);
  EXPECT_EQ(draws[0].X2, 30);
  EXPECT_EQ(draws[0].Y2, 40);
  const sim::DrawnBitmap* last = w.LastDrawn("Form1", 120, 240);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(draws.back().A, Somme(*last, 0));
  EXPECT_EQ(Form1->Label7->Caption(), std::to_string(Somme(*last, 1)));
}

// The game paints over the red frame at its next frame. The ring the frame
// covers counts neither in the reference nor in any sample, so its going is
// no bite, however much it weighs: here the frame lies on dark water.
TEST_F(BiteWatchTest, TheFrameNeverCountsWhenTheGamePaintsOverIt) {
  SetUpBobber({400, 200, 431, 223});
  game->Water = 0xFF080808;
  game->Bobber = {404, 204, 427, 219};  // water all round inside the capture
  game->Repaint();
  w.CaptureCostMs = 1;
  const std::uint64_t from = w.Now();
  w.At(from + 16, [&] { game->Repaint(); });
  Form1->AttendQueCaMorde();
  EXPECT_GE(w.Now() - from, 25000u) << "the frame's going taken for a bite";
  const sim::DrawnBitmap* last = w.LastDrawn("Form1", 120, 240);
  ASSERT_NE(last, nullptr);
  const std::int32_t interieur = Somme(*last, 1);
  // 104 pixels of the ring, each 255 - 24 brighter in red: far above 5 %.
  EXPECT_GT(104.0 * (255 - 24), 0.05 * Somme(*last, 0)) << "a frame too light to test anything";
  EXPECT_EQ(Form1->Label7->Caption(), std::to_string(interieur));
  EXPECT_EQ(Form1->Label13->Caption(), std::to_string(interieur));
}

TEST_F(BiteWatchTest, FrameStaysOnTheScreenUntilTheGamePaintsAgain) {
  SetUpBobber({400, 200, 430, 240});
  w.CaptureCostMs = 1000;
  Form1->AttendQueCaMorde();
  sim::Screen& screen = w.GetScreen();
  EXPECT_EQ(screen.At(400, 200) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(screen.At(429, 239) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(screen.At(401, 201) & 0xFFFFFFu, game->Float & 0xFFFFFFu);
}

// The watch takes a change for a bite once two of the game's frames show it
// (the median of three captures): a capture torn between two frames is no bite.
TEST_F(BiteWatchTest, ShimmerIsNotABiteButADipIsSeenWithinTwoFrames) {
  SetUpBobber({400, 200, 440, 240}, {350, 150, 500, 300});  // small window: cheap repaints
  Form1->ZoneBouchon = {390, 190, 450, 250};                // water around the float
  game->ShimmerPercent = 4;
  w.CaptureCostMs = 5;
  std::uint64_t from = w.Now();
  Form1->AttendQueCaMorde();
  EXPECT_GE(w.Now() - from, 25000u) << "shimmer taken for a bite";

  from = w.Now();
  game->BiteAt = from + 7000;
  Form1->AttendQueCaMorde();
  const auto captures = Entries(sim::LogKind::ScreenCapture, from);
  ASSERT_GE(captures.size(), 2u);
  EXPECT_GE(captures.back().Time, from + 7000);
  EXPECT_LE(captures.back().Time, from + 7000 + 33 + 5);  // the next frame, and its capture
}

// A recorded watch, replayed to a rule of its own, gives the verdicts the
// watch gave: the bite at its last pass and at no other.
TEST_F(BiteWatchTest, ARecordedWatchReplaysToTheSameVerdicts) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvank-watch-record-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::uint64_t from = SetUpRecordedBite(folder.c_str());
  Form1->AttendQueCaMorde();
  std::string error;
  const auto passes = ReadWatchRecord((folder / "watch-0001.bin").string(), &error);
  ASSERT_TRUE(passes) << error;
  // The rule's first capture at 0 ms; at most a pass a capture.
  EXPECT_LE(passes->size(), Captures(from));
  EXPECT_GT(passes->size(), 100u);
  EXPECT_EQ(passes->front().ElapsedMs, 0u);
  EXPECT_GE(passes->back().ElapsedMs, 1500u);
  BiteRule replay;
  for (std::size_t i = 0; i < passes->size(); ++i) {
    EXPECT_EQ(replay.Sample((*passes)[i].View(), (*passes)[i].ElapsedMs), i + 1 == passes->size()) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "watch-0002.bin"));
  std::filesystem::remove_all(folder);
}

TEST(WatchRecordTest, ReadsBackWhatWasWrittenAndRefusesWhatIsNoRecord) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tolvank-watch-record-read.bin";
  // A pass of 3 x 2 out of rows 4 words apart; the same picture again in
  // the same millisecond (left out) and later (a repeat); then one of 1 x 1.
  const std::uint32_t pixels[8] = {1, 2, 3, 99, 0xFF102030u, 5, 6, 99};
  WatchWriter writer;
  ASSERT_TRUE(writer.Append(path.string(), true, {pixels, 3, 2, 4}, 0));
  ASSERT_TRUE(writer.Append(path.string(), false, {pixels, 3, 2, 4}, 0));
  ASSERT_TRUE(writer.Append(path.string(), false, {pixels, 3, 2, 4}, 9));
  ASSERT_TRUE(writer.Append(path.string(), false, {pixels + 4, 1, 1, 1}, 17));
  std::string error;
  const auto passes = ReadWatchRecord(path.string(), &error);
  ASSERT_TRUE(passes) << error;
  ASSERT_EQ(passes->size(), 3u);
  EXPECT_EQ((*passes)[0].Pixels, (std::vector<std::uint32_t>{1, 2, 3, 0xFF102030u, 5, 6}));
  EXPECT_EQ((*passes)[1].ElapsedMs, 9u);
  EXPECT_EQ((*passes)[1].Pixels, (*passes)[0].Pixels);
  EXPECT_EQ((*passes)[2].ElapsedMs, 17u);
  EXPECT_EQ((*passes)[2].Pixels, (std::vector<std::uint32_t>{0xFF102030u}));

  const struct {
    const char* name;
    std::size_t keep;  // bytes of the record kept; 0: a file written here
    const char* error;
  } kCases[] = {
      {"other bytes", 0, "is no watch record"},
      {"cut within a pass", 8 + 16 + 5 * 4, "ends within a pass"},
      {"cut within a header", 8 + 16 + 6 * 4 + 16 + 10, "ends within a pass"},
      {"a pass 3 wide and 0 high", 0, "holds a pass of an impossible size"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path cut = path.string() + ".cut";
    if (c.keep == 0 && std::string(c.error) == "is no watch record") {
      std::FILE* f = std::fopen(cut.c_str(), "wb");
      std::fputs("P6 3 2 255\n", f);
      std::fclose(f);
    } else if (c.keep == 0) {
      // A header, then a pass 3 wide and 0 high: pixels of no rows.
      const unsigned char flat[] = {'T', 'V', 'K', 'W', 1, 0, 0, 0, 5, 0, 0, 0,
                                    0,   0,   0,   0,   3, 0, 0, 0, 0, 0, 0, 0};
      std::FILE* f = std::fopen(cut.c_str(), "wb");
      std::fwrite(flat, 1, sizeof flat, f);
      std::fclose(f);
    } else {
      std::filesystem::copy_file(path, cut, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::resize_file(cut, c.keep);
    }
    EXPECT_FALSE(ReadWatchRecord(cut.string(), &error));
    EXPECT_EQ(error, c.error);
    std::filesystem::remove(cut);
  }
  EXPECT_FALSE(ReadWatchRecord((path.string() + ".none"), &error));
  EXPECT_EQ(error, "cannot be opened");
  std::filesystem::remove(path);
}

// A folder that cannot be written: said once, and the watch goes on.
TEST_F(BiteWatchTest, AnUnwritableRecordFolderIsSaidOnceAndTheWatchGoesOn) {
  const std::uint64_t from = SetUpRecordedBite("/nonexistent/tolvank-watches");
  testing::internal::CaptureStderr();
  Form1->AttendQueCaMorde();
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "tolvank: cannot write the watch record in \"/nonexistent/tolvank-watches\": recording stopped\n");
  EXPECT_LT(w.Now() - from, 2000u) << "the bite not seen";
}
