// A small scripted game window for the scenario tests: plain water, a bobber
// rectangle over which another cursor shows, and a bite that changes its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/sim/world.h"

namespace scene {

// A cursor of one colour, opaque inside, with a soft alpha edge when `soft`.
inline sim::CursorImage Curseur(std::uint32_t rgb, int size = 32, bool soft = false) {
  sim::CursorImage image;
  image.Width = image.Height = size;
  image.HasAlpha = soft;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool inside = x < size * 3 / 4 && y < size * 3 / 4;
      const bool edge = !inside && x < size * 3 / 4 + 2 && y < size * 3 / 4 + 2;
      std::uint32_t alpha = inside ? 255u : (edge ? 96u : 0u);
      if (!soft) alpha = inside ? 255u : 0u;
      image.Color.push_back((alpha << 24) | (soft ? (rgb & 0xFFFFFFu) : (inside ? rgb & 0xFFFFFFu : 0u)));
      image.Mask.push_back(alpha == 0);
    }
  }
  return image;
}

// A two-colour cursor (masks only): a white block of w x h at the top left,
// transparent elsewhere, as the system draws it through its AND and XOR masks.
inline sim::CursorImage CurseurDeuxCouleurs(int w, int h, int size = 32) {
  sim::CursorImage image;
  image.Width = image.Height = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool inside = x < w && y < h;
      image.Mask.push_back(!inside);
      image.Xor.push_back(inside);
    }
  }
  return image;
}

inline bool Inside(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

struct Input {
  std::uint64_t Time;
  bool IsKey;
  std::uint32_t Code;  // virtual key or mouse flags
  bool Down;
  TPoint At;
};

class Etang : public sim::WindowContent {
 public:
  TRect Window{0, 0, 1024, 768};
  TRect Bobber{};  // screen rectangle, Right/Bottom exclusive; empty: none
  Handle BobberCursor = 0;
  Handle OrdinaryCursor = 0;  // elsewhere; 0: the standard arrow
  TRect ThirdArea{};          // where a third cursor shows
  Handle ThirdCursor = 0;
  std::uint32_t Water = 0xFF203850;
  std::uint32_t Float = 0xFFD02020;
  std::optional<std::uint64_t> BiteAt;  // the float turns white and dips from then on
  int ShimmerPercent = 0;               // plain-water brightness wobble, frame to frame
  std::vector<Input> Inputs;

  bool Paint(sim::Screen& screen, const TRect& rect, std::uint64_t now) override {
    const bool biting = BiteAt && now >= *BiteAt;
    const std::uint64_t frame = now / 33;
    if (painted_ && biting == paintedBiting_ && (ShimmerPercent == 0 || frame == paintedFrame_)) return false;
    painted_ = true;
    paintedBiting_ = biting;
    paintedFrame_ = frame;
    std::uint32_t water = Water;
    if (ShimmerPercent != 0 && frame % 2 == 1) {
      const std::uint32_t b = (water & 0xFF) * static_cast<std::uint32_t>(100 + ShimmerPercent) / 100;
      water = (water & 0xFFFFFF00u) | (b > 255 ? 255 : b);
    }
    screen.Fill(rect, water);
    if (Bobber.Right > Bobber.Left) {
      TRect f = Bobber;
      if (biting) f.Top += (Bobber.Bottom - Bobber.Top) / 2;
      screen.Fill(f, biting ? 0xFFFFFFFF : Float);
    }
    return true;
  }
  Handle CursorAt(TPoint p, std::uint64_t /*now*/) override {
    if (Inside(ThirdArea, p)) return ThirdCursor;
    if (Inside(Bobber, p)) return BobberCursor;
    return OrdinaryCursor;
  }
  void Key(std::uint8_t vk, bool down, std::uint64_t now) override {
    Inputs.push_back({now, true, vk, down, {}});
  }
  void Button(std::uint32_t flags, TPoint at, std::uint64_t now) override {
    Inputs.push_back({now, false, flags, true, at});
  }
  void Repaint() { painted_ = false; }

 private:
  bool painted_ = false;
  bool paintedBiting_ = false;
  std::uint64_t paintedFrame_ = 0;
};

}  // namespace scene
