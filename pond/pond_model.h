// The practice pond: a small, deterministic model of the game's fishing as
// the tool meets it from the outside. A cast key throws the line, a bobber
// shows somewhere in the central part of the window, the cursor changes over
// it, a fish bites (the bobber dips and splashes) and a shift + right click on
// it lands the catch. Its hosts (a window on the simulated desktop, a Win32
// window in pond.exe, an X11 window in the native pond) feed it time, keys and
// clicks through PondHost and show what Render paints.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/types.h"

namespace pond {

inline constexpr std::uint8_t kCastKey = 0x59;   // virtual key of Y
inline constexpr std::uint8_t kShiftKey = 0x10;  // virtual key of either shift key

// As a game at 60 frames per second, the hosts paint the whole scene anew
// this often, so that whatever else was drawn over it lasts one frame at most.
// That is the pond's default; `PondOptions::FramesPerSecond` sets another.
inline constexpr int kFrameMs = 16;
inline constexpr int kDefaultFramesPerSecond = 60;

// The light of the scene, as players meet it at different hours and places.
enum class Scene {
  Dusk,   // dark teal water, the float in full colour
  Night,  // dark: near-black water, the float in shadow
  Day,    // light: pale, sunlit water
};

// How the water moves: a quiet shimmer, or waves of more contrast and a
// larger scale with glints of light crossing them.
enum class Water { Calm, Rough };
// Streaks of rain drawn over the whole scene, the float included.
enum class Rain { None, Light, Heavy };
// How a bite shows. A plunge pulls the float under by most of its height in a
// ring of foam; a dip jerks it down by a quarter of its height (3 px at
// least, or `PondOptions::DipPx`) for about 600 ms, then it floats again
// while the fish stays on; a splash throws white spray over its lower half
// for about 500 ms and leaves it where it is, changing only a tenth to a
// fifth of its pixels. A flash turns the float pale where it floats, every
// pixel of it, while the fish stays on. Two build up: a sink lowers the float
// by a third of its height over 800 ms and keeps it there while the fish
// stays on; a spread grows spray from nothing over its lower half in about
// a second, and the spray stays while the fish stays on.
enum class BiteStyle { Plunge, Dip, Splash, Flash, Sink, Spread };
inline constexpr int kDipMs = 600;
inline constexpr int kSplashMs = 500;
inline constexpr int kSinkMs = 800;
inline constexpr int kSpreadMs = 1000;
// The float's sideways drift and its tilt, each on a period of its own, apart
// from the bob's and from each other, so that the three never keep step.
inline constexpr int kSwayPeriodMs = 3300;
inline constexpr int kRockPeriodMs = 2700;

struct PondOptions {
  std::uint32_t Seed = 1;
  int BobberWidth = 48;
  int BobberHeight = 40;
  int CastDelayMs = 1000;     // cast key to bobber shown
  int BiteDelayMinMs = 7000;  // bobber shown to bite, drawn per cast
  int BiteDelayMaxMs = 10000;
  int BiteWindowMs = 5000;    // how long the fish stays on
  int CastTimeoutMs = 25000;  // a cast ends on its own after this
  Scene Light = Scene::Dusk;
  // The scene's conditions. Their effects are drawn from hashes of the seed,
  // the time and the place, never from the casts' random stream: the same
  // casts come with or without them. The defaults are the still pond.
  int BobAmplitudePx = 0;  // the float's idle rise and fall, up and down from its place
  int BobPeriodMs = 2000;
  Water Waves = Water::Calm;
  Rain Rainfall = Rain::None;
  int LightDriftPercent = 0;  // the scene darkens by this much and back again
  int LightDriftPeriodMs = 20000;
  int CursorMarginPx = 0;  // the bobber cursor shows this far beyond the float on each side
  BiteStyle Bite = BiteStyle::Plunge;
  int DipPx = 0;  // how far a dip pulls the float down; 0: a quarter of its height, 3 px at least
  int FramesPerSecond = kDefaultFramesPerSecond;  // how often the hosts paint a frame
  int SwayPx = 0;                                 // the float's drift to either side of its place
  int RockDegrees = 0;                            // the float's tilt to either side
  int RainWidthPx = 1;                            // rain streaks this wide; wider than 1 px, with soft edges
  int GlintsPerFrame = 0;                         // bright specks on the water, each for one frame only
  friend bool operator==(const PondOptions&, const PondOptions&) = default;
};

enum class PondState { Idle, Casting, Waiting, Biting };
enum class CursorKind { Ordinary, Bobber };
enum class InputKind { KeyDown, KeyUp, ButtonDown, ButtonUp };
enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

struct InputEvent {
  std::uint64_t Time = 0;
  InputKind Kind = InputKind::KeyDown;
  int Code = 0;  // virtual key, or MouseButton
  int X = 0;     // client position of a button event
  int Y = 0;
  bool Shift = false;  // shift held, for button events
};

struct PondStats {
  int casts = 0;
  int bobbersShown = 0;
  int bites = 0;
  int catches = 0;
  int earlyHooks = 0;
  int missedBites = 0;
  int castTimeouts = 0;
  int clicksOffBobber = 0;
  int clicksWithoutShift = 0;  // right press on the bobber with shift up: no hook
  int keysReceived = 0;        // key-downs of any key
  int clicksReceived = 0;      // button presses of any button
  std::vector<std::uint64_t> biteToClickMs;
  std::vector<InputEvent> inputs;
  std::vector<TRect> bobbers;  // each bobber shown, client coordinates
};

// The scene called "dusk", "night" or "day", as the hosts' options name it.
std::optional<Scene> SceneNamed(std::string_view name);
// The water called "calm" or "rough"; the rain called "none", "light" or "heavy".
std::optional<Water> WaterNamed(std::string_view name);
std::optional<Rain> RainNamed(std::string_view name);
// The bite called "plunge", "dip", "splash", "flash", "sink" or "spread".
std::optional<BiteStyle> BiteStyleNamed(std::string_view name);

// The time between two frames the hosts paint, in whole milliseconds: 16 ms
// at 60 frames a second, as the pond has always painted.
int FrameIntervalMs(const PondOptions& options);
// The number of the frame that shows at `t` ms: frame k from k * 1000 / N ms
// on, so that N frames fill every second even where 1000 / N is no whole number.
std::uint64_t FrameAt(const PondOptions& options, std::uint64_t t);

// The bobber cursor: 0xAARRGGBB pixels with straight (not premultiplied)
// per-pixel alpha and soft edges, and a mask (true: fully transparent).
struct CursorPixels {
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  std::vector<std::uint32_t> Pixels;
  std::vector<bool> Mask;
};
const CursorPixels& BobberCursorImage();

class PondModel {
 public:
  explicit PondModel(const PondOptions& options);

