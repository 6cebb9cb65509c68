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

#include "app/bob_wave.h"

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
// ranges that the scene's own motion has not reached of late.
//
// - Rough water moves pixels within the ranges it has shown, or slower than
//   the ranges learn, so it is learnt, not counted.
// - The float's bob and sway are seen through: the ranges are learnt where
//   the float stood, found where it misfits them least, on both axes. Only
//   offsets within the reach it has shown and no further from where it last
//   stood than its measured speed takes it (a bob moves it a pixel at a time,
//   a bite at once); after a wait, as far again as that speed goes.
// - A tilt, and an edge that moves by less than a pixel, are seen through:
//   each pixel is judged against its own ranges and its neighbours'.
// - Rain streaks and glints cross a pixel within a frame or two: each frame
//   judged is the median of the last three frames of the game (new pictures,
//   not captures), which also drops a capture torn between two frames. A
//   streak that lasts longer still crosses a row in a few pixels: only
//   pixels out of range beside another in their row count, and the scene's
//   own widest share, of late, sets the bar.
// - The bar takes a frame's share only once it is kLagMs old, and a pixel
//   that stays out of range is learnt only once it has stood out kHoldMs:
//   a bite that builds over a second neither raises the bar it must pass
//   nor is learnt while it builds.
// - Light that changes over the whole scene changes every pixel by the
//   same ratio: it is measured and taken out of each frame before the frame
//   is judged or learnt, so that the ranges need not widen with it.
// - While the float moves, a share over the bar but under twice it is a bite
//   only if the next frame shows one as well (what the fit missed for one
//   frame is not a bite), on pixels that have stood out for kStandMs (a
//   streak shown over many frames of a fast game still crosses each pixel
//   within a few tens of milliseconds); until then the frame is not learnt.
// - A float that bobs can be followed down a pixel a frame by a small dip,
//   and show no share: where it stands is also found anywhere up or down,
//   and a float that stands well below where its own motion was taking it
//   (the line of its last frames, or the wave fitted to its bob), for a few
//   frames, has been pulled down.
// - A range holds every colour a pixel has shown: where the float tilts and
//   bobs, its edges and bands pass over most of its pixels, and spray the
//   colour of its belly falls within them. The float's own recent pictures
//   (its poses) are kept as well: a frame that none of them shows, where
//   the float stands in each, for a while, is a bite. Their bar is set only
//   by frames at places where they had shown the float already, and comes
//   down a little for a frame after one over it.
// - Each frame is also looked back on, against the poses kept after it, once
//   those span kLookBackMs: a bite that came before the poses' verdict was in
//   full force (the rule's first seconds), or that the poses before it hid,
//   is hooked late, while the fish is still on.
//
// The constants were chosen on pond seed 19 alone (docs/matrix_exam.md).
class BiteRule final : public BiteJudge {
 public:
  // A bite is at least this share of the pixels out of range: between the
  // widest share heavy rain at night reached alone on the tuning seed
  // (2.6 %) and the smallest bite there (a splash on a 32 px float, 3.6 %).
  static constexpr double kMinShare = 0.03;
  // ... and this many times the widest share the scene has reached alone of
  // late; at 2 no idle scene of the tuning seed passed it.
  static constexpr double kFactor = 2.0;
  // A share this many times the bar is a bite at once; under it, while the
  // float moves, the next frame must show one as well. On the tuning scenes
  // the second frame took the early hooks from 1.4 % to 0.3 % of the casts.
  static constexpr double kAtOnceFactor = 2.0;
  // The scene's peak share halves over this long, so that a rain gust does
  // not hide a small bite for good; on the tuning seed, 4 s let heavy rain
  // 3 px wide at night hook early (1 cast in 8), 10 s did not. A peak reached
  // earlier in the watch halves over as long as the rule had watched then:
  // early shares come from ranges still learning the float's motion, and
  // kept for 10 s they held the bar over a dip's share (the tuning scenes:
  // 79.6 % caught, 82.6 % with the shorter half-life).
  static constexpr std::uint64_t kBarHalfLifeMs = 10000;
  // The first frames set up the ranges: until the bar has counted kSettleMs
  // of the scene, from kSettleFrames frames at least (a slow game or a
  // machine held up shows fewer in that time), only a change of most of the
  // capture counts as a bite.
  static constexpr std::uint64_t kSettleMs = 300;
  static constexpr int kSettleFrames = 12;
  static constexpr double kSettleShare = 0.5;
  // How far a colour byte may stray beyond its range before the pixel
  // counts: light that drifts by half over 20 s moves a bright byte by up
  // to 20 levels a second, and a little more where the ranges lag behind.
  // The light is taken out of each frame now, but measured where the float
  // stood a frame before; a smaller margin has not been tried since.
  static constexpr int kMargin = 24;
  // The ranges learn a frame this long after it was seen (half the watch's
  // age before then), so that they keep up with a float that tilts and
  // rain that thickens. At 300 and 500 ms instead, the exam drawn from seed
  // base 8120000 (spent since) was hooked early on 1.7 and 5.6 % of its
  // casts, against 0.5 % at 150 ms, for no more fish.
  static constexpr std::uint64_t kLearnLagMs = 150;
  // The bar takes a frame's share, and the float's reach and speed where it
  // stood, this long after it was seen: longer than half a bite that builds
  // over a second, so that the bar does not rise with one.
  static constexpr std::uint64_t kLagMs = 500;
  // Levels a second by which a range narrows when the scene no longer shows
  // its ends: a range a swell or a streak widened to its full 255 levels
  // closes again within half a minute, the length of a watch.
  static constexpr double kNarrowPerSecond = 8.0;
  // The slowest game shows 10 frames a second: a picture unchanged for two
  // of its frames is the same picture shown again, and counts as a frame.
  // Faster games are measured (FrameIntervalMs).
  static constexpr std::uint64_t kSlowestFrameMs = 100;
  // The float's speed is the farthest it moved within this long: a quarter
  // of a bob over 2 s, where it moves fastest, and five frames even of the
  // slowest game.
  static constexpr std::uint64_t kSpeedWindowMs = 500;
  // A pixel out of range in every frame since it went out is learnt only
  // once it has stood out this long, longer than a bite takes to build:
  // spray that spreads over a second stays out while it builds. On the
  // tuning scenes (three draws) 84.1, 82.7 and 82.7 % caught against 81.6,
  // 80.3 and 79.0 without it, as many hooked early.
  static constexpr std::uint64_t kHoldMs = 1200;
  // A marginal share counts only the pixels out of range for this long
  // without a break: a heavy streak of the tuning scenes, 14 to 28 px long
  // falling 900 to 1500 px a second, lights a pixel for 31 ms at most,
  // however many frames a second show it. On their six draws (the poses'
  // floor at 11 %), 0.33 % of the casts hooked early without it, 0.25 % at
  // 25 ms, 0.18 % at 40 ms (0.8 points fewer caught: droplets of spray that
  // rise a pixel now and then).
  static constexpr std::uint64_t kStandMs = 40;

