/*
 * Drives one pond model with the window's place, the caller's clock and the user's input. Key and
 * Button tell the observer first, then the model, which catches up to `now` itself. Place must
 * come before a bobber is due, since its spot is drawn from the zone.
 */
#include "pond/pond_host.h"

#include <utility>

namespace pond {

PondHost::PondHost(const PondOptions& options) : model_(options) {}

void PondHost::Place(const PondPlace& place) {
  place_ = place;
  model_.SetGeometry(place.ClientWidth(), place.ClientHeight(), place.ZoneInClient());
}

void PondHost::Advance(std::uint64_t now) {
  model_.Update(now);
  if (stats_ && stats_->Due(now)) stats_->Write(model_.Stats(), now);
}

void PondHost::Frame(std::uint32_t* pixels, int width, int height, int stride, std::uint64_t now) {
  Advance(now);
  model_.Render(pixels, width, height, stride, now);
}

void PondHost::Key(std::uint8_t vk, bool down, std::uint64_t now) {
  // Kept here because Button passes this state on, and the model hooks a fish only with shift
  // held.
  if (vk == kShiftKey) shift_ = down;
  if (observer_) observer_({now, down ? InputKind::KeyDown : InputKind::KeyUp, vk});
  if (down) {
    model_.KeyDown(vk, now);
  } else {
    model_.KeyUp(vk, now);
  }
}

void PondHost::Button(MouseButton button, bool down, TPoint client, std::uint64_t now) {
  if (observer_) {
    observer_(
        {now, down ? InputKind::ButtonDown : InputKind::ButtonUp, int(button), client.X, client.Y, shift_});
  }
  if (down) {
    model_.ButtonDown(button, client.X, client.Y, shift_, now);
  } else {
    model_.ButtonUp(button, client.X, client.Y, shift_, now);
  }
}

CursorKind PondHost::CursorAt(TPoint client, std::uint64_t now) {
  // Catches up first, so a bobber whose time has run out no longer gives its cursor.
  model_.Update(now);
  return model_.CursorAt(client.X, client.Y);
}

TRect PondHost::BobberOnScreen() const {
  // Without this, the empty rectangle would be shifted to the client area's corner.
  if (!model_.BobberShown()) return {};
  return place_.ToScreen(model_.BobberRect());
}

bool PondHost::KeepStatsIn(const std::string& path, std::uint64_t now) {
  stats_ = std::make_unique<StatsFile>(path);
  return stats_->Write(model_.Stats(), now);
}

void PondHost::WriteStatsNow(std::uint64_t now) {
  if (stats_) stats_->Write(model_.Stats(), now);
}

}  // namespace pond
