// What the bite watch decides from its captures: whether the float's pixels
// show a bite, or only the scene's own motion (the float's bob, the water,
// rain, the light changing).
//
// A judge is fed every capture of one watch, in order, with the time since
// the watch began, and answers true once it sees a bite. The watch asks the
// program's judge, BiteRule; the catch-rate matrix replays the same captures
// to the same judge and to the ones it compares it with.
#pragma once

#include <cstdint>
#include <vector>

// A capture's pixels: 0xAARRGGBB words (alpha ignored), rows `Stride` words apart.
struct PixelView {
  const std::uint32_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
};

// Whether a bobber zone (its width and height, as the search delimited it)
// is big enough to watch: a smaller capture could never show a bite, and the
// cycle does not hook a bobber it could not watch.
bool ZoneSurveillable(std::int64_t largeur, std::int64_t hauteur);

class BiteJudge {
 public:
  virtual ~BiteJudge() = default;
  // One capture, `elapsedMs` after the watch began; true: a bite.
  virtual bool Sample(PixelView capture, std::uint64_t elapsedMs) = 0;
};

// The program's rule. Each pixel keeps the range of colours the scene has
// shown it over the watch (a range that narrows again slowly, so that what
// has passed stops counting); a bite is a share of the pixels out of their
// ranges that the scene's own motion never reached while the watch learnt it.
//
// - Rough water and drifting light move pixels within the ranges they have
//   shown, or slower than the ranges learn, so they are learnt, not counted.
// - The float's bob is seen through: the ranges are learnt where the float
//   stood, and a capture is compared at the vertical shifts next to those the
//   float has shown (a bob moves it a pixel at a time, a bite at once).
// - Rain streaks and glints cross a pixel within a frame or two: each
//   capture is first the median of the last three frames, which also drops
//   a capture torn between two frames. A streak that lasts longer still
//   crosses a row in one pixel: only pixels out of range beside another in
//   their row count.
// - A bite is compared with the scene as it was a moment before, so a bite
//   that builds over a few frames stands out as much as a sudden one.
class BiteRule final : public BiteJudge {
 public:
  // A bite is at least this share of the pixels out of range, and at least
  // kFactor times the widest share the scene has reached alone.
  static constexpr double kMinShare = 0.03;
  static constexpr double kFactor = 2.0;
  // The first captures set up the ranges: until kSettleMs only a change of
  // most of the capture counts as a bite.
  static constexpr std::uint64_t kSettleMs = 300;
  // ... and until this many frames have come (a game or a machine held up
  // shows fewer in that time).
  static constexpr int kSettleFrames = 12;
  static constexpr double kSettleShare = 0.5;
  // How far a colour byte may stray beyond its range before the pixel counts.
  static constexpr int kMargin = 24;
  // The ranges are made of captures at least this old.
  static constexpr std::uint64_t kLagMs = 150;
  // Levels a second by which a range narrows when the scene no longer shows its ends.
  static constexpr double kNarrowPerSecond = 8.0;
  // A picture unchanged for this long counts as another frame: a game that
  // paints only on a change still fills the median. Longer than a frame of
  // a game at 25 frames a second, so that no frame counts twice.
  static constexpr std::uint64_t kRepeatMs = 40;
  // How far the float may stand above or below where the ranges learnt it
  // (twice its bob): so far the rule sees through.
  static constexpr int kMaxShift = 6;
  // A bob moves the float a pixel in no less than this: a frame that comes
  // after the picture stood still longer (a game or a machine held up) may
  // find it a pixel further for each such wait.
  static constexpr std::uint64_t kWaitMsPerPx = 100;

  bool Sample(PixelView capture, std::uint64_t elapsedMs) override;

  // The last share of pixels out of range, and what a bite needs now.
  double Share() const { return share_; }
  double Threshold() const;
  bool Settled() const { return lastMs_ >= kSettleMs && frames_ >= kSettleFrames; }

 private:
  using Frame = std::vector<std::uint8_t>;  // red, green, blue of each pixel
  void Restart(int width, int height);
  bool SameAsLast(PixelView capture) const;
  void Median(Frame& into) const;
  // The share of pixels out of range at the vertical shift that fits best.
  struct Fit {
    double Share;
    int Shift;
  };
  void Learn(const Frame& frame, std::uint64_t at, int shift);
  Fit OutOfRange(const Frame& frame) const;
  std::size_t CountBesideAnother(int rows) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> last_;  // the last capture, to tell a new frame
  Frame recent_[3];                  // the last three different captures
  int recentCount_ = 0;
  std::uint64_t lastFrameMs_ = 0;
  int frames_ = 0;                      // frames seen, repeats counted
  std::uint64_t lastChangeMs_ = 0;      // when the picture last changed
  std::uint64_t waits_[3] = {0, 0, 0};  // how long it stood still before each of recent_
  int recentNext_ = 0;
  struct Pending {
    std::uint64_t At;
    Frame Pixels;
    int Shift;
  };
  std::vector<Pending> pending_;  // medians not yet old enough to learn from
  std::vector<float> low_, high_;
  bool learnt_ = false;
  int shiftsSeen_[2] = {0, 0};  // the float's lowest and highest shift so far
  std::uint64_t learntAt_ = 0;
  mutable std::vector<std::uint8_t> outside_;  // which pixels are out, at one shift
  double share_ = 0;
  double sceneShare_ = 0;  // the widest share seen while learning
  std::uint64_t lastMs_ = 0;
};