  // A bite that pulls the float down shows as a jump of where it stands,
  // found anywhere up or down: this many pixels below where its own motion
  // of the last kJumpBaseMs would have taken it (a bob curves away from
  // that line by less than a pixel over a frame, and a position found to
  // the pixel rounds by up to one more). 200 ms: five frames even at 25 a
  // second, and short against a bob's period (1.2 s and more), so that the
  // line follows the bob. Measured against the float's speed instead of
  // that line, the jump hooked early on 2 % of the tuning scenes, with a
  // 5 or 6 px bob whose speed the first seconds had not shown. At 3 px,
  // 1.3 points fewer of their casts were caught (dips of 3 and 4 px), as
  // many hooked early.
  static constexpr double kJumpPx = 2;
  static constexpr std::uint64_t kJumpBaseMs = 200;
  // ... and only if the scene's own frames, over the last kJumpNoiseMs,
  // strayed from that line by at least kJumpLeewayPx less: where the float's
  // place is found only roughly (rain, glints, a steep tilt), more is needed.
  // A jump is judged only once the strays have been measured this long: a
  // 6 px bob at 16 frames a second, just after the rule settled, strayed
  // 2 px from its line before any stray had been counted.
  static constexpr std::uint64_t kJumpNoiseMs = 1500;
  static constexpr double kJumpLeewayPx = 1;
  // ... where the float misfits the ranges at least this many times less
  // than where its motion would have taken it, in every frame for kJumpHoldMs
  // (a dip holds the float down for some 600 ms; a rain streak or a glint
  // that misleads the search for a frame or two does not). Without these
  // three, 1.0 % of the tuning scenes' casts hooked early; with them 0.5 %,
  // as many as without the jump.
  static constexpr double kJumpMisfitRatio = 2;
  static constexpr std::uint64_t kJumpHoldMs = 50;
  // ... or for kJumpHoldFrames frame intervals of the game if shorter: a
  // small dip of a float that bobs is found to the pixel only now and then,
  // and a fast game shows it a few frames in a row, not 50 ms. On the six
  // draws of the tuning scenes, 5 more dips caught, as many hooked early.
  static constexpr std::uint64_t kJumpHoldFrames = 2;
  // Or as far below where the wave of its bob had it (BobWave), fitted
  // every kJumpBaseMs to its places over the last kWaveSpanMs, by
  // kWaveLeewayPx more than the frames strayed from that wave. A dip that
  // comes as the float turns up from its lowest is taken back by the bob
  // within a frame or two, and the line, drawn while the float stood at its
  // lowest, does not see the turn: the wave does. 4 s: longer than the
  // slowest bob of the tuning scenes (3 s); over less, the wave is a smooth
  // curve, judged by its strays as the line is. The leeway, on their six
  // draws, against the line alone: 1 px, 14 more casts caught and 4 more
  // hooked early; 1.25 px, 9 more caught, as many early; 1.5 px, 7 more.
  static constexpr std::uint64_t kWaveSpanMs = 4000;
  static constexpr double kWaveLeewayPx = 1.25;