  // Client size and the zone (client coordinates, Right/Bottom exclusive)
  // that the whole bobber must lie in.
  void SetGeometry(int clientWidth, int clientHeight, const TRect& zone);

  // Moves the model's clock forward to `now` (never backward).
  void Update(std::uint64_t now);

  void KeyDown(std::uint8_t vk, std::uint64_t now);
  void KeyUp(std::uint8_t vk, std::uint64_t now);
  void ButtonDown(MouseButton button, int x, int y, bool shift, std::uint64_t now);
  void ButtonUp(MouseButton button, int x, int y, bool shift, std::uint64_t now);

  CursorKind CursorAt(int x, int y) const;

  // Paints the client area as it looks at `now` (the state is the one of the
  // last Update). Pixels are 0xAARRGGBB.
  void Render(std::uint32_t* pixels, int width, int height, int strideInPixels, std::uint64_t now);

  PondState State() const { return state_; }
  bool BobberShown() const { return state_ == PondState::Waiting || state_ == PondState::Biting; }
  // The float's rectangle as it stands at the last Update (it bobs and
  // sways), client coordinates, Right/Bottom exclusive.
  TRect BobberRect() const;
  // Where the bobber cursor shows: the float's rectangle and the cursor
  // margin around it. A right click anywhere in it reaches the float, as in
  // a game, where the cursor changes exactly where a click takes the object.
  TRect CursorArea() const;
  // Time of the next state change on its own (a bite, an end); 0 when idle.
  std::uint64_t NextEventTime() const;
  // Changes whenever the picture changes other than by the scene's own
  // motion (the water, the float's bob, the rain, the light).
  std::uint64_t Version() const { return version_; }
  const PondStats& Stats() const { return stats_; }
  const PondOptions& Options() const { return options_; }
  std::uint64_t Now() const { return now_; }

 private:
  void StartCast(std::uint64_t now);
  void EndCast();
  void ShowBobber(std::uint64_t now);
  int Draw(int lo, int hi);  // seeded integer in [lo, hi]
  bool OnBobber(int x, int y) const;
  int BobAt(std::uint64_t t) const;      // the float's offset down from its place
  int SwayAt(std::uint64_t t) const;     // its offset to the right
  double TiltAt(std::uint64_t t) const;  // its tilt, radians, clockwise
  void BuildWater(int width, int height);
  void DrawWater(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawGlints(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawFloat(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawPlungeFoam(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawSpray(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawSpread(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawSpecks(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  // How far a bite has pulled the float down at `now`.
  int BiteDip(std::uint64_t now) const;
  void DrawRain(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;
  void DrawLight(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) const;

  PondOptions options_;
  std::mt19937 rng_;
  PondState state_ = PondState::Idle;
  std::uint64_t now_ = 0;
  std::uint64_t castStart_ = 0;
  std::uint64_t shownAt_ = 0;
  std::uint64_t biteAt_ = 0;
  TRect bobber_{};        // where the float was shown, before its bob
  double bobPhase_ = 0;   // where in its bob the float starts, 0 to 1
  double swayPhase_ = 0;  // and in its sway and its tilt
  double rockPhase_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TRect zone_{};
  std::uint64_t version_ = 0;
  PondStats stats_;

  // Water rows, one table per colour band (and, on rough water, per swell
  // level), each a wave period longer than a row so that a shifted row is a
  // plain copy.
  int waterWidth_ = 0;
  int waterHeight_ = 0;
  std::vector<std::vector<std::uint32_t>> waterBands_;
};

}  // namespace pond
