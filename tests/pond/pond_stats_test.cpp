/*
 * Follows the pond's counters into a JSON file and back. StatsToJson turns a PondStats into one
 * line of text and StatsNumber reads single counters out of it. StatsFile puts that line on disk,
 * counts its writes in the sequence and tells when the next one is due. The last test lets a
 * PondHost do the writing, driven by the times passed to Advance.
 */
#include "pond/pond_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pond/pond_host.h"

namespace pond {
namespace {

// Every counter a different value: a field read from another's place shows.
PondStats Counted() {
  PondStats s;
  s.casts = 11;
  s.bobbersShown = 12;
  s.bites = 13;
  s.catches = 14;
  s.earlyHooks = 15;
  s.missedBites = 16;
  s.castTimeouts = 17;
  s.clicksOffBobber = 18;
  s.clicksWithoutShift = 19;
  s.keysReceived = 20;
  s.clicksReceived = 21;
  // Two entries, so that the comma between the elements of a list is covered as well.
  s.biteToClickMs = {250, 300};
  s.inputs = {{5, InputKind::ButtonDown, 1, 640, 480, true}};
  s.bobbers = {{1, 2, 3, 4}};
  return s;
}

TEST(PondStats, EveryCounterReadsBack) {
  const PondStats s = Counted();
  const std::string json = StatsToJson(s, 42);
  // Searching backwards from position 0 can match only at the very start, so the sequence has to
  // be the first member.
  EXPECT_EQ(json.rfind("{\"sequence\":42,", 0), 0u) << json;
  EXPECT_EQ(json.find('\n'), std::string::npos);
  const struct {
    const char* Name;
    std::int64_t Value;
  } kFields[] = {
      {"sequence", 42},
      {"casts", s.casts},
      {"bobbersShown", s.bobbersShown},
      {"bites", s.bites},
      {"catches", s.catches},
      {"earlyHooks", s.earlyHooks},
      {"missedBites", s.missedBites},
      {"castTimeouts", s.castTimeouts},
      {"clicksOffBobber", s.clicksOffBobber},
      {"clicksWithoutShift", s.clicksWithoutShift},
      {"keysReceived", s.keysReceived},
      {"clicksReceived", s.clicksReceived},
  };
  for (const auto& f : kFields) {
    SCOPED_TRACE(f.Name);
    // A missing counter gives nullopt, which equals no number, so it cannot pass for a zero.
    EXPECT_EQ(StatsNumber(json, f.Name), f.Value);
  }
  EXPECT_NE(json.find("\"biteToClickMs\":[250,300]"), std::string::npos);
  EXPECT_NE(
      json.find(
          "\"inputs\":[{\"time\":5,\"kind\":\"buttonDown\",\"code\":1,\"x\":640,\"y\":480,\"shift\":true}]"),
      std::string::npos);
  EXPECT_NE(json.find("\"bobbers\":[[1,2,3,4]]"), std::string::npos);
  // The names inside the lists are not counters.
  EXPECT_EQ(StatsNumber(json, "x"), std::nullopt);
  EXPECT_EQ(StatsNumber(json, "time"), std::nullopt);
  EXPECT_EQ(StatsNumber(json, "nothing"), std::nullopt);
  EXPECT_EQ(StatsNumber("", "casts"), std::nullopt);
}

// Gives each test an empty folder named after it, so files of one test do not disturb another's.
class StatsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) /
              ("pond-stats-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an interrupted run may have left, which would upset the count of files.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The blank and the accented letter make sure that such names work for writing too.
  std::string Path() const { return (folder_ / "pond é.json").string(); }
  std::string Read() const {
    std::ifstream in(folder_ / "pond é.json");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all;
  }

  std::filesystem::path folder_;
};

TEST_F(StatsFileTest, RewrittenWholeWithAGrowingSequence) {
  StatsFile file(Path());
  // Nothing has been written yet, so a write is due at once, even at time 0.
  EXPECT_TRUE(file.Due(0));
  EXPECT_EQ(file.Sequence(), 0u);
  PondStats s = Counted();
  ASSERT_TRUE(file.Write(s, 1000));
  EXPECT_EQ(file.Sequence(), 1u);
  EXPECT_EQ(Read(), StatsToJson(s, 1) + "\n");
  // The period counts from the write at 1000: one millisecond short is too early, the full period
  // is enough.
  EXPECT_FALSE(file.Due(1000 + StatsFile::kPeriodMs - 1));
  EXPECT_TRUE(file.Due(1000 + StatsFile::kPeriodMs));
  s.casts = 99;
  ASSERT_TRUE(file.Write(s, 1500));
  EXPECT_EQ(Read(), StatsToJson(s, 2) + "\n");
  EXPECT_EQ(StatsNumber(Read(), "sequence"), 2);
  EXPECT_EQ(StatsNumber(Read(), "casts"), 99);
  // Only the file itself is left: the partial one was renamed over it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(StatsFileTest, AFileThatCannotBeWritten) {
  // The folder "missing" does not exist, so the file cannot be opened.
  StatsFile file((folder_ / "missing" / "pond.json").string());
  EXPECT_FALSE(file.Write(Counted(), 0));
  // Only writes that succeed raise the sequence.
  EXPECT_EQ(file.Sequence(), 0u);
  // Not tried again at every frame.
  EXPECT_FALSE(file.Due(StatsFile::kPeriodMs - 1));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// The host rewrites the file as the pond runs and once more as it ends.
TEST_F(StatsFileTest, TheHostKeepsItUpToDate) {
  PondHost host(PondOptions{});
  host.Place({{0, 0, 1024, 768}, {8, 31, 1016, 760}});
  // Writes at once, before any Advance, so the file exists with sequence 1 and no casts.
  ASSERT_TRUE(host.KeepStatsIn(Path(), 0));
  EXPECT_EQ(StatsNumber(Read(), "sequence"), 1);
  EXPECT_EQ(StatsNumber(Read(), "casts"), 0);
  host.Key(kCastKey, true, 100);
  for (std::uint64_t t = 0; t <= 2000; t += 16) host.Advance(t);
  // The clock moves in steps of 16 ms and the writes fall 512 ms apart; the next would come at
  // 2048, after the loop has ended.
  EXPECT_EQ(StatsNumber(Read(), "sequence"), 4);  // written at 0, 512, 1024 and 1536
  EXPECT_EQ(StatsNumber(Read(), "casts"), 1);
  EXPECT_EQ(StatsNumber(Read(), "bobbersShown"), 1);
  // This is only 474 ms after the write at 1536, so it does not wait for the period.
  host.WriteStatsNow(2010);
  EXPECT_EQ(StatsNumber(Read(), "sequence"), 5);
}

}  // namespace
}  // namespace pond