  // The poses: a frame kept every kPoseEveryMs, over the last kPoseSpanMs,
  // and a frame compared with those at least kLagMs old (a bite that builds
  // over a second is compared with the float before half of it). 40 ms: the
  // fastest bob of the tuning scenes (6 px over 1.2 s) moves the float 1.3 px
  // meanwhile, about what a pose's pixel takes in from its neighbours. 6 s:
  // the poses old enough then span 5.5 s, longer than the longest period of
  // the float's bob, sway or tilt there (3.3 s): each has shown every pose.
  static constexpr std::uint64_t kPoseEveryMs = 40;
  static constexpr std::uint64_t kPoseSpanMs = 6000;
  // A frame is new to the poses when this share of the pixels of its
  // densest band of rows (a third of the capture's), beside another in
  // their row, fits none of them, and kFactor times the widest such share
  // the scene has shown alone of late. A bite shows on part of the float
  // (spray over its lower half, a dip at its top and bottom), rain and
  // glints over the whole capture: the band counts a bite over less of the
  // water around it. On three draws of the tuning scenes, judged from the
  // rule's settling on, a floor of 8 % hooked 0.6 % of the casts early,
  // 11 % 0.27 %, as many as the share of the whole capture with a floor of
  // 5 %, which caught 1.2 points fewer. Judged only from 500 ms
  // after it (six draws), 7 %: 93.3 % caught, 0.28 % early; 8 %: 93.2 and
  // 0.22 %; 9 %: 92.9 and 0.22 %; 11 %: 92.2 and 0.18 %.
  static constexpr double kPoseMinShare = 0.08;
  // ... in every frame for this long: a new pose of the float, one the
  // poses kept had not shown, stood out for some 110 ms on the tuning
  // scenes. Held 100 ms, 0.7 % of their casts hooked early; 200 ms, 0.5 %
  // (as many as without the poses); 300 ms, as many and 1.5 points fewer caught.
  static constexpr std::uint64_t kPoseHoldMs = 200;
  // ... where a frame after one new to the poses is new as well while its
  // share stays over this part of the bar: spray that builds, or droplets
  // that rise off a float that bobs, move the share around the bar from one
  // frame to the next. On the six draws of the tuning scenes, against none:
  // 0.85, 14 more casts caught and 1 more hooked early; 0.75, 18 and 2;
  // 0.65, 21 and 4; 0.5, 21 and 10. Held 150 ms at 0.75, 3 more caught and
  // 3 more early; 250 ms, 7 fewer caught and 4 fewer early.
  static constexpr double kPoseStayFactor = 0.75;
  // ... and for this long after the rule settled, over twice the bar: by
  // then the bar has seen the scene's own shares for a second. On the six
  // draws of the tuning scenes (the floor at 11 %), 0.55 % of the casts
  // hooked early without it, most within 600 ms of settling; with no pose
  // judged at all for 500 ms, 0.33 %, 0.4 points fewer caught (and a splash
  // on a 64 x 52 float missed in four cells of the map); with the bar
  // doubled for 500 ms (the floor at 8 %), 93.6 % caught and 0.25 % early.
  // Since the bar takes only frames at places the poses had shown (below):
  // doubled for 500 ms, 94.5 % and 0.52 %; 750 ms, 94.6 and 0.38 %; 1 s,
  // 94.4 and 0.35 %; 1.5 s, 93.8 and 0.35 %. Settling the whole rule later
  // instead missed bites that came before it had settled.
  static constexpr std::uint64_t kPoseSettleMs = 1000;
  // The poses' bar takes a frame's share only where a pose old enough had
  // the float within this many pixels of where it stands, across and up and
  // down: early in a watch the poses have not yet shown the float's whole
  // bob, and a frame at a place none shows is new to them all for where the
  // float stands, not for what it shows (idle frames of the tuning scenes:
  // 1 % of those at a place shown passed 14 % new to the poses; 1 % of those
  // 2 px away passed 64 %). A bar raised by them hid splashes after it: on
  // the six draws, 94.4 % caught and 0.35 % early, against 93.4 and 0.25 %
  // (the bar doubled for 1 s and the jump held over two frames in both).
  static constexpr int kPoseNearPx = 1;
  // A frame, one every kPoseEveryMs, is judged again as it was against the
  // poses before it, against the poses kept from kLagMs after it, once those
  // span this long: the longest period of the float's own motion on the
  // tuning scenes (a sway over 3.3 s), so that they have shown every pose of
  // it. A bite seen so is hooked some 4 s late, while the fish is on (5 s at
  // the pond). On the six draws of the tuning scenes, against no look back:
  // 55 more casts caught (94.9 to 96.5 %), none more hooked early. Only the
  // frames until the poses' verdict was in full force, 40 more; over 3 s
  // (those frames only), 1 fewer than that; over 3.6 s, 4 more; over some
  // 4.6 s (and a bar a quarter higher), a point fewer: the fish had left.
  static constexpr std::uint64_t kLookBackMs = 3300;

  // Light is measured on pixels bright enough to tell a ratio (the sum of
  // their bytes: at 96, a level is 1 % of it) and whose ranges are narrow
  // (90 levels over three bytes): a wider range has seen an edge or water
  // move, and its ratio says where the float stands more than the light.
  static constexpr float kLightFloor = 96, kLightSpread = 90;
  // Light over a whole scene changes over seconds: a ratio that changes
  // faster than by a quarter a second is the float's motion or a bite (a
  // float that has moved away from where it was measured leaves water there).
  static constexpr double kLightPerSecond = 0.25;

  struct Offset {
    int Dx = 0;
    int Dy = 0;
  };
  // The share of pixels out of range at the offset that fits best.
  struct Fit {
    double Share = 1;
    Offset At;
  };
  using Frame = std::vector<std::uint8_t>;  // red, green, blue of each pixel

  bool Sample(PixelView capture, std::uint64_t elapsedMs) override;

  // Sample's steps, in order. Whether a capture is a new frame of the game
  // (a new picture, or one that has stood for two frames); the frame to
  // judge, the median of the last three; the ranges and the bar learning
  // the frames old enough; the light's change taken out of the frame; the
  // share out of range at the best offset; whether the float jumped down;
  // the share that has stood out kStandMs (MarkOutside, StandingShare);
  // the bar a bite must pass; the share no pose of the float shows, and its
  // own bar; the frame kept as a pose; and the frames looked back on.
  bool TakeFrame(PixelView capture, std::uint64_t elapsedMs);
  Frame FrameToJudge() const;
  void LearnUpTo(std::uint64_t elapsedMs);
  void TakeOutLight(Frame* frame, std::uint64_t elapsedMs);
  Fit OutOfRange(const Frame& frame) const;
  bool Jumped(const Frame& frame, Offset fit, std::uint64_t elapsedMs);
  // Which pixels of the ranges the last share put out, and since when each has stood out.
  std::vector<std::uint8_t> MarkOutside(Offset at, std::uint64_t elapsedMs);
  double StandingShare(const std::vector<std::uint8_t>& out, Offset at, std::uint64_t elapsedMs) const;
  double Threshold() const;
  // The share of the frame (as captured, light and all) that fits none of
  // the poses old enough, each where the float stood in it: the pose it
  // fits best, in its densest band of a third of the rows; and whether one
  // of them had the float within kPoseNearPx of where it stands.
  struct PoseNews {
    double Share = 0;
    bool PlaceShown = false;
  };
  // ... of the poses kept from `posedFrom` to `posedTo`.
  PoseNews NewToPoses(const Frame& frame, Offset fit, std::uint64_t posedFrom, std::uint64_t posedTo) const;
  double PoseThreshold() const;
  void KeepPose(const Frame& frame, Offset fit, std::uint64_t elapsedMs);
  // Whether the frames kept, whose poses after them now span kLookBackMs, show a bite.
  bool LookBack(std::uint64_t elapsedMs);

  // What the rule has measured of the scene.
  // The game's frame interval: the median time between new pictures.
  std::uint64_t FrameIntervalMs() const;
  // The last share of pixels out of range.
  double Share() const { return share_; }
  bool Settled() const;
  // Whether the float has been seen to move.
  bool Moves() const { return speed_.X > 0 || speed_.Y > 0; }

 private:
  // The float's speed, across and up and down, in px a second.
  struct Speed {
    double X = 0;
    double Y = 0;
  };
  // Where a frame at an offset and the ranges overlap: the frame's columns
  // and rows, last ones excluded.
  struct Overlap {
    int FirstX, LastX, FirstY, LastY;
  };
  Overlap OverlapAt(Offset offset) const;
  // The widest share the scene has shown alone: it halves over kBarHalfLifeMs,
  // or over as long as the rule had watched when it was reached if shorter.
  struct Peak {
    double Share = 0;
    std::uint64_t At = 0;
    double When(std::uint64_t at) const;  // as it has decayed by `at`
    void Take(double share, std::uint64_t at);
  };
  // A frame the float showed, kept with each pixel's neighbours' colours
  // (an edge shown a part of a pixel off still fits), and the sums of its
  // rows' colours, to compare the light of two frames over any overlap.
  struct Pose {
    std::uint64_t At;
    Offset Where;
    Frame Low, High;
    std::vector<std::uint32_t> RowSums;  // per row, the sum of Low + High over its first x pixels
  };
  // Frames new to the poses in a row, and since when: a bite once they have
  // lasted kPoseHoldMs; after one of them the bar is kPoseStayFactor of its own.
  struct NewRun {
    bool Before = false;
    std::uint64_t Since = 0;
    double Bar(double bar) const { return Before ? bar * kPoseStayFactor : bar; }
    bool Held(bool isNew, std::uint64_t at);  // with the frame at `at`
  };
  // Where the float stands in a frame, found on the ranges anywhere within its reach.
  Offset PlaceWithinReach(const Frame& frame) const;
  void Restart(int width, int height);
  bool SameAsLast(PixelView capture) const;
  std::uint64_t LearnLagMs() const;
  // The longest the picture stood still before one of the frames judged.
  std::uint64_t Wait() const;
  static bool Stall(std::uint64_t wait);
  // How far from where the search found it the float is looked for.
  int MostOffset() const;
  std::uint64_t LagMs() const;
  void Learn(const Frame& frame, std::uint64_t at, Offset offset, const std::vector<std::uint8_t>& held);
  void Widen();
  void CountIntoBar(double share, std::uint64_t at);
  void Follow(Offset at, std::uint64_t elapsedMs);
  double LightChange(const Frame& frame) const;
  double ShareAt(const Frame& frame, Offset offset) const;
  double MisfitAt(const Frame& frame, Offset offset) const;
  std::size_t CountBesideAnother(int rows, int columns) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> last_;  // the last capture, to tell a new picture
  static constexpr int kKept = 3;
  Frame recent_[kKept];  // the last three frames
  bool seen_ = false;
  int frames_ = 0;                      // frames taken, pictures shown again counted
  std::uint64_t lastFrameMs_ = 0;       // when the last frame was taken
  std::uint64_t lastChangeMs_ = 0;      // when the picture last changed
  std::vector<std::uint64_t> changes_;  // the last intervals between new pictures
  std::uint64_t waits_[3] = {0, 0, 0};  // how long the picture stood still before each of recent_
  struct Pending {
    std::uint64_t At;
    Frame Pixels;
    Offset Where;
    double Share;
    bool Over;                          // over the bar: not followed, and not learnt before the next frame
    bool Counted;                       // the bar takes its share: settled, and no bite
    std::vector<std::uint8_t> Outside;  // which pixels of the ranges it put out of range
    double PoseShare;                   // new to the poses
    bool PoseCounted;                   // the poses' bar takes it
  };
  std::vector<Pending> pending_;  // frames not yet old enough to learn from (pixels learnt: empty)
  std::vector<float> low_, high_;
  std::vector<float> lowNear_, highNear_;  // the ranges of each pixel and its neighbours
  bool learnt_ = false;
  std::uint64_t learntAt_ = 0;
  Offset reachLow_, reachHigh_, lastFit_;
  std::uint64_t lastFitMs_ = 0;
  struct Seen {
    std::uint64_t At;
    Offset Where;
  };
  std::vector<Seen> moves_;  // where the float stood over the last kSpeedWindowMs
  Speed speed_;
  mutable std::vector<std::uint8_t> outside_;  // which pixels are out, at one offset
  std::vector<std::uint64_t> outSince_;        // since when each pixel of the ranges has stood out
  using Place = FloatPlace;
  std::vector<Place> places_;  // where the float stood up or down, frames without a jump
  BobWave wave_;               // ... the wave fitted to them
  std::uint64_t waveFitAt_ = 0;
  struct Stray {
    std::uint64_t At;
    double Px, WavePx;  // from the line, from the wave
  };
  std::vector<Stray> strays_;                     // how far each frame's place strayed from its line
  std::uint64_t straysFrom_ = ~std::uint64_t(0);  // when the first was measured
  Place lineFrom_{}, lineTo_{};                   // the line a jump is measured from, held while it lasts
  bool onLine_ = false;
  std::uint64_t jumpSince_ = 0;  // when the jump began; 0: none
  double share_ = 0;
  bool bite_ = false;
  bool overBefore_ = false;  // the last frame's share was over the bar
  double light_ = 1;         // the light as it stands, against the ranges
  std::uint64_t litAt_ = 0;  // when it was last measured
  Peak peak_;                // the scene's widest share out of range
  Peak posePeak_;            // ... and new to the poses
  std::vector<Pose> poses_;  // oldest first
  NewRun newPoses_;          // the frames judged against the poses before them
  struct Shown {
    std::uint64_t At;
    Frame Pixels;  // as captured
  };
  std::vector<Shown> toLookBack_;                // one every kPoseEveryMs, oldest first
  NewRun lookedBack_;                            // ... the frames looked back on
  std::uint64_t settledAt_ = ~std::uint64_t(0);  // when the rule first settled
  std::uint64_t barFrom_ = 0, barTo_ = 0;        // the first and last frame the bar has counted
  int barFrames_ = 0;
  std::uint64_t lastMs_ = 0;
};
